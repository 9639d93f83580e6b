#include "platform/d3dx9/text/font.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "platform/io/wide_text.h"
#include "platform/log/log.h"

namespace platform::d3dx {

namespace {

// Wide text is UTF-32 where wchar_t has 32 bits, UTF-16 on Windows.
constexpr bool kWideIsUtf16 = sizeof(WCHAR) == sizeof(std::uint16_t);
static_assert(kWideIsUtf16 || sizeof(WCHAR) == sizeof(std::uint32_t), "wide text is UTF-16 or 32");

// Windows' size for a font asked for with height 0.
constexpr INT kDefaultHeight = 16;
constexpr INT kMaxHeight = 2048;

// Once per process: a program that uses them does so on every frame.
void WarnUnsupported(DWORD format) {
    if (format & DT_WORDBREAK) {
        log::Fixme("ID3DXFont::DrawTextW",
                   "DT_WORDBREAK is not supported; lines break only at line feeds");
    }
    if (format & DT_EXPANDTABS) {
        log::Fixme("ID3DXFont::DrawTextW", "DT_EXPANDTABS is not supported; tabs are skipped");
    }
}

bool IsLineBreak(WCHAR c) {
    return c == L'\n' || c == L'\r';
}

// Rounds 26.6 fixed point to whole pixels, halves up.
int RoundPixels(std::int32_t value) {
    const std::int32_t shifted = value + 32;
    return shifted >= 0 ? shifted / 64 : -((-shifted + 63) / 64);
}

}  // namespace

Font::Font(IDirect3DDevice9* device, std::unique_ptr<FaceSet> faces)
    : device_(device),
      faces_(std::move(faces)),
      atlas_(device, faces_->CellHeight()),
      shaping_(hb_buffer_create()) {
    device_->AddRef();
    // Room for the longest screen text in every slot, so that a new text of known glyphs
    // (the running seconds) reuses storage instead of growing it.
    for (TextLayout& layout : layouts_) {
        layout.text.reserve(64);
        layout.glyphs.reserve(128);
        layout.lines.reserve(8);
    }
}

Font::~Font() {
    if (ownSprite_) ownSprite_->Release();
    hb_buffer_destroy(shaping_);
    device_->Release();
}

bool Font::CreateOwnSprite() {
    return SUCCEEDED(D3DXCreateSprite(device_, &ownSprite_));
}

HRESULT Font::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT Font::OnLostDevice() {
    return ownSprite_ ? ownSprite_->OnLostDevice() : D3D_OK;
}

HRESULT Font::OnResetDevice() {
    return ownSprite_ ? ownSprite_->OnResetDevice() : D3D_OK;
}

HRESULT Font::PreloadTextW(LPCWSTR text, INT count) {
    if (!text) return D3DERR_INVALIDCALL;
    const std::size_t length = count < 0 ? std::wcslen(text) : static_cast<std::size_t>(count);
    LayoutFor(text, length, false);
    return D3D_OK;
}

Font::TextLayout& Font::LayoutFor(const WCHAR* text, std::size_t length, bool singleLine) {
    TextLayout* oldest = &layouts_[0];
    for (TextLayout& layout : layouts_) {
        if (layout.used && layout.singleLine == singleLine && layout.text.size() == length &&
            std::wmemcmp(layout.text.data(), text, length) == 0) {
            layout.lastUse = ++useClock_;
            return layout;
        }
        if (!layout.used || (oldest->used && layout.lastUse < oldest->lastUse)) oldest = &layout;
    }
    TextLayout& layout = *oldest;
    layout.text.assign(text, text + length);
    layout.singleLine = singleLine;
    layout.used = true;
    layout.lastUse = ++useClock_;
    LayOut(layout);
    return layout;
}

void Font::LayOut(TextLayout& layout) {
    layout.glyphs.clear();
    layout.lines.clear();
    const std::size_t length = layout.text.size();
    if (layout.singleLine) {
        LayOutLine(layout, 0, length);
        return;
    }
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i < length && !IsLineBreak(layout.text[i])) continue;
        LayOutLine(layout, begin, i);
        // "\r\n" is one break.
        if (i + 1 < length && layout.text[i] == L'\r' && layout.text[i + 1] == L'\n') ++i;
        begin = i + 1;
    }
}

