/*
 * Tests ID3DXFont on a recording device: the game's screen texts are drawn, and the quads that
 * reached the device are decoded and measured. The fixture opens a scene with one font and one
 * sprite. The layout tests go through QuadsOf, which empties the call log, draws between Begin and
 * End, and turns the log back into rectangles and texture coordinates. Tests that pass a null
 * sprite make the font draw through a sprite of its own. Decoded corners lie half a pixel up and
 * left of the pixel grid, so the checks add 0.5 before comparing with whole pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/resources.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/text/text_internal.h"
#include "platform/instrument/allocation_counter.h"
#include "platform/log/log.h"
#include "tests/platform/d3dx9/text/text_test_support.h"

namespace {

using testing_support::DrawnQuad;
using testing_support::DrawnQuads;

const wchar_t kTitleText[] = L"Veerbird!\n[시작하려면 엔터키를 누르세요]";
const wchar_t kResultText[] = L"격추당했습니다!\n당신의 기록 :   12.  5\n[엔터키를 누르세요]";
const wchar_t kTimeText[] = L"기록 12";
constexpr DWORD kCentred = DT_NOCLIP | DT_CENTER;
constexpr DWORD kGameSpriteFlags = D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE;
// A positive height asks for the full cell, ascent plus descent, so it is also the distance from
// one line to the next: three lines return 3 * 24 = 72.
constexpr int kCellHeight = 24;

// The font of the game: height 24, width 10, weight 1, "Arial".
HRESULT CreateGameFont(IDirect3DDevice9* device, ID3DXFont** font, LPCWSTR face = L"Arial") {
    // The result is handed back unchecked and the out pointer is passed straight on, so tests can
    // also use this helper for calls that must fail, such as one with a null font pointer.
    return D3DXCreateFontW(device, kCellHeight, 10, 1, 0, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face,
                           font);
}

class FontTest : public testing_support::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(CreateGameFont(device_, &font_), D3D_OK);
        ASSERT_NE(font_, nullptr);
        ASSERT_EQ(D3DXCreateSprite(device_, &sprite_), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }
    // GoogleTest runs this even when an ASSERT in SetUp stopped early, and one test sets sprite_
    // to null itself, hence the null checks. The sprite goes first, so a reference to it still
    // held by the font would show up as a count other than 0.
    void TearDown() override {
        device_->EndScene();
        if (sprite_) {
            EXPECT_EQ(sprite_->Release(), 0u);
        }
        if (font_) {
            EXPECT_EQ(font_->Release(), 0u);
        }
        DeviceTest::TearDown();
    }
    // One text as the game draws it: Begin, DrawTextW, End on the game's sprite.
    INT DrawAsTheGame(const wchar_t* text, RECT rect, DWORD format) {
        sprite_->Begin(kGameSpriteFlags);
        const INT height = font_->DrawTextW(sprite_, text, -1, &rect, format, 0xFFFFFFFF);
        sprite_->End();
        return height;
    }
    // The log is cleared first, so the result holds the quads of this one draw and nothing from
    // SetUp or from an earlier case in the same test.
    std::vector<DrawnQuad> QuadsOf(const wchar_t* text, RECT rect, DWORD format) {
        device_->ClearCalls();
        DrawAsTheGame(text, rect, format);
        return DrawnQuads(*device_, sprite_);
    }

    ID3DXFont* font_ = nullptr;
    ID3DXSprite* sprite_ = nullptr;
};

// Covers the precomposed syllables only, U+AC00 to U+D7A3. Single jamo letters fall outside, but
// the texts above contain none.
bool IsHangul(wchar_t c) {
    return c >= 0xAC00 && c <= 0xD7A3;
}

TEST_F(FontTest, EveryCharacterOfTheScreenTextsHasAGlyph) {
    // The requested name may resolve to a metric-compatible substitute, depending on which fonts
    // the machine has, so any of the three families is accepted.
    const std::string main = platform::d3dx::SourceOf(font_, U'A').family;
    EXPECT_TRUE(main == "Liberation Sans" || main == "Arial" || main == "Arimo")
        << "\"Arial\" resolved to " << main;
    for (const wchar_t* text : {kTitleText, kResultText, kTimeText}) {
        for (const wchar_t* c = text; *c; ++c) {
            // A line feed ends a line and is not drawn, so it needs no glyph.
            if (*c == L'\n') continue;
            const platform::d3dx::CharacterSource source =
                platform::d3dx::SourceOf(font_, static_cast<char32_t>(*c));
            // Glyph 0 is the font's missing-glyph box. The two checks below then pin where a glyph
            // comes from: Hangul must come from a fallback face, while ASCII must stay in the main
            // face even though the fallback may have it too.
            EXPECT_NE(source.glyph, 0u) << "U+" << std::hex << static_cast<unsigned>(*c)
                                        << " would be a box (face " << source.family << ")";
            if (IsHangul(*c)) {
                EXPECT_FALSE(source.mainFace) << source.family << " has Hangul?";
            }
            if (*c < 0x80) {
                EXPECT_TRUE(source.mainFace) << "'" << static_cast<char>(*c) << "'";
            }
        }
    }
}

TEST_F(FontTest, EachLineOfTheCentredTextsIsCentredOnItsOwn) {
    const RECT rect = {0, 350, 800, 600};
    for (const wchar_t* text : {kTitleText, kResultText}) {
        SCOPED_TRACE(testing::Message() << "text of " << std::wcslen(text) << " characters");
        const std::vector<DrawnQuad> quads = QuadsOf(text, rect, kCentred);
        ASSERT_FALSE(quads.empty());
        // Ink extents per line; a line is the quads whose top lies in its cell.
        std::map<int, std::pair<float, float>> lines;
        for (const DrawnQuad& q : quads) {
            const int line = static_cast<int>(std::floor((q.top + 0.5f - 350) / kCellHeight));
            // Inserts the first quad of a line with its own extent. For a line already in the map
            // this changes nothing, and the min and max below widen the stored extent.
            auto [it, fresh] = lines.try_emplace(line, q.left, q.right);
            it->second.first = std::min(it->second.first, q.left);
            it->second.second = std::max(it->second.second, q.right);
        }
        // The last line has no line feed after it, hence the + 1: two lines for the title, three
        // for the result.
        const std::size_t expectedLines = std::count(text, text + std::wcslen(text), L'\n') + 1;
        ASSERT_EQ(lines.size(), expectedLines);
        float narrowest = 1e9f, widest = 0;
        for (const auto& [line, extent] : lines) {
            // Ink from 349.5 to 449.5 has its middle at 399.5, and the half pixel brings it to
            // 400, the middle of the 0 to 800 rectangle.
            const float centre = (extent.first + extent.second) / 2 + 0.5f;
            // Side bearings make ink and advance differ by a pixel or two.
            EXPECT_NEAR(centre, 400.0f, 3.0f) << "line " << line;
            narrowest = std::min(narrowest, extent.second - extent.first);
            widest = std::max(widest, extent.second - extent.first);
        }
        // Guards the test itself. If the lines were equally wide, centring the text as one block
        // would give the same positions as centring each line.
        EXPECT_GT(widest - narrowest, 20) << "lines of one width would not show the fault";
    }
}

TEST_F(FontTest, GlyphQuadsAreWholePixelsWithTexelsOneToOne) {
    const std::vector<DrawnQuad> quads = QuadsOf(kResultText, {0, 350, 800, 600}, kCentred);
    ASSERT_FALSE(quads.empty());
    // Every quad below is looked up in page 0, so the glyphs of this text must all be cached on
    // that page.
    IDirect3DTexture9* page = platform::d3dx::AtlasPageOf(font_, 0);
    ASSERT_NE(page, nullptr);
    D3DSURFACE_DESC desc{};
    page->GetLevelDesc(0, &desc);
    const platform::Texture* texture = platform::AsTexture(page);
    ASSERT_NE(texture, nullptr);
    const platform::Texture::Level& level = texture->Levels()[0];
    for (const DrawnQuad& q : quads) {
        // Corners must be at n - 0.5 exactly; there is no tolerance. Direct3D 9 puts pixel centres
        // at whole coordinates, so this offset lets each texel cover one pixel without blurring.
        EXPECT_EQ(q.left + 0.5f, std::floor(q.left + 0.5f)) << "x " << q.left;
        EXPECT_EQ(q.top + 0.5f, std::floor(q.top + 0.5f)) << "y " << q.top;
        EXPECT_EQ(q.right - q.left, (q.u1 - q.u0) * desc.Width) << "texels per pixel across";
        EXPECT_EQ(q.bottom - q.top, (q.v1 - q.v0) * desc.Height) << "texels per pixel down";
        EXPECT_EQ(q.color, 0xFFFFFFFFu);
        // White texels carrying the coverage in alpha, with ink somewhere in every glyph.
        const int x0 = static_cast<int>(q.u0 * desc.Width),
                  x1 = static_cast<int>(q.u1 * desc.Width);
        const int y0 = static_cast<int>(q.v0 * desc.Height),
                  y1 = static_cast<int>(q.v1 * desc.Height);
        unsigned strongest = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                D3DCOLOR texel;
                // Rows are pitch bytes apart, which need not equal width * 4, and each texel takes
                // four bytes with alpha in the top one. Copying with memcpy avoids reading a
                // D3DCOLOR through a byte pointer.
                std::memcpy(&texel, level.bits.data() + y * level.pitch + x * 4, 4);
                EXPECT_EQ(texel & 0xFFFFFF, 0xFFFFFFu);
                strongest = std::max(strongest, static_cast<unsigned>(texel >> 24));
            }
        }
        // Each quad needs at least one texel that is more than half covered. The spaces in the
        // text must therefore produce no quads, since an empty one would fail here.
        EXPECT_GT(strongest, 128u);
    }
}

TEST_F(FontTest, AlignmentPlacesTheInkInsideTheRectangle) {
    const RECT rect = {100, 100, 300, 200};
    struct Case {
        const char* label;
        DWORD format;
        // Expected ink bounds, each within `slack` pixels inside the stated edge.
        float left, top, right, bottom;
    };
    // Marks an edge that the case leaves unchecked. It can't be mistaken for a real bound, because
    // the edges in the table are all positive.
    constexpr float kAny = -1;
    // The vertical numbers follow from the 100 pixel high rectangle and the 24 pixel cell:
    // centring leaves (100 - 24) / 2 = 38 above, so the cell runs from 138 to 162. DT_VCENTER and
    // DT_BOTTOM come with DT_SINGLELINE because they apply to single lines only.
    const Case cases[] = {
        {"left top (the time text)", DT_NOCLIP, 100, 100, kAny, kAny},
        {"right", DT_NOCLIP | DT_RIGHT, kAny, 100, 300, kAny},
        {"bottom", DT_NOCLIP | DT_BOTTOM | DT_SINGLELINE, 100, kAny, kAny, 200},
        {"vertical centre", DT_NOCLIP | DT_VCENTER | DT_SINGLELINE, 100, 138, kAny, 162},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<DrawnQuad> quads = QuadsOf(kTimeText, rect, c.format);
        ASSERT_FALSE(quads.empty());
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const DrawnQuad& q : quads) {
            left = std::min(left, q.left + 0.5f);
            top = std::min(top, q.top + 0.5f);
            right = std::max(right, q.right + 0.5f);
            bottom = std::max(bottom, q.bottom + 0.5f);
        }
        // The slack counts inwards only, so ink may not cross the edge. In the centred case the
        // top may lie from 138 to 144 and the bottom from 156 to 162.
        const float slack = 6;  // bearings, ascent and descent above and below the ink
        if (c.left != kAny) {
            EXPECT_TRUE(left >= c.left && left <= c.left + slack) << left;
        }
        if (c.top != kAny) {
            EXPECT_TRUE(top >= c.top && top <= c.top + slack) << top;
        }
        if (c.right != kAny) {
            EXPECT_TRUE(right <= c.right && right >= c.right - slack) << right;
        }
        if (c.bottom != kAny) {
            EXPECT_TRUE(bottom <= c.bottom && bottom >= c.bottom - slack) << bottom;
        }
    }
}

TEST_F(FontTest, ReturnsTheHeightOfItsLinesAndCalcRectDrawsNothing) {
    struct Case {
        const wchar_t* text;
        INT lines;
    };
    const RECT area = {0, 350, 800, 600};
    for (const Case& c : {Case{kTimeText, 1}, Case{kTitleText, 2}, Case{kResultText, 3}}) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(DrawAsTheGame(c.text, area, kCentred), c.lines * kCellHeight);
        EXPECT_EQ(platform::d3dx::CellHeightOf(font_), kCellHeight);

        device_->ClearCalls();
        // DT_CALCRECT writes into the rectangle, so each case measures a fresh copy. The left and
        // top must stay, the bottom becomes 350 plus the height (422 for three lines), and the
        // right shrinks from 800 to the text's width.
        RECT measured = area;
        EXPECT_EQ(font_->DrawTextW(nullptr, c.text, -1, &measured, DT_CALCRECT, 0xFFFFFFFF),
                  c.lines * kCellHeight);
        EXPECT_EQ(testing_support::CountCalls(*device_, "DrawIndexedPrimitive"), 0);
        EXPECT_EQ(measured.left, 0);
        EXPECT_EQ(measured.top, 350);
        EXPECT_EQ(measured.bottom, 350 + c.lines * kCellHeight);
        EXPECT_GT(measured.right, 40);
        EXPECT_LT(measured.right, 400);
    }
    // A count shorter than the text draws only its first characters: here the first line.
    RECT rect = area;
    // "Veerbird!" has nine characters, so the count stops just before the line feed and gives 24
    // instead of 48. No Begin is needed because DT_CALCRECT only measures.
    EXPECT_EQ(font_->DrawTextW(sprite_, kTitleText, 9, &rect, DT_CALCRECT, 0), kCellHeight);
    EXPECT_EQ(font_->DrawTextW(sprite_, kTitleText, 0, &rect, kCentred, 0), 0);
    EXPECT_EQ(font_->DrawTextW(sprite_, nullptr, -1, &rect, kCentred, 0), 0);
}

TEST_F(FontTest, ClipsToTheRectangleUnlessNoClip) {
    // At 15 pixels high the rectangle is lower than one 24 pixel cell, and it is far narrower than
    // the text, so clipping has to cut glyphs and drop others entirely.
    const RECT tight = {10, 10, 40, 25};
    struct Case {
        DWORD format;
        bool inside;
    };
    for (const Case& c : {Case{DT_LEFT, true}, Case{DT_NOCLIP, false}}) {
        SCOPED_TRACE(c.format);
        const std::vector<DrawnQuad> quads = QuadsOf(kResultText, tight, c.format);
        ASSERT_FALSE(quads.empty());
        bool allInside = true;
        for (const DrawnQuad& q : quads) {
            allInside = allInside && q.left + 0.5f >= tight.left && q.top + 0.5f >= tight.top &&
                        q.right + 0.5f <= tight.right && q.bottom + 0.5f <= tight.bottom;
            // Clipped quads keep their texels 1:1 too.
            EXPECT_NEAR(q.right - q.left, (q.u1 - q.u0) * 512, 1e-3);
        }
        EXPECT_EQ(allInside, c.inside);
    }
}

TEST_F(FontTest, DrawingKnownTextsAllocatesNothing) {
    struct Case {
        const wchar_t* text;
        RECT rect;
        DWORD format;
    };
    const Case cases[] = {{kTitleText, {0, 350, 800, 600}, kCentred},
                          {kResultText, {0, 350, 800, 600}, kCentred},
                          {kTimeText, {10, 10, 200, 40}, DT_NOCLIP}};
    // One round covers both routes, the game's sprite and the font's own one, which the null
    // sprite selects. It calls DrawAsTheGame directly because QuadsOf builds a vector and would
    // spoil the count.
    auto frame = [&] {
        for (const Case& c : cases) DrawAsTheGame(c.text, c.rect, c.format);
        RECT rect = {0, 0, 800, 600};
        font_->DrawTextW(nullptr, kTimeText, -1, &rect, DT_NOCLIP, 0xFFFFFFFF);
    };
    device_->SetCallLog(nullptr);  // the log itself allocates a line per call
    // An uncounted first round, so that glyphs get cached and buffers reach their size before
    // counting starts.
    frame();
    const long before = instrument::AllocationCount();
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(instrument::AllocationCount() - before, 0) << "the same texts again";

    // The running seconds: a new text every second, made of glyphs already cached.
    RECT rect = {10, 10, 200, 40};
    // Caches all ten digits beforehand. The loop then forms 990 different texts, 10 to 999, so any
    // allocation would come from handling a new string and not from a new glyph.
    DrawAsTheGame(L"기록 0123456789", rect, DT_NOCLIP);
    const long beforeSeconds = instrument::AllocationCount();
    wchar_t seconds[20];
    for (int s = 10; s < 1000; ++s) {
        std::swprintf(seconds, 20, L"기록 %d", s);
        DrawAsTheGame(seconds, rect, DT_NOCLIP);
    }
    EXPECT_EQ(instrument::AllocationCount() - beforeSeconds, 0) << "new texts of known glyphs";
}

TEST_F(FontTest, ASpriteOutsideBeginDrawsNothingAndSaysSoOnce) {
    RECT rect = {0, 0, 800, 600};
    testing::internal::CaptureStderr();
    // Begin was never called on sprite_. One line on stderr for a whole title shows that the draw
    // gives up as a unit instead of complaining once per glyph.
    EXPECT_EQ(font_->DrawTextW(sprite_, kTitleText, -1, &rect, kCentred, 0xFFFFFFFF), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(FontTest, UnimplementedFormatsDrawWithOneFixmeEachForTheProcess) {
    // Messages said once are remembered for the whole process, so an earlier test could have used
    // them up. Clearing that memory makes the result independent of test order.
    platform::log::ForgetSaid();
    RECT rect = {0, 0, 800, 600};
    testing::internal::CaptureStderr();
    EXPECT_EQ(font_->DrawTextW(nullptr, kTimeText, -1, &rect, DT_WORDBREAK, 0xFFFFFFFF),
              kCellHeight);
    // DT_WORDBREAK was reported by the call before, so only DT_EXPANDTABS is new here.
    EXPECT_EQ(
        font_->DrawTextW(nullptr, kTimeText, -1, &rect, DT_WORDBREAK | DT_EXPANDTABS, 0xFFFFFFFF),
        kCellHeight);
    // Another font asks the same: no second line.
    ID3DXFont* other = nullptr;
    ASSERT_EQ(CreateGameFont(device_, &other), D3D_OK);
    EXPECT_EQ(
        other->DrawTextW(nullptr, kTimeText, -1, &rect, DT_WORDBREAK | DT_EXPANDTABS, 0xFFFFFFFF),
        kCellHeight);
    other->Release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "fixme: ID3DXFont::DrawTextW: DT_WORDBREAK is not supported; lines break only at "
              "line feeds\n"
              "fixme: ID3DXFont::DrawTextW: DT_EXPANDTABS is not supported; tabs are skipped\n");
}

TEST_F(FontTest, DeviceResetsOnlyBetweenOnLostDeviceAndOnResetDevice) {
    // The fixture's sprite holds default-pool buffers of its own and would block Reset too. With
    // it gone, the refusal below can only be blamed on the font. The null pointer tells TearDown
    // to skip it.
    sprite_->Release();
    sprite_ = nullptr;
    device_->EndScene();
    D3DPRESENT_PARAMETERS params = device_->PresentParameters();
    EXPECT_EQ(device_->Reset(&params), D3DERR_INVALIDCALL) << "the font's sprite holds buffers";
    ASSERT_EQ(font_->OnLostDevice(), D3D_OK);
    RECT rect = {0, 0, 800, 600};
    EXPECT_EQ(font_->DrawTextW(nullptr, kTimeText, -1, &rect, DT_NOCLIP, 0xFFFFFFFF), 0);
    ASSERT_EQ(device_->Reset(&params), D3D_OK);
    ASSERT_EQ(font_->OnResetDevice(), D3D_OK);

    // Reopens the scene closed above, both for the draw and for the EndScene in TearDown.
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    device_->ClearCalls();
    EXPECT_EQ(font_->DrawTextW(nullptr, kTimeText, -1, &rect, DT_NOCLIP, 0xFFFFFFFF), kCellHeight);
    EXPECT_FALSE(DrawnQuads(*device_, platform::d3dx::OwnSpriteOf(font_)).empty());
}

TEST_F(FontTest, CreationRefusesBadArgumentsWithANullFont) {
    struct Case {
        const char* label;
        IDirect3DDevice9* device;
        INT height;
        UINT weight;
    };
    const Case cases[] = {
        {"no device", nullptr, 24, 1},
        {"absurd height", device_, 100000, 1},
        {"weight past 1000", device_, 24, 5000},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy, so a call that fails without writing to the out pointer is
        // caught. Each case spoils one argument and keeps the others valid.
        ID3DXFont* font = reinterpret_cast<ID3DXFont*>(1);
        EXPECT_TRUE(FAILED(D3DXCreateFontW(c.device, c.height, 10, c.weight, 0, FALSE, 1, 0, 0, 0,
                                           L"Arial", &font)))
            << c.label;
        EXPECT_EQ(font, nullptr) << c.label;
    }
    EXPECT_EQ(CreateGameFont(device_, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(FontTest, AnUnknownFaceFallsBackToTheDefaultSansWithOneWarning) {
    ID3DXFont* font = nullptr;
    testing::internal::CaptureStderr();
    ASSERT_EQ(CreateGameFont(device_, &font, L"No Such Face Veerbird"), D3D_OK);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("No Such Face Veerbird"), std::string::npos) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
    // The replacement face must still cover the whole title, Hangul included, and the cell height
    // asked for must survive the fallback.
    for (const wchar_t* c = kTitleText; *c; ++c) {
        if (*c != L'\n') {
            EXPECT_NE(platform::d3dx::SourceOf(font, *c).glyph, 0u);
        }
    }
    EXPECT_EQ(platform::d3dx::CellHeightOf(font), kCellHeight);

    // A known name warns about nothing.
    ID3DXFont* known = nullptr;
    testing::internal::CaptureStderr();
    ASSERT_EQ(CreateGameFont(device_, &known), D3D_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    known->Release();
    font->Release();
}

}  // namespace
