// Rasterised glyphs packed into textures of the device: white texels with the coverage in alpha,
// in the managed pool, so the cache survives a device reset and never blocks one.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/text/font_faces.h"

namespace platform::d3dx {

struct GlyphImage {
    int page;     // -1 when the glyph has no pixels (a space)
    RECT source;  // texels of the page
    int left;     // from the pen position to the image's left edge, in pixels
    int top;      // from the baseline up to the image's top edge, in pixels
};

class GlyphAtlas {
  public:
    GlyphAtlas(IDirect3DDevice9* device, int cellHeight);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Index of the image of glyph `glyph` of face `face`, rasterised and packed on first use.
    std::uint32_t Find(FaceSet& faces, int face, unsigned glyph);
    const GlyphImage& Image(std::uint32_t image) const { return images_[image]; }
    IDirect3DTexture9* Page(int page) const { return pages_[page]; }
    int PageCount() const { return static_cast<int>(pages_.size()); }

  private:
    GlyphImage Rasterise(FaceSet& faces, int face, unsigned glyph);
    // Finds room for a w x h image; false when no page can hold it.
    bool Place(int w, int h, int* page, int* x, int* y);
    bool AddPage();

    IDirect3DDevice9* device_;  // not referenced: the font that owns the atlas holds it
    int pageSize_;
    std::vector<IDirect3DTexture9*> pages_;
    std::vector<GlyphImage> images_;
    std::unordered_map<std::uint64_t, std::uint32_t> index_;
    // Shelf packing on the last page: the current row's top, height and first free column.
    int shelfTop_ = 0;
    int shelfHeight_ = 0;
    int shelfX_ = 0;
};

}  // namespace platform::d3dx
