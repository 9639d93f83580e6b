// LoadScene and ReleaseScene: the calls, their order and arguments, and what the Game keeps.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/d3d9/recording_device.h"
#include "tests/render/device_lines.h"
#include "tests/render/fake_d3dx.h"

namespace {

bool SameMaterial(const D3DMATERIAL9& a, const D3DMATERIAL9& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        liveBefore_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
        scene_ = std::make_unique<fake::Scene>(device_);
        scene_->meshFiles[L"Bird.X"] = {
            {fake::SampleMaterial(0.1f), fake::SampleMaterial(0.2f), fake::SampleMaterial(0.3f)},
            3};
        scene_->meshFiles[L"Ammo.X"] = {{fake::SampleMaterial(0.7f)}, 1};
        game_ = std::make_unique<Game>();
    }

    void TearDown() override {
        game_.reset();
        scene_.reset();
        device_->Release();
        EXPECT_EQ(liveBefore_, platform::LiveObjectCount()) << "objects left alive";
    }

    // The journal of LoadScene for the media the scene offers.
    std::vector<std::string> ExpectedLoad() {
        std::vector<std::string> expected;
        for (const char* name : {"Bird.X", "Ammo.X"}) {
            const std::string file(name);
            expected.push_back("D3DXLoadMeshFromXW " + file + " 0x220 device ptr ptr null ptr ptr");
            if (scene_->meshFiles.count(std::wstring(file.begin(), file.end()))) {
                expected.push_back(file + " OptimizeInplace 0x5000000 loaded null null null");
                expected.push_back("Release " + file + " materials");
                expected.push_back("Release " + file + " adjacency");
            }
        }
        expected.push_back("D3DXCreateMeshFVF 2 4 0x1 0x102 device");
        if (scene_->groundCreates) {
            expected.push_back("ground LockVertexBuffer 0x2000");
            expected.push_back("ground UnlockVertexBuffer");
            expected.push_back("ground LockIndexBuffer 0x2000");
            expected.push_back("ground UnlockIndexBuffer");
        }
        expected.push_back("D3DXCreateTextureFromFileW device Skies.dds");
        expected.push_back(lines::Texture(game_->groundTexture));
        expected.push_back("SetSamplerState 0 5 2");
        expected.push_back("SetSamplerState 0 6 2");
        expected.push_back("SetSamplerState 0 7 1");
        expected.push_back("SetRenderState 22 3");
        expected.push_back(
            "SetLight 0 type3 d(1 1 1 1) s(0.600000024 0.600000024 0.600000024 0.600000024) "
            "a(0.400000006 0.400000006 0.400000006 0.400000006) pos(0 0 0) dir(1 0 0) range0 "
            "falloff0 att(0 0 0) theta0 phi0");
        expected.push_back("LightEnable 0 1");
        expected.push_back("SetRenderState 143 1");
        expected.push_back("SetRenderState 29 1");
        expected.push_back("SetSamplerState 0 5 2");
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovLH(&projection, 1.57f, 1.3333334f, 1, 10000);
        expected.push_back(lines::Transform(D3DTS_PROJECTION, projection));
        expected.push_back("D3DXCreateFontW device 24 10 1 0 0 1 0 0 0 Arial");
        expected.push_back("D3DXCreateSprite device");
        return expected;
    }

    void ExpectJournal(const std::vector<std::string>& expected) {
        const std::vector<std::string>& actual = scene_->Lines();
        const std::size_t n = std::max(expected.size(), actual.size());
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(i < expected.size() ? expected[i] : "(nothing)",
                      i < actual.size() ? actual[i] : "(nothing)")
                << "journal line " << i;
        }
    }

    long liveBefore_ = 0;
    platform::RecordingDevice* device_ = nullptr;
    std::unique_ptr<fake::Scene> scene_;
    std::unique_ptr<Game> game_;
};

