#include "platform/d3dx9/texture/texture_loader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/d3d9/formats.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/texture/image_decode.h"
#include "platform/d3dx9/texture/image_ops.h"
#include "platform/io/input_file.h"
#include "platform/io/media_search.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"

namespace platform {
namespace {

// File names come from outside too: quoted whole (as long as a path may be), escaped.
HRESULT Refuse(const std::string& name, const std::string& what,
               HRESULT result = D3DXERR_INVALIDDATA) {
    log::Error("D3DXCreateTextureFromFileW: " + platform::io::ExcerptPath(name) + ": " + what);
    return result;
}

HRESULT OutOfMemory(const std::string& name) {
    return Refuse(name, "not enough memory to load it", E_OUTOFMEMORY);
}

UINT ChainLength(UINT width, UINT height) {
    UINT levels = 1;
    for (; width > 1 || height > 1; ++levels) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return levels;
}

bool HasTransparency(const RgbaImage& image) {
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255) return true;
    return false;
}

void CopyStoredLevel(D3DFORMAT format, const DdsLevel& level, const D3DLOCKED_RECT& locked) {
    UINT rowBytes = RowPitch(format, level.width);
    UINT rows = RowCount(format, level.height);
    auto* out = static_cast<std::uint8_t*>(locked.pBits);
    for (UINT row = 0; row < rows; ++row)
        std::memcpy(out + std::size_t{row} * locked.Pitch, level.bits + std::size_t{row} * rowBytes,
                    rowBytes);
}

// The texture being filled, released unless it is handed out: a level may run out of memory.
class MadeTexture {
  public:
    MadeTexture() = default;
    ~MadeTexture() {
        if (texture_) texture_->Release();
    }
    MadeTexture(const MadeTexture&) = delete;
    MadeTexture& operator=(const MadeTexture&) = delete;
    IDirect3DTexture9** Out() { return &texture_; }
    IDirect3DTexture9* operator->() const { return texture_; }
    IDirect3DTexture9* Take() { return std::exchange(texture_, nullptr); }

  private:
    IDirect3DTexture9* texture_ = nullptr;
};

// What the file holds: DDS levels as stored, or a decoded image.
struct Source {
    bool isDds = false;
    DdsFile dds;
    RgbaImage base;  // what the made levels start from: the image, or the last stored level
    UINT width = 0;
    UINT height = 0;
};

HRESULT Load(IDirect3DDevice9* device, const std::uint8_t* bytes, std::size_t size,
             const std::string& name, IDirect3DTexture9** texture) {
    std::string error;
    Source source;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    if (IsDds(bytes, size)) {
        if (!ParseDds(bytes, size, &source.dds, &error)) return Refuse(name, error);
        source.isDds = true;
        source.width = source.dds.levels[0].width;
        source.height = source.dds.levels[0].height;
        format = source.dds.format == D3DFMT_R8G8B8 ? D3DFMT_X8R8G8B8 : source.dds.format;
    } else {
        if (!DecodeCommonImage(bytes, size, &source.base, &error)) return Refuse(name, error);
        source.width = source.base.width;
        source.height = source.base.height;
    }

    UINT width = NextPowerOfTwo(source.width);
    UINT height = NextPowerOfTwo(source.height);
    UINT levels = ChainLength(width, height);
    bool resized = width != source.width || height != source.height;
    // Stored levels are used as they are; the rest come from the last one by box filtering.
    UINT stored = source.isDds && !resized ? static_cast<UINT>(source.dds.levels.size()) : 0;
    if (source.isDds && stored < levels) {
        source.base = DecodeDdsLevel(source.dds.format, source.dds.levels[stored ? stored - 1 : 0]);
        // stb_dxt writes no one-bit alpha: made levels of a DXT1 with holes would lose them.
        if (format == D3DFMT_DXT1 && HasTransparency(source.base)) format = D3DFMT_A8R8G8B8;
    }

    MadeTexture made;
    HRESULT hr = device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED,
                                       made.Out(), nullptr);
    if (FAILED(hr)) {
        log::Error(log::Format("D3DXCreateTextureFromFileW: %s: cannot create a %ux%u %s texture",
                               platform::io::ExcerptPath(name).c_str(), width, height,
                               FormatName(format)));
        return hr;
    }

    RgbaImage current;  // the level being written, as RGBA, when it or the next one needs it
    for (UINT i = 0; i < levels; ++i) {
        // Whatever allocates runs before the level is locked, so running out leaves none locked.
        const bool copied = i < stored && format == source.dds.format;
        if (i < stored) {
            if (!copied)
                current = DecodeDdsLevel(source.dds.format, source.dds.levels[i]);
            else if (i + 1 < levels && i + 1 >= stored)
                current = std::move(source.base);
        } else if (i == 0) {
            current = resized ? Resample(source.base, width, height) : std::move(source.base);
        } else {
            current = BoxHalve(current);
        }
        D3DLOCKED_RECT locked{};
        hr = made->LockRect(i, &locked, nullptr, 0);
        if (FAILED(hr)) return hr;
        if (copied)
            CopyStoredLevel(format, source.dds.levels[i], locked);
        else
            EncodeRgba(current, format, static_cast<std::uint8_t*>(locked.pBits),
                       static_cast<UINT>(locked.Pitch));
        made->UnlockRect(i);
    }
    *texture = made.Take();
    return D3D_OK;
}

}  // namespace

HRESULT CreateTextureFromMemory(IDirect3DDevice9* device, const void* data, std::size_t size,
                                const std::string& name, IDirect3DTexture9** texture) {
    if (!device || !texture || (!data && size > 0)) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    try {
        return Load(device, static_cast<const std::uint8_t*>(data), size, name, texture);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(name);
    }
}

}  // namespace platform

HRESULT D3DXCreateTextureFromFileW(IDirect3DDevice9* device, LPCWSTR fileName,
                                   IDirect3DTexture9** texture) {
    if (!device || !fileName || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::string name;
    try {
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!platform::io::LocateMedia(platform::io::Utf8FromWide(fileName), &name, &error) ||
            !platform::io::ReadInputFile(name, platform::kTextureFileLimit, bytes, error))
            return platform::Refuse(name, error);
        return platform::CreateTextureFromMemory(device, bytes.data(), bytes.size(), name, texture);
    } catch (const std::bad_alloc&) {
        return platform::OutOfMemory(name);
    }
}
