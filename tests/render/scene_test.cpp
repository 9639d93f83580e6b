// LoadScene and ReleaseScene by their outcome: the device state the frames rely on, the resources
// the Game holds and what they were made with, and that nothing outlives the scene.
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/d3d9/recording_device.h"
#include "tests/render/fake_d3dx.h"
#include "tests/render/state_changes.h"

namespace {

bool SameMaterial(const D3DMATERIAL9& a, const D3DMATERIAL9& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

template <typename Resource>
IDirect3DDevice9* DeviceOf(Resource* resource) {
    IDirect3DDevice9* device = nullptr;
    if (resource && SUCCEEDED(resource->GetDevice(&device)) && device) device->Release();
    return device;
}

const fake::FakeMesh* Fake(ID3DXMesh* mesh) {
    return static_cast<const fake::FakeMesh*>(mesh);
}

D3DLIGHT9 ExpectedLight() {
    D3DLIGHT9 light;
    std::memset(&light, 0, sizeof(light));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Specular = {0.6f, 0.6f, 0.6f, 0.6f};
    light.Ambient = {0.4f, 0.4f, 0.4f, 0.4f};
    light.Direction = {1, 0, 0};
    return light;
}

D3DXMATRIX ExpectedProjection() {
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 1.57f, 1.3333334f, 1, 10000);
    return projection;
}

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        liveBefore_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
        device_->SetCallLog(nullptr);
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
        EXPECT_EQ(0u, device_->Release()) << "something still holds the device";
        EXPECT_EQ(liveBefore_, platform::LiveObjectCount()) << "objects left alive";
    }

    // Objects alive besides the device.
    long Alive() const { return platform::LiveObjectCount() - liveBefore_ - 1; }

    // The state every frame relies on, read back through the device.
    void ExpectFixedState() {
        const struct {
            const char* label;
            D3DSAMPLERSTATETYPE type;
            DWORD value;
        } samplers[] = {
            {"magnification filter", D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
            {"minification filter", D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
            {"mip filter", D3DSAMP_MIPFILTER, D3DTEXF_POINT},
        };
        for (const auto& s : samplers) {
            DWORD value = 0xDEAD;
            device_->GetSamplerState(0, s.type, &value);
            EXPECT_EQ(s.value, value) << "sampler 0 " << s.label;
        }
        const struct {
            const char* label;
            D3DRENDERSTATETYPE state;
            DWORD value;
        } renderStates[] = {
            {"cull mode", D3DRS_CULLMODE, D3DCULL_CCW},
            {"normalise normals", D3DRS_NORMALIZENORMALS, TRUE},
            {"specular", D3DRS_SPECULARENABLE, TRUE},
        };
        for (const auto& r : renderStates) {
            DWORD value = 0xDEAD;
            device_->GetRenderState(r.state, &value);
            EXPECT_EQ(r.value, value) << r.label;
        }

        D3DLIGHT9 light;
        ASSERT_EQ(D3D_OK, device_->GetLight(0, &light)) << "light 0 was never set";
        const D3DLIGHT9 expected = ExpectedLight();
        EXPECT_EQ(0, std::memcmp(&expected, &light, sizeof(light))) << "light 0";
        BOOL enabled = FALSE;
        device_->GetLightEnable(0, &enabled);
        EXPECT_EQ(TRUE, enabled) << "light 0 enabled";
        for (DWORD i = 1; i < device_->Lights().size(); ++i) {
            EXPECT_FALSE(device_->Lights()[i].enabled) << "light " << i;
        }

        D3DMATRIX projection;
        device_->GetTransform(D3DTS_PROJECTION, &projection);
        const D3DXMATRIX expectedProjection = ExpectedProjection();
        EXPECT_EQ(0, std::memcmp(&expectedProjection, &projection, sizeof(projection)))
            << "projection";

        IDirect3DBaseTexture9* bound = nullptr;
        device_->GetTexture(0, &bound);
        if (bound) bound->Release();
        EXPECT_EQ(static_cast<IDirect3DBaseTexture9*>(game_->groundTexture), bound)
            << "stage 0 holds the sky, or nothing without it";
    }

    long liveBefore_ = 0;
    platform::RecordingDevice* device_ = nullptr;
    std::unique_ptr<fake::Scene> scene_;
    std::unique_ptr<Game> game_;
};

TEST_F(SceneTest, HoldsOneReferenceToEachResourceMadeAsTheFramesNeedIt) {
    game_->LoadScene(device_);

    // Two meshes from their files, managed, optimised with the adjacency they came with.
    const struct {
        const char* label;
        ID3DXMesh* mesh;
        const char* file;
    } loaded[] = {{"birdMesh", game_->birdMesh, "Bird.X"}, {"ammoMesh", game_->ammoMesh, "Ammo.X"}};
    for (const auto& m : loaded) {
        SCOPED_TRACE(m.label);
        ASSERT_NE(nullptr, m.mesh);
        EXPECT_EQ(m.file, Fake(m.mesh)->File());
        EXPECT_EQ(D3DXMESH_MANAGED, m.mesh->GetOptions());
        EXPECT_EQ(device_, DeviceOf(m.mesh)) << "made on another device";
        const fake::Optimization& o = Fake(m.mesh)->Optimized();
        EXPECT_TRUE(o.done);
        EXPECT_EQ(D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE, o.flags);
        EXPECT_TRUE(o.loaderAdjacency);
        EXPECT_FALSE(o.outputs);
    }

    // The ground quad: 32-bit indices in the default pool, position and one texture coordinate.
    ASSERT_NE(nullptr, game_->groundMesh);
    EXPECT_EQ(scene_->ground, game_->groundMesh);
    EXPECT_EQ(2u, game_->groundMesh->GetNumFaces());
    EXPECT_EQ(4u, game_->groundMesh->GetNumVertices());
    EXPECT_EQ(D3DXMESH_32BIT, game_->groundMesh->GetOptions());
    EXPECT_EQ(static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_TEX1), game_->groundMesh->GetFVF());
    EXPECT_EQ(device_, DeviceOf(game_->groundMesh)) << "made on another device";

    ASSERT_EQ(1u, scene_->texturesMade.count("Skies.dds"));
    EXPECT_EQ(scene_->texturesMade["Skies.dds"], game_->groundTexture);
    EXPECT_EQ(device_, DeviceOf(game_->groundTexture)) << "made on another device";

    ASSERT_NE(nullptr, game_->font);
    const fake::FontRequest& font = static_cast<const fake::FakeFont*>(game_->font)->Request();
    EXPECT_EQ(24, font.height);
    EXPECT_EQ(10u, font.width);
    EXPECT_EQ(1u, font.weight) << "1, not FW_NORMAL";
    EXPECT_EQ(0u, font.mipLevels);
    EXPECT_EQ(FALSE, font.italic);
    EXPECT_EQ(static_cast<DWORD>(DEFAULT_CHARSET), font.charSet);
    EXPECT_EQ(static_cast<DWORD>(OUT_DEFAULT_PRECIS), font.outputPrecision);
    EXPECT_EQ(static_cast<DWORD>(DEFAULT_QUALITY), font.quality);
    EXPECT_EQ(static_cast<DWORD>(DEFAULT_PITCH | FF_DONTCARE), font.pitchAndFamily);
    EXPECT_EQ("Arial", font.faceName);
    EXPECT_EQ(device_, DeviceOf(game_->font)) << "made on another device";

    ASSERT_NE(nullptr, game_->sprite);
    EXPECT_EQ(device_, DeviceOf(game_->sprite)) << "made on another device";

    // The loaders' buffers are gone; each handle holds exactly one reference.
    EXPECT_EQ(6, Alive());
    IUnknown* held[] = {game_->birdMesh,      game_->ammoMesh, game_->groundMesh,
                        game_->groundTexture, game_->font,     game_->sprite};
    for (IUnknown* resource : held) {
        EXPECT_EQ(2u, resource->AddRef());
        resource->Release();
    }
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
    ASSERT_NE(nullptr, game_->ammoMesh);
    ASSERT_NE(nullptr, game_->birdMesh);
    EXPECT_TRUE(Fake(game_->ammoMesh)->Optimized().done);
    EXPECT_TRUE(Fake(game_->birdMesh)->Optimized().done);
    EXPECT_TRUE(game_->ammoMaterials.empty());
    EXPECT_TRUE(game_->birdMaterials.empty());
    EXPECT_EQ(6, Alive()) << "the empty material buffers are released too";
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
    EXPECT_EQ(D3DLOCK_DISCARD, scene_->ground->VertexLockFlags());
    EXPECT_EQ(D3DLOCK_DISCARD, scene_->ground->IndexLockFlags());
    EXPECT_FALSE(scene_->ground->Locked()) << "a locked buffer cannot be drawn";

    const D3DMATERIAL9& m = game_->groundMaterial;
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(white, &m.Diffuse, sizeof(white)));
    EXPECT_EQ(0, std::memcmp(white, &m.Ambient, sizeof(white)));
    EXPECT_EQ(0, std::memcmp(white, &m.Specular, sizeof(white)));
    EXPECT_EQ(0, std::memcmp(black, &m.Emissive, sizeof(black)));
    EXPECT_EQ(5.0f, m.Power);
}

