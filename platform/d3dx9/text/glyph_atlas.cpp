#include "platform/d3dx9/text/glyph_atlas.h"

#include <algorithm>
#include <string>

#include FT_SYNTHESIS_H

#include "platform/log/log.h"

namespace platform::d3dx {

namespace {

// Texels left empty around each glyph, so that no filtering can reach a neighbour.
constexpr int kPadding = 1;
constexpr D3DCOLOR kEmptyTexel = 0x00FFFFFF;

int PageSizeFor(int cellHeight) {
    int size = 512;
    while (size < 4096 && size < cellHeight * 8) size *= 2;
    return size;
}

}  // namespace

GlyphAtlas::GlyphAtlas(IDirect3DDevice9* device, int cellHeight)
    : device_(device), pageSize_(PageSizeFor(cellHeight)) {
    images_.reserve(256);
    index_.reserve(256);
}

GlyphAtlas::~GlyphAtlas() {
    for (IDirect3DTexture9* page : pages_) page->Release();
}

std::uint32_t GlyphAtlas::Find(FaceSet& faces, int face, unsigned glyph) {
    const std::uint64_t key = (static_cast<std::uint64_t>(face) << 32) | glyph;
    auto known = index_.find(key);
    if (known != index_.end()) return known->second;
    images_.push_back(Rasterise(faces, face, glyph));
    const auto image = static_cast<std::uint32_t>(images_.size() - 1);
    index_.emplace(key, image);
    return image;
}

GlyphImage GlyphAtlas::Rasterise(FaceSet& faces, int face, unsigned glyph) {
    GlyphImage image{-1, {0, 0, 0, 0}, 0, 0};
    FT_Face ft = faces.Face(face);
    if (FT_Load_Glyph(ft, glyph, faces.LoadFlags()) != 0) {
        const std::string text = log::Format("ID3DXFont: FreeType cannot load glyph %u of %s",
                                             glyph, faces.Family(face).c_str());
        log::WarnOnce(text, text);
        return image;
    }
    if (faces.Embolden(face)) FT_GlyphSlot_Embolden(ft->glyph);
    if (faces.Oblique(face)) FT_GlyphSlot_Oblique(ft->glyph);
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return image;
    const FT_Bitmap& bitmap = ft->glyph->bitmap;
    const int w = static_cast<int>(bitmap.width);
    const int h = static_cast<int>(bitmap.rows);
    image.left = ft->glyph->bitmap_left;
    image.top = ft->glyph->bitmap_top;
    if (w == 0 || h == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return image;

    int page = 0, x = 0, y = 0;
    if (!Place(w, h, &page, &x, &y)) {
        const std::string text = log::Format("ID3DXFont: no room for a %dx%d glyph", w, h);
        log::WarnOnce(text, text);
        return image;
    }
    const RECT rect = {x, y, x + w, y + h};
    D3DLOCKED_RECT locked{};
    if (FAILED(pages_[page]->LockRect(0, &locked, &rect, 0))) return image;
    for (int row = 0; row < h; ++row) {
        const unsigned char* coverage = bitmap.pitch >= 0
                                            ? bitmap.buffer + row * bitmap.pitch
                                            : bitmap.buffer + (h - 1 - row) * -bitmap.pitch;
        auto* texels = reinterpret_cast<D3DCOLOR*>(static_cast<unsigned char*>(locked.pBits) +
                                                   row * locked.Pitch);
        for (int col = 0; col < w; ++col)
            texels[col] = (static_cast<D3DCOLOR>(coverage[col]) << 24) | 0x00FFFFFF;
    }
    pages_[page]->UnlockRect(0);
    image.page = page;
    image.source = rect;
    return image;
}

bool GlyphAtlas::Place(int w, int h, int* page, int* x, int* y) {
    const int room = pageSize_ - kPadding;
    if (w > room - kPadding || h > room - kPadding) return false;
    if (pages_.empty() && !AddPage()) return false;
    if (shelfX_ + w > room) {
        shelfTop_ += shelfHeight_ + kPadding;
        shelfX_ = kPadding;
        shelfHeight_ = 0;
    }
    if (shelfTop_ + h > room) {
        if (!AddPage()) return false;
    }
    *page = static_cast<int>(pages_.size() - 1);
    *x = shelfX_;
    *y = shelfTop_;
    shelfX_ += w + kPadding;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

bool GlyphAtlas::AddPage() {
    IDirect3DTexture9* page = nullptr;
    const auto size = static_cast<UINT>(pageSize_);
    if (FAILED(device_->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &page,
                                      nullptr))) {
        // Asked again for each new glyph while the device refuses.
        const std::string text =
            log::Format("ID3DXFont: the device refused a %ux%u glyph texture", size, size);
        log::WarnOnce(text, text);
        return false;
    }
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(page->LockRect(0, &locked, nullptr, 0))) {
        for (UINT row = 0; row < size; ++row) {
            auto* texels = reinterpret_cast<D3DCOLOR*>(static_cast<unsigned char*>(locked.pBits) +
                                                       row * locked.Pitch);
            std::fill(texels, texels + size, kEmptyTexel);
        }
        page->UnlockRect(0);
    }
    pages_.push_back(page);
    shelfTop_ = kPadding;
    shelfX_ = kPadding;
    shelfHeight_ = 0;
    return true;
}

}  // namespace platform::d3dx
