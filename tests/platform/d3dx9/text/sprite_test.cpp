/*
 * Tests ID3DXSprite on a recording device: quads are queued between Begin and End, then read back
 * from the logged draw calls and the sprite's buffers. The fixture supplies an open scene, a
 * sprite and two textures of different sizes. The tests check that End restores the device state
 * Begin changed, that positions and texture coordinates are exact, and that queued quads are
 * sorted and split into batches as expected. The rest covers refused calls and their messages, the
 * OnLostDevice, Reset, OnResetDevice order, and allocation counts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/text/sprite.h"
#include "platform/instrument/allocation_counter.h"
#include "platform/log/log.h"
#include "tests/platform/d3dx9/text/text_test_support.h"

namespace {

using testing_support::DrawnQuad;
using testing_support::DrawnQuads;

constexpr DWORD kGameFlags = D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE;

class SpriteTest : public testing_support::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(D3DXCreateSprite(device_, &sprite_), D3D_OK);
        ASSERT_NE(sprite_, nullptr);
        textureA_ = MakeTexture(64, 32);
        textureB_ = MakeTexture(16, 16);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }
    // Runs even after a failed ASSERT in SetUp, so each pointer may still be null. The sprite's
    // count must drop to 0, which fails if a test leaks a reference to it.
    void TearDown() override {
        device_->EndScene();
        if (textureA_) textureA_->Release();
        if (textureB_) textureB_->Release();
        if (sprite_) {
            EXPECT_EQ(sprite_->Release(), 0u);
        }
        DeviceTest::TearDown();
    }
    IDirect3DTexture9* MakeTexture(UINT w, UINT h) {
        IDirect3DTexture9* texture = nullptr;
        // Managed textures survive a device Reset, so in the reset test only the sprite's own
        // buffers can stand in the way, and the same texture can be drawn again afterwards.
        EXPECT_EQ(
            device_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
        return texture;
    }
    // Draws the whole texture with no centre offset. The result is checked here, so call it only
    // between a successful Begin and its End.
    void DrawAt(IDirect3DTexture9* texture, float x, float y) {
        const D3DXVECTOR3 position(x, y, 0);
        EXPECT_EQ(sprite_->Draw(texture, nullptr, nullptr, &position, 0xFFFFFFFF), D3D_OK);
    }

    ID3DXSprite* sprite_ = nullptr;
    // The sizes differ on purpose, 64 x 32 and 16 x 16: the sorting test tells from a quad's width
    // which texture it belongs to.
    IDirect3DTexture9* textureA_ = nullptr;
    IDirect3DTexture9* textureB_ = nullptr;
};

// Every field a draw depends on, compared one by one so that padding plays no part.
void ExpectSameState(const platform::DeviceState& before, const platform::DeviceState& after) {
    for (DWORD i = 0; i < platform::kRenderStateCount; ++i)
        EXPECT_EQ(before.renderStates[i], after.renderStates[i]) << "render state " << i;
    for (DWORD s = 0; s < platform::kTextureStages; ++s) {
        for (DWORD i = 0; i < platform::kSamplerStateCount; ++i)
            EXPECT_EQ(before.samplerStates[s][i], after.samplerStates[s][i])
                << "sampler " << s << " state " << i;
        for (DWORD i = 0; i < platform::kStageStateCount; ++i)
            EXPECT_EQ(before.stageStates[s][i], after.stageStates[s][i])
                << "stage " << s << " state " << i;
        EXPECT_EQ(before.textures[s], after.textures[s]) << "texture of stage " << s;
    }
    // memcmp compares bits, not values, so a matrix that came back with -0.0 in place of 0.0 would
    // count as changed.
    EXPECT_EQ(std::memcmp(&before.world, &after.world, sizeof before.world), 0) << "world";
    EXPECT_EQ(std::memcmp(&before.view, &after.view, sizeof before.view), 0) << "view";
    EXPECT_EQ(std::memcmp(&before.projection, &after.projection, sizeof before.projection), 0)
        << "projection";
    EXPECT_EQ(std::memcmp(&before.material, &after.material, sizeof before.material), 0)
        << "material";
    EXPECT_EQ(std::memcmp(&before.viewport, &after.viewport, sizeof before.viewport), 0)
        << "viewport";
    EXPECT_EQ(before.fvf, after.fvf);
    EXPECT_EQ(before.streamSource, after.streamSource);
    EXPECT_EQ(before.streamOffset, after.streamOffset);
    EXPECT_EQ(before.streamStride, after.streamStride);
    EXPECT_EQ(before.indices, after.indices);
}

TEST_F(SpriteTest, BeginSetsItsOwnStateAndEndPutsEveryStateBack) {
    // Neither buffer is ever filled. They exist to be bound as the scene's stream and indices, so
    // that the test can see whether End binds them again.
    IDirect3DVertexBuffer9* stream = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(240, 0, 0x112, D3DPOOL_MANAGED, &stream, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(60, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr),
              D3D_OK);
    struct Case {
        const char* label;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"device defaults", [] {}},
        {"the game's scene state",
         [&] {
             // What the frame leaves behind before the text: sky bound, linear filters, lit
             // meshes with z, a mesh stream, a blend the sprite must not keep.
             device_->SetTexture(0, textureB_);
             device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
             device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
             device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
             device_->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
             device_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
             // Fill mode, blend factors and colour operation are set to values other than those
             // Begin needs. A state that Begin failed to set, or End failed to restore, would
             // otherwise go unnoticed.
             device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
             device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
             device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
             device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
             device_->SetFVF(0x112);
             // The offset is not zero, so a restore that brings back the buffer and stride but
             // forgets the offset fails too.
             device_->SetStreamSource(0, stream, 24, 24);
             device_->SetIndices(indices);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.prepare();
        // A copy by value, taken after prepare and before Begin, so nothing the sprite does later
        // can alter what End is measured against.
        const platform::DeviceState before = device_->State();

        ASSERT_EQ(sprite_->Begin(kGameFlags), D3D_OK);
        const platform::DeviceState& during = device_->State();
        EXPECT_EQ(during.renderStates[D3DRS_ALPHABLENDENABLE], TRUE);
        EXPECT_EQ(during.renderStates[D3DRS_SRCBLEND], D3DBLEND_SRCALPHA);
        EXPECT_EQ(during.renderStates[D3DRS_DESTBLEND], D3DBLEND_INVSRCALPHA);
        // Alpha test with GREATER and a reference of 0 drops fully transparent texels and keeps
        // the rest: alpha 0 fails, alpha 1 passes.
        EXPECT_EQ(during.renderStates[D3DRS_ALPHATESTENABLE], TRUE);
        EXPECT_EQ(during.renderStates[D3DRS_ALPHAFUNC], D3DCMP_GREATER);
        EXPECT_EQ(during.renderStates[D3DRS_ALPHAREF], 0u);
        EXPECT_EQ(during.renderStates[D3DRS_LIGHTING], FALSE);
        EXPECT_EQ(during.renderStates[D3DRS_CULLMODE], D3DCULL_NONE);
        EXPECT_EQ(during.renderStates[D3DRS_ZENABLE], D3DZB_FALSE);
        EXPECT_EQ(during.renderStates[D3DRS_ZWRITEENABLE], FALSE);
        EXPECT_EQ(during.renderStates[D3DRS_FILLMODE], D3DFILL_SOLID);
        // Texture times vertex colour, for colour and alpha alike. White 0xFFFFFFFF leaves the
        // texture as it is, and white texels, such as a font's glyphs, take on the quad's colour.
        EXPECT_EQ(during.stageStates[0][D3DTSS_COLOROP], D3DTOP_MODULATE);
        EXPECT_EQ(during.stageStates[0][D3DTSS_COLORARG1], D3DTA_TEXTURE);
        EXPECT_EQ(during.stageStates[0][D3DTSS_COLORARG2], D3DTA_DIFFUSE);
        EXPECT_EQ(during.stageStates[0][D3DTSS_ALPHAOP], D3DTOP_MODULATE);
        EXPECT_EQ(during.stageStates[0][D3DTSS_ALPHAARG1], D3DTA_TEXTURE);
        EXPECT_EQ(during.stageStates[0][D3DTSS_ALPHAARG2], D3DTA_DIFFUSE);
        // Clamping keeps texels from the opposite edge from bleeding in where a quad reaches the
        // border of its texture.
        EXPECT_EQ(during.samplerStates[0][D3DSAMP_ADDRESSU], D3DTADDRESS_CLAMP);
        EXPECT_EQ(during.samplerStates[0][D3DSAMP_ADDRESSV], D3DTADDRESS_CLAMP);
        EXPECT_EQ(during.samplerStates[0][D3DSAMP_MIPFILTER], D3DTEXF_NONE);
        EXPECT_EQ(during.fvf, platform::d3dx::kSpriteFVF);

        DrawAt(textureA_, 10, 10);
        DrawAt(textureB_, 50, 10);
        EXPECT_EQ(sprite_->End(), D3D_OK);
        EXPECT_EQ(testing_support::CountCalls(*device_, "DrawIndexedPrimitive"), 2);
        ExpectSameState(before, device_->State());
        // Empties the log so that the next case again counts its two draws, one per texture, from
        // zero.
        device_->ClearCalls();
    }
    stream->Release();
    indices->Release();
}

TEST_F(SpriteTest, DoNotSaveStateLeavesTheSpriteStateInPlace) {
    ASSERT_EQ(sprite_->Begin(kGameFlags | D3DXSPRITE_DONOTSAVESTATE), D3D_OK);
    DrawAt(textureA_, 0, 0);
    ASSERT_EQ(sprite_->End(), D3D_OK);
    // Direct3D starts with lighting on, so finding it off after End shows that nothing was put
    // back.
    EXPECT_EQ(device_->State().renderStates[D3DRS_ZENABLE], D3DZB_FALSE);
    EXPECT_EQ(device_->State().renderStates[D3DRS_LIGHTING], FALSE);
}

TEST_F(SpriteTest, QuadsSitHalfAPixelUpAndLeftWithTexelExactCoordinates) {
    const RECT part = {8, 4, 24, 12};  // 16 x 8 texels of the 64 x 32 texture
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 100, 200, 0);
    struct Case {
        const char* label;
        const RECT* source;
        D3DXVECTOR3 center;
        const D3DXMATRIX* transform;  // null keeps the identity
        DrawnQuad expected;
    };
    // All cases draw at (10, 20). The whole 64 x 32 texture starts at 10 - 0.5 = 9.5 and ends at
    // 9.5 + 64 = 73.5. The source rectangle gives u from 8 / 64 = 0.125 to 24 / 64 = 0.375. A
    // centre of (4, 2) is subtracted, 10 - 4 - 0.5 = 5.5, and the transform's (100, 200) is added,
    // giving 109.5 and 219.5.
    const Case cases[] = {
        {"whole texture",
         nullptr,
         {0, 0, 0},
         nullptr,
         {9.5f, 19.5f, 73.5f, 51.5f, 0, 0, 1, 1, 0x80FF0000, ""}},
        {"source rectangle",
         &part,
         {0, 0, 0},
         nullptr,
         {9.5f, 19.5f, 25.5f, 27.5f, 0.125f, 0.125f, 0.375f, 0.375f, 0x80FF0000, ""}},
        {"centre offset",
         &part,
         {4, 2, 0},
         nullptr,
         {5.5f, 17.5f, 21.5f, 25.5f, 0.125f, 0.125f, 0.375f, 0.375f, 0x80FF0000, ""}},
        {"sprite transform",
         &part,
         {0, 0, 0},
         &moved,
         {109.5f, 219.5f, 125.5f, 227.5f, 0.125f, 0.125f, 0.375f, 0.375f, 0x80FF0000, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // Set on every pass, identity included, so that no case depends on a transform left by the
        // one before.
        sprite_->SetTransform(c.transform ? c.transform : &identity);
        device_->ClearCalls();
        const D3DXVECTOR3 position(10, 20, 0);
        ASSERT_EQ(sprite_->Begin(kGameFlags), D3D_OK);
        ASSERT_EQ(sprite_->Draw(textureA_, c.source, &c.center, &position, 0x80FF0000), D3D_OK);
        ASSERT_EQ(sprite_->End(), D3D_OK);
        const std::vector<DrawnQuad> quads = DrawnQuads(*device_, sprite_);
        ASSERT_EQ(quads.size(), 1u);
        const DrawnQuad& q = quads[0];
        const DrawnQuad& e = c.expected;
        // Plain equality works for these floats because halves and eighths are exact in binary.
        // Expected values like 1/3 would need a tolerance.
        EXPECT_EQ(q.left, e.left);
        EXPECT_EQ(q.top, e.top);
        EXPECT_EQ(q.right, e.right);
        EXPECT_EQ(q.bottom, e.bottom);
        EXPECT_EQ(q.u0, e.u0);
        EXPECT_EQ(q.v0, e.v0);
        EXPECT_EQ(q.u1, e.u1);
        EXPECT_EQ(q.v1, e.v1);
        EXPECT_EQ(q.color, e.color);
    }
}

TEST_F(SpriteTest, SortTextureGroupsQuadsByTextureKeepingTheirOrder) {
    struct Case {
        DWORD flags;
        int draws;
    };
    // A B A B A: sorted, two draws (A's three quads, B's two); unsorted, five in call order.
    for (const Case& c : {Case{kGameFlags, 2}, Case{D3DXSPRITE_ALPHABLEND, 5}}) {
        SCOPED_TRACE(c.flags);
        device_->ClearCalls();
        ASSERT_EQ(sprite_->Begin(c.flags), D3D_OK);
        // The x position encodes the call number, 100 * i, so the loop below can tell from a
        // decoded quad when it was queued.
        for (int i = 0; i < 5; ++i) DrawAt(i % 2 == 0 ? textureA_ : textureB_, 100.0f * i, 0);
        ASSERT_EQ(sprite_->End(), D3D_OK);
        EXPECT_EQ(testing_support::CountCalls(*device_, "DrawIndexedPrimitive"), c.draws);
        const std::vector<DrawnQuad> quads = DrawnQuads(*device_, sprite_);
        ASSERT_EQ(quads.size(), 5u);
        // Only texture A is 64 wide, so the first quad's width tells which group was drawn first
        // and picks the row of the table below.
        const bool wide = quads[0].right - quads[0].left == 64;
        for (std::size_t i = 0; i < quads.size(); ++i) {
            // Undoes the half pixel shift before dividing. Without it the quad at 300 would decode
            // as 299.5 / 100 and be truncated to 2 instead of 3.
            const float x = quads[i].left + 0.5f;
            const int drawn = static_cast<int>(x / 100);
            if (c.draws == 5) {
                EXPECT_EQ(drawn, static_cast<int>(i)) << "unsorted quads keep call order";
            } else {
                // Either texture may come first; within each, the call order stays.
                const int expected[2][5] = {{0, 2, 4, 1, 3}, {1, 3, 0, 2, 4}};
                EXPECT_EQ(drawn, expected[wide ? 0 : 1][i]) << "quad " << i;
            }
        }
    }
}

TEST_F(SpriteTest, LongQueuesAreDrawnInSeveralBatches) {
    // One full batch plus 500 quads, which is meant to spill into exactly one further draw.
    const int quads = static_cast<int>(platform::d3dx::kSpriteBatchQuads) + 500;
    ASSERT_EQ(sprite_->Begin(kGameFlags), D3D_OK);
    for (int i = 0; i < quads; ++i) DrawAt(textureA_, static_cast<float>(i % 700), 0);
    ASSERT_EQ(sprite_->End(), D3D_OK);
    unsigned primitives = 0;
    for (const std::string& call : device_->Calls()) {
        unsigned type, minIndex, count, start, prims;
        int base;
        // Log lines of other calls stop matching at the name, so they never reach 6 converted
        // fields and are skipped. Only the fields for vertex count and primitive count are used.
        if (std::sscanf(call.c_str(), "DrawIndexedPrimitive %u %d %u %u %u %u", &type, &base,
                        &minIndex, &count, &start, &prims) == 6) {
            // Four vertices per quad bound each draw. Each quad also gives two triangles, so the
            // last 500 quads add 1000 primitives, and the sum below shows that none were lost or
            // repeated where the batches meet.
            EXPECT_LE(count, platform::d3dx::kSpriteBatchQuads * 4);
            primitives += prims;
        }
    }
    EXPECT_EQ(primitives, static_cast<unsigned>(quads * 2));
    EXPECT_EQ(testing_support::CountCalls(*device_, "DrawIndexedPrimitive"), 2);
}

TEST_F(SpriteTest, UnimplementedFlagsAreRefusedWithOneFixmeEach) {
    // The once-only memory is shared by the process, so it is cleared here in case an earlier test
    // already triggered these messages.
    platform::log::ForgetSaid();
    testing::internal::CaptureStderr();
    // Six refusals in alternating order must leave just two lines: the call is refused every time,
    // but each flag is reported only on its first use.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sprite_->Begin(D3DXSPRITE_OBJECTSPACE), D3DERR_INVALIDCALL);
        EXPECT_EQ(sprite_->Begin(D3DXSPRITE_BILLBOARD), D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "fixme: ID3DXSprite::Begin: D3DXSPRITE_OBJECTSPACE is not supported\n"
              "fixme: ID3DXSprite::Begin: D3DXSPRITE_BILLBOARD is not supported\n");
    // A caller's mistake is said each time.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(sprite_->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ID3DXSprite::End: without Begin\nID3DXSprite::End: without Begin\n");
}

TEST_F(SpriteTest, MisuseIsRefused) {
    const D3DXVECTOR3 origin(0, 0, 0);
    EXPECT_EQ(sprite_->Draw(textureA_, nullptr, nullptr, &origin, 0), D3DERR_INVALIDCALL)
        << "Draw before Begin";
    EXPECT_EQ(sprite_->Flush(), D3DERR_INVALIDCALL) << "Flush before Begin";
    EXPECT_EQ(sprite_->End(), D3DERR_INVALIDCALL) << "End before Begin";
    EXPECT_EQ(sprite_->Begin(D3DXSPRITE_OBJECTSPACE), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite_->Begin(D3DXSPRITE_BILLBOARD), D3DERR_INVALIDCALL);
    // This Begin succeeds right after two refused ones, which shows that a refused Begin does not
    // leave the sprite open.
    ASSERT_EQ(sprite_->Begin(kGameFlags), D3D_OK);
    EXPECT_EQ(sprite_->Begin(kGameFlags), D3DERR_INVALIDCALL) << "Begin twice";
    EXPECT_EQ(sprite_->Draw(nullptr, nullptr, nullptr, &origin, 0), D3DERR_INVALIDCALL);
    // Left is 10 and right is 0, so the width would be -10.
    const RECT inverted = {10, 0, 0, 10};
    EXPECT_EQ(sprite_->Draw(textureA_, &inverted, nullptr, &origin, 0), D3DERR_INVALIDCALL);
    // The failed second Begin and the refused draws leave the first Begin in force, so End still
    // succeeds. Nothing was queued, so it issues no draw call.
    EXPECT_EQ(sprite_->End(), D3D_OK);
    EXPECT_EQ(testing_support::CountCalls(*device_, "DrawIndexedPrimitive"), 0);

    // A non-null dummy, to prove that the failing call writes null to the out pointer instead of
    // leaving it alone.
    ID3DXSprite* none = reinterpret_cast<ID3DXSprite*>(1);
    EXPECT_EQ(D3DXCreateSprite(nullptr, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(D3DXCreateSprite(device_, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(SpriteTest, DeviceResetsOnlyBetweenOnLostDeviceAndOnResetDevice) {
    device_->EndScene();
    D3DPRESENT_PARAMETERS params = device_->PresentParameters();
    // Direct3D 9 refuses Reset while default-pool resources exist. OnLostDevice must therefore
    // come first, and OnResetDevice after a successful Reset makes the sprite usable again.
    EXPECT_EQ(device_->Reset(&params), D3DERR_INVALIDCALL)
        << "the sprite holds default-pool buffers";
    ASSERT_EQ(sprite_->OnLostDevice(), D3D_OK);
    EXPECT_EQ(sprite_->Begin(kGameFlags), D3DERR_INVALIDCALL) << "Begin on a lost device";
    EXPECT_EQ(device_->Reset(&params), D3D_OK);
    ASSERT_EQ(sprite_->OnResetDevice(), D3D_OK);

    // Opens a new scene, since the first was closed before Reset and TearDown ends one.
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    device_->ClearCalls();
    ASSERT_EQ(sprite_->Begin(kGameFlags), D3D_OK);
    DrawAt(textureA_, 0, 0);
    ASSERT_EQ(sprite_->End(), D3D_OK);
    EXPECT_EQ(DrawnQuads(*device_, sprite_).size(), 1u);
}

TEST_F(SpriteTest, AFrameOfKnownQuadsAllocatesNothing) {
    auto frame = [&] {
        sprite_->Begin(kGameFlags);
        // Every third quad uses texture B, so a frame queues 40 quads of A and 20 of B in mixed
        // order and the sorting is part of what is measured.
        for (int i = 0; i < 60; ++i) DrawAt(i % 3 ? textureA_ : textureB_, 10.0f * i, 0);
        sprite_->End();
    };
    device_->SetCallLog(nullptr);  // the log itself allocates a line per call
    // The first frame may allocate while the queue grows to 60 quads. The 100 frames after it must
    // reuse that memory.
    frame();
    const long before = instrument::AllocationCount();
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(instrument::AllocationCount() - before, 0);
}

}  // namespace