TEST_F(SceneTest, LoadsEverythingInOrder) {
    game_->LoadScene(device_);
    ExpectJournal(ExpectedLoad());
    EXPECT_NE(nullptr, game_->birdMesh);
    EXPECT_NE(nullptr, game_->ammoMesh);
    EXPECT_NE(nullptr, game_->groundMesh);
    EXPECT_NE(nullptr, game_->groundTexture);
    EXPECT_NE(nullptr, game_->font);
    EXPECT_NE(nullptr, game_->sprite);
}

TEST_F(SceneTest, KeepsTheFilesMaterialsAndZeroesTheFirstAmmoPower) {
    scene_->meshFiles[L"Ammo.X"].materials.push_back(fake::SampleMaterial(0.9f));
    game_->LoadScene(device_);

    const auto& bird = scene_->meshFiles[L"Bird.X"].materials;
    ASSERT_EQ(bird.size(), game_->birdMaterials.size());
    for (std::size_t i = 0; i < bird.size(); ++i) {
        EXPECT_TRUE(SameMaterial(bird[i], game_->birdMaterials[i])) << "bird material " << i;
    }
    const auto& ammo = scene_->meshFiles[L"Ammo.X"].materials;
    ASSERT_EQ(2u, game_->ammoMaterials.size());
    D3DMATERIAL9 first = ammo[0];
    first.Power = 0;
    EXPECT_TRUE(SameMaterial(first, game_->ammoMaterials[0]));
    EXPECT_TRUE(SameMaterial(ammo[1], game_->ammoMaterials[1])) << "only the first is changed";
}

TEST_F(SceneTest, MeshWithoutMaterialsLoadsWithAnEmptyList) {
    scene_->meshFiles[L"Ammo.X"].materials.clear();
    scene_->meshFiles[L"Bird.X"].materials.clear();
    game_->LoadScene(device_);
    ExpectJournal(ExpectedLoad());
    EXPECT_NE(nullptr, game_->ammoMesh);
    EXPECT_TRUE(game_->ammoMaterials.empty());
    EXPECT_TRUE(game_->birdMaterials.empty());
}

TEST_F(SceneTest, GroundQuadAndMaterial) {
    game_->LoadScene(device_);
    ASSERT_NE(nullptr, scene_->ground);
    const float vertices[4][5] = {
        {-1, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {-1, 0, -1, 0, 1}, {1, 0, -1, 1, 1}};
    ASSERT_EQ(sizeof(vertices), scene_->ground->VertexBytes().size());
    EXPECT_EQ(0, std::memcmp(vertices, scene_->ground->VertexBytes().data(), sizeof(vertices)));
    const DWORD indices[6] = {0, 1, 3, 0, 3, 2};
    ASSERT_EQ(sizeof(indices), scene_->ground->IndexBytes().size());
    EXPECT_EQ(0, std::memcmp(indices, scene_->ground->IndexBytes().data(), sizeof(indices)));

    const D3DMATERIAL9& m = game_->groundMaterial;
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(white, &m.Diffuse, sizeof(white)));
    EXPECT_EQ(0, std::memcmp(white, &m.Ambient, sizeof(white)));
    EXPECT_EQ(0, std::memcmp(white, &m.Specular, sizeof(white)));
    EXPECT_EQ(0, std::memcmp(black, &m.Emissive, sizeof(black)));
    EXPECT_EQ(5.0f, m.Power);
}

TEST_F(SceneTest, LeavesOtherDeviceStateAtItsDefaults) {
    game_->LoadScene(device_);
    const platform::DeviceState& state = device_->State();
    EXPECT_EQ(TRUE, state.renderStates[D3DRS_LIGHTING]);
    EXPECT_EQ(0u, state.renderStates[D3DRS_AMBIENT]);
    EXPECT_EQ(static_cast<DWORD>(D3DFILL_SOLID), state.renderStates[D3DRS_FILLMODE]);
    ASSERT_FALSE(device_->Lights().empty());
    EXPECT_TRUE(device_->Lights()[0].enabled);
    for (std::size_t i = 1; i < device_->Lights().size(); ++i) {
        EXPECT_FALSE(device_->Lights()[i].enabled) << "light " << i;
    }
}

