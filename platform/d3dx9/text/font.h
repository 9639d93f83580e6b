// ID3DXFont: text laid out with HarfBuzz over the font's faces, one run per face, and drawn as
// one sprite quad per glyph from the glyph atlas, at whole pixels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/text/font_faces.h"
#include "platform/d3dx9/text/glyph_atlas.h"

namespace platform::d3dx {

class Font final : public RefCounted<ID3DXFont> {
  public:
    Font(IDirect3DDevice9* device, std::unique_ptr<FaceSet> faces);
    ~Font() override;

    // Creates the sprite used when DrawTextW gets none; false when the device refuses it.
    bool CreateOwnSprite();

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    INT DrawTextW(ID3DXSprite* sprite, LPCWSTR text, INT count, LPRECT rect, DWORD format,
                  D3DCOLOR color) override;
    HRESULT PreloadTextW(LPCWSTR text, INT count) override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

    FaceSet& Faces() { return *faces_; }
    const GlyphAtlas& Atlas() const { return atlas_; }
    ID3DXSprite* OwnSprite() const { return ownSprite_; }

  private:
    // One glyph image placed relative to the top left of its line.
    struct PlacedGlyph {
        int x;
        int y;
        std::uint32_t image;
    };
    struct Line {
        std::uint32_t first;  // into TextLayout::glyphs
        std::uint32_t count;
        int width;  // sum of the advances, in pixels
    };
    // The shaped form of one text; kept so that drawing the same text again shapes nothing.
    struct TextLayout {
        std::vector<WCHAR> text;
        bool singleLine = false;
        bool used = false;
        std::uint64_t lastUse = 0;
        std::vector<PlacedGlyph> glyphs;
        std::vector<Line> lines;
    };

    TextLayout& LayoutFor(const WCHAR* text, std::size_t length, bool singleLine);
    void LayOut(TextLayout& layout);
    void LayOutLine(TextLayout& layout, std::size_t begin, std::size_t end);
    // Shapes text[begin, end) with one face, appending glyphs and advancing pen (26.6 pixels).
    void ShapeRun(TextLayout& layout, std::size_t begin, std::size_t end, int face,
                  std::int32_t* pen);

    IDirect3DDevice9* device_;
    std::unique_ptr<FaceSet> faces_;
    GlyphAtlas atlas_;
    ID3DXSprite* ownSprite_ = nullptr;
    hb_buffer_t* shaping_;
    std::array<TextLayout, 8> layouts_;
    std::uint64_t useClock_ = 0;
};

}  // namespace platform::d3dx
