// The scene with the real loaders, from small media files written into a scratch folder.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/d3d9/recording_device.h"
#include "platform/io/game_media.h"
#include "platform/win32/host.h"
#include "render/camera.h"
#include "render/render_frame.h"
#include "tests/render/media_files.h"

namespace {

class MediaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        liveBefore_ = platform::LiveObjectCount();
        ASSERT_TRUE(dir_.Entered());
        device_ = platform::CreateRecordingDevice();
    }

    void TearDown() override {
        game_.reset();
        if (device_) device_->Release();
        EXPECT_EQ(liveBefore_, platform::LiveObjectCount()) << "objects left alive";
    }

    void WriteAllMedia() { dir_.WriteAll(); }

    void Load() {
        game_ = std::make_unique<Game>();
        game_->LoadScene(device_);
    }

    long liveBefore_ = 0;
    media_fixture::ScratchDir dir_;
    platform::RecordingDevice* device_ = nullptr;
    std::unique_ptr<Game> game_;
};

void ExpectColor(float r, float g, float b, float a, const D3DCOLORVALUE& c, const char* what) {
    EXPECT_FLOAT_EQ(r, c.r) << what;
    EXPECT_FLOAT_EQ(g, c.g) << what;
    EXPECT_FLOAT_EQ(b, c.b) << what;
    EXPECT_FLOAT_EQ(a, c.a) << what;
}

TEST_F(MediaTest, MaterialListsFollowTheFiles) {
    WriteAllMedia();
    Load();
    ASSERT_NE(nullptr, game_->birdMesh);
    ASSERT_EQ(2u, game_->birdMaterials.size());
    const D3DMATERIAL9& red = game_->birdMaterials[0];
    ExpectColor(1, 0, 0, 1, red.Diffuse, "diffuse");
    ExpectColor(0, 0, 0, 1, red.Ambient, "ambient");
    ExpectColor(0.5f, 0.5f, 0.5f, 1, red.Specular, "specular");
    ExpectColor(0.1f, 0.2f, 0.3f, 1, red.Emissive, "emissive");
    EXPECT_EQ(20.0f, red.Power);
    ExpectColor(0, 1, 0, 0.5f, game_->birdMaterials[1].Diffuse, "second diffuse");
    EXPECT_EQ(7.0f, game_->birdMaterials[1].Power);

    ASSERT_NE(nullptr, game_->ammoMesh);
    ASSERT_EQ(1u, game_->ammoMaterials.size());
    ExpectColor(0.2f, 0.4f, 0.6f, 1, game_->ammoMaterials[0].Diffuse, "ammo diffuse");
    EXPECT_EQ(0.0f, game_->ammoMaterials[0].Power);

    DWORD subsets = 0;
    game_->birdMesh->GetAttributeTable(nullptr, &subsets);
    EXPECT_EQ(2u, subsets) << "optimised: one subset per material";
    EXPECT_NE(nullptr, game_->groundTexture);
}

