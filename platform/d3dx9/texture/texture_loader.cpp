#include "platform/d3dx9/texture/texture_loader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/d3d9/formats.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/texture/image_ops.h"
#include "platform/io/game_media.h"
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

// A texture file read as the load needs it, so that no more of it is held than the piece at
// hand. Decoders ask for a few bytes at a time: those come from a block read ahead.
class FileBytes final : public ByteSource {
  public:
    explicit FileBytes(io::InputFile* file) : file_(file) {}
    std::uint64_t Size() const override { return file_->Size(); }
    const std::uint8_t* Data() const override { return nullptr; }

    bool Read(std::uint64_t offset, std::size_t count, std::uint8_t* out,
              std::string* error) override {
        if (count == 0) return true;
        if (count >= kBlock) return file_->ReadAt(offset, out, count, *error);
        if (offset < blockAt_ || offset + count > blockAt_ + block_.size()) {
            const auto size = static_cast<std::size_t>(
                std::min<std::uint64_t>(kBlock, Size() - std::min(offset, Size())));
            block_.resize(std::max(size, count));
            if (!file_->ReadAt(offset, block_.data(), block_.size(), *error)) {
                block_.clear();
                return false;
            }
            blockAt_ = offset;
        }
        std::memcpy(out, block_.data() + (offset - blockAt_), count);
        return true;
    }

  private:
    static constexpr std::size_t kBlock = 64 * 1024;
    io::InputFile* file_;
    std::uint64_t blockAt_ = 0;
    std::vector<std::uint8_t> block_;
};

// Points *bytes at the count bytes at offset: in memory, or read into *scratch.
bool Fetch(ByteSource& file, std::uint64_t offset, std::size_t count,
           std::vector<std::uint8_t>* scratch, const std::uint8_t** bytes, std::string* error) {
    if (file.Data()) {
        if (offset > file.Size() || count > file.Size() - offset) {
            *error = "read past the end of the data";
            return false;
        }
        *bytes = file.Data() + offset;
        return true;
    }
    scratch->resize(count);
    *bytes = scratch->data();
    return file.Read(offset, count, scratch->data(), error);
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

bool DecodeStoredLevel(ByteSource& file, D3DFORMAT format, const DdsLevel& level, RgbaImage* out,
                       std::string* error) {
    std::vector<std::uint8_t> scratch;
    const std::uint8_t* bits = nullptr;
    if (!Fetch(file, level.offset, level.size, &scratch, &bits, error)) return false;
    *out = DecodeDdsLevel(format, level.width, level.height, bits);
    return true;
}

bool CopyStoredLevel(ByteSource& file, D3DFORMAT format, const DdsLevel& level,
                     const D3DLOCKED_RECT& locked, std::string* error) {
    const UINT rowBytes = RowPitch(format, level.width);
    const UINT rows = RowCount(format, level.height);
    auto* out = static_cast<std::uint8_t*>(locked.pBits);
    if (static_cast<UINT>(locked.Pitch) == rowBytes)
        return file.Read(level.offset, level.size, out, error);
    for (UINT row = 0; row < rows; ++row)
        if (!file.Read(level.offset + std::uint64_t{row} * rowBytes, rowBytes,
                       out + std::size_t{row} * locked.Pitch, error))
            return false;
    return true;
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

// What the file holds: DDS levels in place, or a decoded image.
struct Source {
    bool isDds = false;
    DdsFile dds;
    RgbaImage base;  // what the made levels start from: the image, or the last stored level
    UINT width = 0;
    UINT height = 0;
};

// Reads the file's header and, for a DDS, places its levels; any other image is decoded here,
// read as its decoder asks for it.
bool ReadSource(ByteSource& file, const SideLimit& limit, Source* source, std::string* error) {
    std::uint8_t header[kDdsHeaderBytes];
    const auto headerSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), sizeof header));
    if (!file.Read(0, headerSize, header, error)) return false;
    if (IsDds(header, headerSize)) {
        if (!ParseDds(header, headerSize, file.Size(), limit, &source->dds, error)) return false;
        source->isDds = true;
        source->width = source->dds.levels[0].width;
        source->height = source->dds.levels[0].height;
        return true;
    }
    if (!DecodeCommonImage(file, limit, &source->base, error)) return false;
    source->width = source->base.width;
    source->height = source->base.height;
    return true;
}