// Each missing file is skipped on its own; the rest of the scene still loads.
TEST_F(SceneTest, MissingMediaLeaveTheirHandlesNull) {
    struct Case {
        const char* label;
        bool bird, ammo, sky;
    } cases[] = {
        {"no Bird.X", false, true, true},
        {"no Ammo.X", true, false, true},
        {"no Skies.dds", true, true, false},
        {"nothing", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scene_->meshFiles.clear();
        if (c.bird) scene_->meshFiles[L"Bird.X"] = {{fake::SampleMaterial(0.1f)}, 1};
        if (c.ammo) scene_->meshFiles[L"Ammo.X"] = {{fake::SampleMaterial(0.7f)}, 1};
        scene_->textureLoads = c.sky;
        game_ = std::make_unique<Game>();
        scene_->ClearLines();

        game_->LoadScene(device_);
        ExpectJournal(ExpectedLoad());
        EXPECT_EQ(c.bird, game_->birdMesh != nullptr);
        EXPECT_EQ(c.bird ? 1u : 0u, game_->birdMaterials.size());
        EXPECT_EQ(c.ammo, game_->ammoMesh != nullptr);
        EXPECT_EQ(c.ammo ? 1u : 0u, game_->ammoMaterials.size());
        EXPECT_EQ(c.sky, game_->groundTexture != nullptr);
        EXPECT_NE(nullptr, game_->groundMesh);
    }
}

TEST_F(SceneTest, GroundFontAndSpriteThatCannotBeCreatedStayNull) {
    scene_->groundCreates = false;
    scene_->fontCreates = false;
    scene_->spriteCreates = false;
    game_->LoadScene(device_);
    ExpectJournal(ExpectedLoad());
    EXPECT_EQ(nullptr, game_->groundMesh);
    EXPECT_EQ(nullptr, game_->font);
    EXPECT_EQ(nullptr, game_->sprite);
}

TEST_F(SceneTest, ReleaseWithNothingLoadedReleasesNothing) {
    game_->ReleaseScene();
    game_.reset();
    EXPECT_TRUE(scene_->Lines().empty());
}

TEST_F(SceneTest, ReleasesInOrderAndOnlyOnce) {
    game_->LoadScene(device_);
    IDirect3DTexture9* sky = game_->groundTexture;
    sky->AddRef();
    scene_->ClearLines();

    game_->ReleaseScene();
    ExpectJournal(
        {"Release ground", "Release Bird.X", "Release Ammo.X", "Release font", "Release sprite"});
    EXPECT_EQ(0u, sky->Release()) << "the sky texture was released too";
    EXPECT_EQ(nullptr, game_->groundMesh);
    EXPECT_EQ(nullptr, game_->birdMesh);
    EXPECT_EQ(nullptr, game_->ammoMesh);
    EXPECT_EQ(nullptr, game_->groundTexture);
    EXPECT_EQ(nullptr, game_->font);
    EXPECT_EQ(nullptr, game_->sprite);
    EXPECT_EQ(3u, game_->birdMaterials.size()) << "the material lists are not touched";

    scene_->ClearLines();
    game_->ReleaseScene();
    game_.reset();
    EXPECT_TRUE(scene_->Lines().empty()) << "a second release finds nothing";
}

TEST_F(SceneTest, WithAllMediaMissingReleasesGroundFontAndSprite) {
    scene_->meshFiles.clear();
    scene_->textureLoads = false;
    game_->LoadScene(device_);
    scene_->ClearLines();
    game_.reset();  // the destructor releases the scene
    ExpectJournal({"Release ground", "Release font", "Release sprite"});
}

}  // namespace
