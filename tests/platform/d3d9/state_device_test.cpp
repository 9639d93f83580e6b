#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/recording_device.h"

namespace {

class StateDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        liveBefore_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
    }
    void TearDown() override {
        EXPECT_EQ(device_->Release(), 0u);
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "objects left alive";
    }

    platform::RecordingDevice* device_ = nullptr;
    long liveBefore_ = 0;
};

TEST_F(StateDeviceTest, RenderStateDefaultsAreDirect3Ds) {
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD expected;
    };
    const Case cases[] = {
        {D3DRS_LIGHTING, TRUE},          {D3DRS_AMBIENT, 0},
        {D3DRS_LOCALVIEWER, TRUE},       {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZENABLE, D3DZB_TRUE},     {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ZWRITEENABLE, TRUE},      {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_NORMALIZENORMALS, FALSE}, {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_COLORVERTEX, TRUE},       {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    };
    for (const Case& c : cases) {
        DWORD value = 0xDEAD;
        ASSERT_EQ(device_->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.expected) << "render state " << c.state;
    }
    DWORD filter = 0;
    device_->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
    EXPECT_EQ(filter, DWORD{D3DTEXF_POINT});
    device_->GetSamplerState(0, D3DSAMP_MIPFILTER, &filter);
    EXPECT_EQ(filter, DWORD{D3DTEXF_NONE});
    DWORD op = 0;
    device_->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD{D3DTOP_MODULATE});
}

TEST_F(StateDeviceTest, ResetIsRefusedWhileDefaultPoolResourcesExist) {
    IDirect3DVertexBuffer9* managed = nullptr;
    IDirect3DIndexBuffer9* fromDefault = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &managed, nullptr),
              D3D_OK);
    ASSERT_EQ(
        device_->CreateIndexBuffer(24, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &fromDefault, nullptr),
        D3D_OK);
    D3DPRESENT_PARAMETERS params = device_->PresentParameters();
    EXPECT_EQ(device_->Reset(&params), D3DERR_INVALIDCALL);
    EXPECT_EQ(fromDefault->Release(), 0u);
    EXPECT_EQ(device_->Reset(&params), D3D_OK) << "managed resources survive a reset";
    EXPECT_EQ(managed->Release(), 0u);
}

TEST_F(StateDeviceTest, ResourcesHoldTheirDevice) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device_->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    device_->AddRef();
    EXPECT_EQ(device_->Release(), 2u) << "one reference for the caller, one for the texture";
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(StateDeviceTest, DyingTextureLeavesItsStage) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);
    texture->Release();
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(StateDeviceTest, LocksStayInsideTheResource) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(32, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    EXPECT_EQ(vb->Lock(16, 17, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(33, 0, &data, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(vb->Lock(16, 0, &data, 0), D3D_OK) << "size 0 locks to the end";
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL) << "no nested locks";
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    vb->Release();

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    RECT unaligned{2, 0, 8, 8};
    EXPECT_EQ(texture->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 64) << "four blocks of 16 bytes per block row";
    texture->UnlockRect(0);
    texture->Release();
}

TEST_F(StateDeviceTest, CallLogRecordsArgumentsInOrder) {
    device_->ClearCalls();
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device_->SetTexture(0, nullptr);
    device_->BeginScene();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device_->EndScene();
    const std::vector<std::string> expected = {"SetRenderState 22 3", "SetTexture 0 null",
                                               "BeginScene", "Clear 0 null 0x3 0x00000000 1 0",
                                               "EndScene"};
    EXPECT_EQ(device_->Calls(), expected);
}

TEST_F(StateDeviceTest, AbsurdSizesAreRefused) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                     nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL)
        << "24-bit textures are converted by the loader, not held";
    // The refusal gives the format table's reason.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "format R8G8B8 (20) not supported: " +
                  std::string(platform::FindFormat(D3DFMT_R8G8B8)->noTexture)),
              std::string::npos);
}

}  // namespace