TEST_F(SceneTest, SetsTheStateTheFramesRelyOn) {
    game_->LoadScene(device_);
    ExpectFixedState();
}

// The device may come with state of its own (another program's, a framework's); the scene's
// state must hold whatever was there before.
TEST_F(SceneTest, SetsTheStateTheFramesRelyOnOverAnyEarlierState) {
    IDirect3DTexture9* other = nullptr;
    ASSERT_EQ(D3D_OK, device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other,
                                             nullptr));
    device_->SetTexture(0, other);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_NONE);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    device_->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = {0.5f, 0, 0, 1};
    point.Range = 100;
    point.Attenuation0 = 1;
    device_->SetLight(0, &point);
    device_->LightEnable(0, FALSE);
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, 3, 3, 3);
    device_->SetTransform(D3DTS_PROJECTION, &scaling);

    for (bool sky : {true, false}) {
        SCOPED_TRACE(sky ? "with Skies.dds" : "without Skies.dds");
        scene_->textureLoads = sky;
        device_->SetTexture(0, other);
        game_ = std::make_unique<Game>();
        game_->LoadScene(device_);
        ExpectFixedState();
    }
    game_.reset();
    other->Release();
}

// Nothing but the fixed state is touched, so the draws can rely on the device's defaults. The cull
// mode is set to its default, so it shows no change here.
TEST_F(SceneTest, ChangesNoOtherDeviceState) {
    const state_changes::Snapshot before = state_changes::Take(*device_);
    game_->LoadScene(device_);
    const std::set<std::string> expected = {
        "sampler 0 state " + std::to_string(D3DSAMP_MAGFILTER),
        "sampler 0 state " + std::to_string(D3DSAMP_MINFILTER),
        "sampler 0 state " + std::to_string(D3DSAMP_MIPFILTER),
        "render state " + std::to_string(D3DRS_NORMALIZENORMALS),
        "render state " + std::to_string(D3DRS_SPECULARENABLE),
        "light 0",
        "projection",
        "texture 0",
    };
    EXPECT_EQ(expected, state_changes::Between(before, state_changes::Take(*device_)));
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

        game_->LoadScene(device_);
        EXPECT_EQ(c.bird, game_->birdMesh != nullptr);
        EXPECT_EQ(c.bird ? 1u : 0u, game_->birdMaterials.size());
        EXPECT_EQ(c.ammo, game_->ammoMesh != nullptr);
        EXPECT_EQ(c.ammo ? 1u : 0u, game_->ammoMaterials.size());
        if (c.ammo) {
            EXPECT_EQ(0.0f, game_->ammoMaterials[0].Power);
        }
        EXPECT_EQ(c.sky, game_->groundTexture != nullptr);
        EXPECT_NE(nullptr, game_->groundMesh);
        EXPECT_NE(nullptr, game_->font);
        EXPECT_NE(nullptr, game_->sprite);
        EXPECT_EQ(3 + c.bird + c.ammo + c.sky, Alive()) << "only what loaded is alive";
        ExpectFixedState();
    }
}