HRESULT Load(IDirect3DDevice9* device, ByteSource& file, const std::string& name, TextureLoad& load,
             IDirect3DTexture9** texture) {
    std::string error;
    Source source;
    if (!ReadSource(file, load.limit, &source, &error)) return Refuse(name, error);
    load.imageWidth = source.width;
    load.imageHeight = source.height;
    const DdsFile& dds = source.dds;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    if (source.isDds) format = dds.format == D3DFMT_R8G8B8 ? D3DFMT_X8R8G8B8 : dds.format;

    const UINT width = NextPowerOfTwo(source.width);
    const UINT height = NextPowerOfTwo(source.height);
    const UINT levels = ChainLength(width, height);
    const bool resized = width != source.width || height != source.height;
    // Stored levels are used as they are; the rest come from the last one by box filtering.
    const UINT stored = source.isDds && !resized ? static_cast<UINT>(dds.levels.size()) : 0;
    const bool makesLevels = stored < levels;
    if (source.isDds && makesLevels) {
        if (!DecodeStoredLevel(file, dds.format, dds.levels[stored ? stored - 1 : 0], &source.base,
                               &error))
            return Refuse(name, error);
        // stb_dxt writes no one-bit alpha: made levels of a DXT1 with holes would lose them.
        if (format == D3DFMT_DXT1 && HasTransparency(source.base)) format = D3DFMT_A8R8G8B8;
    }
    if (load.topLevel) {
        if (!source.isDds || (makesLevels && stored <= 1)) {
            load.topLevel(source.base);
        } else {
            RgbaImage top;
            if (!DecodeStoredLevel(file, dds.format, dds.levels[0], &top, &error))
                return Refuse(name, error);
            load.topLevel(top);
        }
    }
    // Before the texture exists, so that the image, its resampling and the texture are never
    // alive together.
    if (resized) source.base = Resample(source.base, width, height);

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
        const bool copied = i < stored && format == dds.format;
        if (i < stored) {
            if (i + 1 == stored && makesLevels)
                current = std::move(source.base);  // the last stored level, decoded once
            else if (!copied &&
                     !DecodeStoredLevel(file, dds.format, dds.levels[i], &current, &error))
                return Refuse(name, error);
        } else if (i == 0) {
            current = std::move(source.base);
        } else {
            HalveInPlace(&current);
        }
        D3DLOCKED_RECT locked{};
        hr = made->LockRect(i, &locked, nullptr, 0);
        if (FAILED(hr)) return hr;
        bool written = true;
        if (copied)
            written = CopyStoredLevel(file, format, dds.levels[i], locked, &error);
        else
            EncodeRgba(current, format, static_cast<std::uint8_t*>(locked.pBits),
                       static_cast<UINT>(locked.Pitch));
        made->UnlockRect(i);
        if (!written) return Refuse(name, error);
    }
    *texture = made.Take();
    return D3D_OK;
}

// Runs a load, with running out of memory anywhere in it a refusal with its line.
template <typename Work>
HRESULT Guarded(const std::string& name, IDirect3DTexture9** texture, Work work) {
    *texture = nullptr;
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return OutOfMemory(name);
    }
}

}  // namespace

SideLimit TextureLimitFor(const std::string& name) {
    const io::GameMediaFile* media = io::FindGameMedia(name.c_str());
    if (!media || media->kind != io::MediaKind::Texture) return {};
    return {media->maxTextureSide, "the game's limit for " + name};
}

HRESULT CreateTextureFromMemory(IDirect3DDevice9* device, const void* data, std::size_t size,
                                const std::string& name, IDirect3DTexture9** texture,
                                TextureLoad* load) {
    if (!device || !texture || (!data && size > 0)) return D3DERR_INVALIDCALL;
    return Guarded(name, texture, [&] {
        TextureLoad defaults;
        MemoryBytes bytes(static_cast<const std::uint8_t*>(data), size);
        return Load(device, bytes, name, load ? *load : defaults, texture);
    });
}

HRESULT CreateTextureFromFile(IDirect3DDevice9* device, const std::string& path,
                              IDirect3DTexture9** texture, TextureLoad* load) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    return Guarded(path, texture, [&] {
        io::InputFile file;
        std::string error;
        if (!file.Open(path, kTextureFileLimit, error)) return Refuse(path, error);
        TextureLoad defaults;
        FileBytes bytes(&file);
        return Load(device, bytes, path, load ? *load : defaults, texture);
    });
}

}  // namespace platform

HRESULT D3DXCreateTextureFromFileW(IDirect3DDevice9* device, LPCWSTR fileName,
                                   IDirect3DTexture9** texture) {
    if (!device || !fileName || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::string name;
    try {
        // The game's limit goes by the name it asked for, wherever the file was found.
        const std::string asked = platform::io::Utf8FromWide(fileName);
        std::string error;
        if (!platform::io::LocateMedia(asked, &name, &error)) return platform::Refuse(name, error);
        platform::TextureLoad load;
        load.limit = platform::TextureLimitFor(asked);
        return platform::CreateTextureFromFile(device, name, texture, &load);
    } catch (const std::bad_alloc&) {
        return platform::OutOfMemory(name);
    }
}