TEST_F(MediaTest, GroundQuadIsWrittenIntoTheMesh) {
    Load();
    ASSERT_NE(nullptr, game_->groundMesh);
    EXPECT_EQ(2u, game_->groundMesh->GetNumFaces());
    EXPECT_EQ(4u, game_->groundMesh->GetNumVertices());
    EXPECT_EQ(0x102u, game_->groundMesh->GetFVF());
    void* data = nullptr;
    ASSERT_EQ(S_OK, game_->groundMesh->LockVertexBuffer(D3DLOCK_READONLY, &data));
    const float vertices[4][5] = {
        {-1, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {-1, 0, -1, 0, 1}, {1, 0, -1, 1, 1}};
    EXPECT_EQ(0, std::memcmp(vertices, data, sizeof(vertices)));
    game_->groundMesh->UnlockVertexBuffer();
    ASSERT_EQ(S_OK, game_->groundMesh->LockIndexBuffer(D3DLOCK_READONLY, &data));
    const DWORD indices[6] = {0, 1, 3, 0, 3, 2};
    EXPECT_EQ(0, std::memcmp(indices, data, sizeof(indices)));
    game_->groundMesh->UnlockIndexBuffer();
}

TEST_F(MediaTest, WithAllMediaMissingOnlyGroundFontAndSpriteExist) {
    Load();
    EXPECT_EQ(nullptr, game_->birdMesh);
    EXPECT_TRUE(game_->birdMaterials.empty());
    EXPECT_EQ(nullptr, game_->ammoMesh);
    EXPECT_TRUE(game_->ammoMaterials.empty());
    EXPECT_EQ(nullptr, game_->groundTexture);
    EXPECT_NE(nullptr, game_->groundMesh);
    EXPECT_NE(nullptr, game_->font);
    EXPECT_NE(nullptr, game_->sprite);
    game_->ReleaseScene();
    game_->ReleaseScene();
    EXPECT_EQ(nullptr, game_->groundMesh);
    EXPECT_EQ(nullptr, game_->font);
    EXPECT_EQ(nullptr, game_->sprite);
}

TEST_F(MediaTest, DamagedMeshFileIsSkipped) {
    WriteAllMedia();
    media_fixture::Write(
        "Bird.X", std::string(media_fixture::kBirdX, 60));  // cut short inside the vertex list
    Load();
    EXPECT_EQ(nullptr, game_->birdMesh);
    EXPECT_TRUE(game_->birdMaterials.empty());
    EXPECT_NE(nullptr, game_->ammoMesh);
}

// A mesh beyond what the game lets a frame spend on it is refused at load like a damaged one,
// and the game plays on without it; the other mesh is untouched.
TEST_F(MediaTest, MeshesBeyondTheGamesLimitsAreSkipped) {
    const platform::io::MeshLimits& ammo = platform::io::FindGameMedia("Ammo.X")->mesh;
    std::string faces;
    for (std::uint32_t f = 0; f <= ammo.triangles; ++f) faces += "3;0,1,2;,";
    const std::string tooManyTriangles = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;0;1;; " +
                                         std::to_string(ammo.triangles + 1) + "; " + faces + "; }";
    const std::string tooFar =
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 50;0;0;, 0;0;1;; 1; 3;0,1,2;; }";
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {Case{"Ammo.X", tooManyTriangles}, Case{"Bird.X", tooFar}}) {
        SCOPED_TRACE(c.name);
        WriteAllMedia();
        media_fixture::Write(c.name, c.bytes);
        testing::internal::CaptureStderr();
        Load();
        const std::string messages = testing::internal::GetCapturedStderr();
        const bool ammoRefused = std::string(c.name) == "Ammo.X";
        EXPECT_EQ(ammoRefused, game_->ammoMesh == nullptr);
        EXPECT_EQ(ammoRefused, game_->ammoMaterials.empty());
        EXPECT_EQ(!ammoRefused, game_->birdMesh == nullptr);
        EXPECT_EQ(!ammoRefused, game_->birdMaterials.empty());
        EXPECT_EQ(messages.rfind(c.name, 0), 0u) << messages;
        game_.reset();
    }
}

// A play frame draws 512 ammo and the bird's subsets on top of what the title frame draws.
TEST_F(MediaTest, PlayFrameDrawsEveryAmmoRecordAndEachBirdSubset) {
    WriteAllMedia();
    win32host::SetFixedTime(0);
    Load();
    game_->Reset(800, 800, 1);
    Camera camera;
    camera.Pitch(1.5f);
    auto meshDraws = [&](int state) {
        game_->state = state;
        device_->ClearCalls();
        RenderFrame(device_, *game_, camera);
        int draws = 0;
        for (const std::string& line : device_->Calls()) {
            if (line.rfind("DrawIndexedPrimitive ", 0) == 0) ++draws;
        }
        return draws;
    };
    EXPECT_EQ(512 + 2, meshDraws(2) - meshDraws(0));
    win32host::SetClockSource(nullptr, nullptr);
}

}  // namespace