TEST_F(SceneTest, GroundFontAndSpriteThatCannotBeCreatedStayNull) {
    scene_->groundCreates = false;
    scene_->fontCreates = false;
    scene_->spriteCreates = false;
    game_->LoadScene(device_);
    EXPECT_EQ(nullptr, game_->groundMesh);
    EXPECT_EQ(nullptr, game_->font);
    EXPECT_EQ(nullptr, game_->sprite);
    EXPECT_NE(nullptr, game_->birdMesh);
    EXPECT_NE(nullptr, game_->ammoMesh);
    EXPECT_NE(nullptr, game_->groundTexture);
    EXPECT_EQ(3, Alive());
    ExpectFixedState();
}

TEST_F(SceneTest, ReleaseWithNothingLoadedReleasesNothing) {
    EXPECT_EQ(nullptr, game_->birdMesh);
    EXPECT_EQ(nullptr, game_->groundTexture);
    EXPECT_TRUE(game_->birdMaterials.empty());
    game_->ReleaseScene();
    EXPECT_EQ(0, Alive());
    game_.reset();
    EXPECT_EQ(0, Alive());
}

// Holds references of its own to every resource the Game holds. After the Game lets go, all but
// one of them must be left per resource; enough are held that a Game releasing too often is
// reported rather than crashing the test.
class HeldResources {
  public:
    static constexpr ULONG kHeld = 3;