void Font::LayOutLine(TextLayout& layout, std::size_t begin, std::size_t end) {
    Line line{static_cast<std::uint32_t>(layout.glyphs.size()), 0, 0};
    std::int32_t pen = 0;
    std::size_t runStart = begin;
    int runFace = -1;
    // Runs of one face; control characters (tabs, breaks of a single line) draw nothing.
    for (std::size_t i = begin; i < end; ++i) {
        const std::size_t first = i;
        auto c = static_cast<char32_t>(layout.text[i]);
        if (kWideIsUtf16 && c >= 0xD800 && c < 0xDC00 && i + 1 < end) {
            const auto low = static_cast<char32_t>(layout.text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;  // a pair is one character, shaped in one run
            }
        }
        const int face = c < 0x20 ? -1 : faces_->FaceFor(c);
        if (face == runFace) continue;
        if (runFace >= 0) ShapeRun(layout, runStart, first, runFace, &pen);
        runStart = first;
        runFace = face;
    }
    if (runFace >= 0) ShapeRun(layout, runStart, end, runFace, &pen);
    line.count = static_cast<std::uint32_t>(layout.glyphs.size()) - line.first;
    line.width = RoundPixels(pen);
    layout.lines.push_back(line);
}

void Font::ShapeRun(TextLayout& layout, std::size_t begin, std::size_t end, int face,
                    std::int32_t* pen) {
    hb_buffer_clear_contents(shaping_);
    if (kWideIsUtf16) {
        hb_buffer_add_utf16(shaping_, reinterpret_cast<const std::uint16_t*>(layout.text.data()),
                            static_cast<int>(layout.text.size()), static_cast<unsigned>(begin),
                            static_cast<int>(end - begin));
    } else {
        hb_buffer_add_utf32(shaping_, reinterpret_cast<const std::uint32_t*>(layout.text.data()),
                            static_cast<int>(layout.text.size()), static_cast<unsigned>(begin),
                            static_cast<int>(end - begin));
    }
    hb_buffer_guess_segment_properties(shaping_);
    hb_shape(faces_->Shaper(face), shaping_, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(shaping_, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(shaping_, &count);
    const int ascent = faces_->Ascent();
    for (unsigned i = 0; i < count; ++i) {
        const std::uint32_t image = atlas_.Find(*faces_, face, infos[i].codepoint);
        const GlyphImage& glyph = atlas_.Image(image);
        if (glyph.page >= 0) {
            // Every glyph starts on a whole pixel, so its texels land 1:1 on the screen.
            const int x = RoundPixels(*pen + positions[i].x_offset) + glyph.left;
            const int y = ascent - glyph.top - RoundPixels(positions[i].y_offset);
            layout.glyphs.push_back({x, y, image});
        }
        *pen += positions[i].x_advance;
    }
}

INT Font::DrawTextW(ID3DXSprite* sprite, LPCWSTR text, INT count, LPRECT rect, DWORD format,
                    D3DCOLOR color) {
    if (!text) {
        log::Error("ID3DXFont::DrawTextW: no text");
        return 0;
    }
    const std::size_t length = count < 0 ? std::wcslen(text) : static_cast<std::size_t>(count);
    if (length == 0) return 0;
    WarnUnsupported(format);
    RECT area = rect ? *rect : RECT{0, 0, 0, 0};
    // Without a rectangle there is nothing to clip to.
    const bool clip = rect && !(format & DT_NOCLIP);

    const TextLayout& layout = LayoutFor(text, length, (format & DT_SINGLELINE) != 0);
    const int cell = faces_->CellHeight();
    const INT height = static_cast<INT>(layout.lines.size()) * cell;
    INT top = area.top;
    if (format & DT_VCENTER)
        top = (area.top + area.bottom - height) / 2;
    else if (format & DT_BOTTOM)
        top = area.bottom - height;
    auto lineLeft = [&](const Line& line) -> INT {
        if (format & DT_CENTER) return (area.left + area.right - line.width) / 2;
        if (format & DT_RIGHT) return area.right - line.width;
        return area.left;
    };

    if (format & DT_CALCRECT) {
        if (!rect) return height;
        INT left = lineLeft(layout.lines[0]);
        INT right = left + layout.lines[0].width;
        for (const Line& line : layout.lines) {
            left = std::min(left, lineLeft(line));
            right = std::max(right, lineLeft(line) + line.width);
        }
        *rect = {left, top, right, top + height};
        return height;
    }

    ID3DXSprite* target = sprite ? sprite : ownSprite_;
    if (!target) {
        log::Error("ID3DXFont::DrawTextW: no sprite (the device is lost)");
        return 0;
    }
    if (!sprite && FAILED(target->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE))) return 0;
    for (std::size_t l = 0; l < layout.lines.size(); ++l) {
        const Line& line = layout.lines[l];
        const INT x0 = lineLeft(line);
        const INT y0 = top + static_cast<INT>(l) * cell;
        for (std::uint32_t g = line.first; g < line.first + line.count; ++g) {
            const PlacedGlyph& placed = layout.glyphs[g];
            const GlyphImage& glyph = atlas_.Image(placed.image);
            RECT source = glyph.source;
            INT x = x0 + placed.x;
            INT y = y0 + placed.y;
            if (clip) {
                // Trim whole texels: the quad stays 1:1 with the screen.
                const INT w = source.right - source.left;
                const INT h = source.bottom - source.top;
                const INT cutLeft = std::max<INT>(0, area.left - x);
                const INT cutTop = std::max<INT>(0, area.top - y);
                const INT cutRight = std::max<INT>(0, x + w - area.right);
                const INT cutBottom = std::max<INT>(0, y + h - area.bottom);
                if (cutLeft + cutRight >= w || cutTop + cutBottom >= h) continue;
                source = {source.left + cutLeft, source.top + cutTop, source.right - cutRight,
                          source.bottom - cutBottom};
                x += cutLeft;
                y += cutTop;
            }
            const D3DXVECTOR3 position(static_cast<float>(x), static_cast<float>(y), 0.0f);
            if (FAILED(target->Draw(atlas_.Page(glyph.page), &source, nullptr, &position, color))) {
                // The sprite has said why (usually: no Begin); one refusal is enough.
                if (!sprite) target->End();
                return 0;
            }
        }
    }
    if (!sprite) target->End();
    return height;
}

}  // namespace platform::d3dx

HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT /*mipLevels*/, BOOL italic, DWORD /*charSet*/,
                        DWORD /*outputPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/,
                        LPCWSTR faceName, ID3DXFont** font) {
    if (!font) return D3DERR_INVALIDCALL;
    *font = nullptr;
    if (!device) {
        platform::log::Error("D3DXCreateFontW: no device");
        return D3DERR_INVALIDCALL;
    }
    if (height < -platform::d3dx::kMaxHeight || height > platform::d3dx::kMaxHeight ||
        width > static_cast<UINT>(platform::d3dx::kMaxHeight) || weight > 1000) {
        platform::log::Error(
            platform::log::Format("D3DXCreateFontW: height %d, width %u or weight %u out of range",
                                  height, width, weight));
        return D3DERR_INVALIDCALL;
    }
    platform::d3dx::FontRequest request;
    request.cellHeight = height == 0 ? platform::d3dx::kDefaultHeight : height;
    request.averageWidth = static_cast<int>(width);
    request.weight = static_cast<int>(weight);
    request.italic = italic != FALSE;
    request.family = platform::io::Utf8FromWide(faceName);
    std::string error;
    std::unique_ptr<platform::d3dx::FaceSet> faces = platform::d3dx::FaceSet::Open(request, &error);
    if (!faces) {
        platform::log::Error("D3DXCreateFontW: " + error);
        return E_FAIL;
    }
    auto* created = new platform::d3dx::Font(device, std::move(faces));
    if (!created->CreateOwnSprite()) {
        created->Release();
        return D3DERR_INVALIDCALL;
    }
    *font = created;
    return D3D_OK;
}