    explicit HeldResources(const Game& game) {
        for (IUnknown* r :
             {static_cast<IUnknown*>(game.birdMesh), static_cast<IUnknown*>(game.ammoMesh),
              static_cast<IUnknown*>(game.groundMesh), static_cast<IUnknown*>(game.groundTexture),
              static_cast<IUnknown*>(game.font), static_cast<IUnknown*>(game.sprite)}) {
            if (!r) continue;
            for (ULONG i = 0; i < kHeld; ++i) r->AddRef();
            held_.push_back(r);
        }
    }
    std::size_t Count() const { return held_.size(); }
    // Drops this holder's references; expects each resource to die with the last of them.
    void ExpectReleasedOnceEach() {
        for (std::size_t i = 0; i < held_.size(); ++i) {
            ULONG left = held_[i]->Release();
            EXPECT_EQ(kHeld - 1, left) << "resource " << i << ": the Game must release it once";
            while (left > 0) left = held_[i]->Release();
        }
        held_.clear();
    }

  private:
    std::vector<IUnknown*> held_;
};

TEST_F(SceneTest, ReleasesEachResourceOnceEvenWhenCalledTwice) {
    game_->LoadScene(device_);
    HeldResources held(*game_);
    ASSERT_EQ(6u, held.Count());

    game_->ReleaseScene();
    EXPECT_EQ(nullptr, game_->groundMesh);
    EXPECT_EQ(nullptr, game_->birdMesh);
    EXPECT_EQ(nullptr, game_->ammoMesh);
    EXPECT_EQ(nullptr, game_->groundTexture);
    EXPECT_EQ(nullptr, game_->font);
    EXPECT_EQ(nullptr, game_->sprite);
    EXPECT_EQ(3u, game_->birdMaterials.size()) << "the material lists are not touched";
    game_->ReleaseScene();
    game_.reset();

    held.ExpectReleasedOnceEach();
    EXPECT_EQ(0, Alive());
}

TEST_F(SceneTest, WithAllMediaMissingReleasesGroundFontAndSprite) {
    scene_->meshFiles.clear();
    scene_->textureLoads = false;
    game_->LoadScene(device_);
    HeldResources held(*game_);
    ASSERT_EQ(3u, held.Count());
    game_.reset();  // the destructor releases the scene
    held.ExpectReleasedOnceEach();
    EXPECT_EQ(0, Alive());
}

}  // namespace
