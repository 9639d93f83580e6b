// RenderFrame by what reaches the device: the view, the clear, the scene bracket, and each
// state's draws in picture order with the state in force at each draw.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/d3d9/recording_device.h"
#include "platform/win32/host.h"
#include "render/camera.h"
#include "render/render_frame.h"
#include "tests/render/fake_d3dx.h"
#include "tests/render/frame_record.h"
#include "tests/render/state_changes.h"

namespace {

using Draws = std::vector<fake::Draw>;

// Scaling, then translation, written out: the mesh scaled about its origin, then moved.
D3DMATRIX World(float sx, float sy, float sz, float x, float y, float z) {
    D3DMATRIX m = {};
    m._11 = sx;
    m._22 = sy;
    m._33 = sz;
    m._41 = x;
    m._42 = y;
    m._43 = z;
    m._44 = 1;
    return m;
}

const RECT kTimeRect = {10, 10, 200, 40};
const RECT kCentredRect = {0, 350, 800, 600};
const char* const kTitle = "Veerbird!\n[시작하려면 엔터키를 누르세요]";

Draws Join(std::initializer_list<Draws> parts) {
    Draws out;
    for (const Draws& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        liveBefore_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
        scene_ = std::make_unique<fake::Scene>(device_);
        scene_->meshFiles[L"Bird.X"] = {
            {fake::SampleMaterial(0.1f), fake::SampleMaterial(0.2f), fake::SampleMaterial(0.3f)},
            3};
        scene_->meshFiles[L"Ammo.X"] = {{fake::SampleMaterial(0.7f)}, 1};
        win32host::SetFixedTime(1000);
        LoadGame();
    }

    void TearDown() override {
        game_.reset();
        scene_.reset();
        EXPECT_EQ(0u, device_->Release()) << "something still holds the device";
        win32host::SetClockSource(nullptr, nullptr);
        EXPECT_EQ(liveBefore_, platform::LiveObjectCount()) << "objects left alive";
    }

    // A fresh game as the device-created callback makes it, with the bird and two records moved.
    void LoadGame() {
        game_.reset();
        game_ = std::make_unique<Game>();
        game_->LoadScene(device_);
        game_->Reset(800, 800, 1);
        game_->bird.position.x = 123.25f;
        game_->bird.position.y = 456.5f;
        game_->ammo[3].position.x = 12.5f;
        game_->ammo[3].position.y = 700;
        game_->ammo[511].position.x = -3;
        game_->ammo[511].position.y = 801.75f;
        camera_ = std::make_unique<Camera>();
        camera_->Pitch(1.5f);
        afterLoad_ = state_changes::Take(*device_);
    }

    frame_record::Frame Frame() {
        return frame_record::Record(*scene_, [&] { RenderFrame(device_, *game_, *camera_); });
    }

    // The view the frame must set: the camera 150 above the bird and 5 behind it.
    D3DMATRIX View() const {
        Camera copy = *camera_;
        copy.SetPosition(D3DXVECTOR3(game_->bird.position.x, 150, game_->bird.position.y - 5.0f));
        D3DXMATRIX view;
        copy.GetViewMatrix(&view);
        return view;
    }

    fake::Draw Mesh(const char* mesh, DWORD subset, const D3DMATRIX& world,
                    const D3DMATERIAL9& material, IDirect3DBaseTexture9* texture) const {
        fake::Draw d;
        d.mesh = mesh;
        d.subset = subset;
        d.state.world = world;
        d.state.view = View();
        device_->GetTransform(D3DTS_PROJECTION, &d.state.projection);
        d.state.material = material;
        d.state.texture = texture;
        d.state.fillMode = D3DFILL_SOLID;
        d.state.cullMode = D3DCULL_CCW;
        d.state.lighting = TRUE;
        d.inScene = true;
        return d;
    }

    IDirect3DBaseTexture9* Sky() const { return game_->groundTexture; }

    Draws Ground(IDirect3DBaseTexture9* texture) const {
        return {Mesh("ground", 0, World(400, 1, 400, 400, 0, 400), game_->groundMaterial, texture)};
    }
    Draws Ground() const { return Ground(Sky()); }

    // Every record, parked ones included, with whatever stage 0 holds after the ground.
    Draws Ammo(IDirect3DBaseTexture9* texture) const {
        Draws out;
        for (const auto& record : game_->ammo) {
            out.push_back(Mesh("Ammo.X", 0, World(2, 2, 2, record.position.x, 0, record.position.y),
                               game_->ammoMaterials[0], texture));
        }
        return out;
    }
    Draws Ammo() const { return Ammo(Sky()); }

    Draws Bird(DWORD subsets) const {
        Draws out;
        const D3DMATRIX world =
            World(2, 2, 2, game_->bird.position.x + 7.0f, 0, game_->bird.position.y + 7.0f);
        for (DWORD i = 0; i < subsets; ++i) {
            out.push_back(Mesh("Bird.X", i, world, game_->birdMaterials[i], nullptr));
        }
        return out;
    }

    Draws Text(const std::string& text, const RECT& rect, DWORD format) const {
        fake::Draw d;
        d.isText = true;
        d.text = text;
        d.rect = rect;
        d.format = format;
        d.color = 0xFFFFFFFF;
        d.sprite = game_->sprite;
        d.spriteFlags = D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE;
        d.inScene = true;
        return {d};
    }
    Draws TimeText(const char* seconds) const {
        return Text(std::string("기록 ") + seconds, kTimeRect, DT_NOCLIP);
    }
    Draws TitleText() const { return Text(kTitle, kCentredRect, DT_NOCLIP | DT_CENTER); }
    Draws ResultText(const char* time) const {
        return Text(std::string("격추당했습니다!\n당신의 기록 : ") + time + "\n[엔터키를 누르세요]",
                    kCentredRect, DT_NOCLIP | DT_CENTER);
    }

    // The frame: one black clear of colour and depth before anything is drawn, the draws in
    // order, the scene closed, the view left for the next frame, and no fixed state disturbed.
    void ExpectFrame(const Draws& expected, const frame_record::Frame& frame,
                     bool sceneBegins = true) {
        ASSERT_EQ(1u, frame.clears.size()) << "clears";
        const frame_record::Clear& c = frame.clears[0];
        EXPECT_EQ(0u, c.rects);
        EXPECT_EQ(static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), c.flags);
        EXPECT_EQ(0x00000000u, c.color);
        EXPECT_EQ(1.0f, c.z);
        EXPECT_EQ(0u, c.stencil);
        EXPECT_EQ(0u, c.drawsBefore) << "the clear would wipe what was drawn before it";
        EXPECT_EQ(1, frame.beginSceneCalls);
        EXPECT_EQ(sceneBegins ? 1 : 0, frame.endSceneCalls);
        EXPECT_FALSE(device_->InScene()) << "the scene is left open";

        EXPECT_EQ(expected.size(), frame.draws.size()) << "draws";
        for (std::size_t i = 0; i < std::min(expected.size(), frame.draws.size()); ++i) {
            const std::string diff = frame_record::Difference(expected[i], frame.draws[i]);
            if (!diff.empty()) {
                ADD_FAILURE() << "draw " << i << ", " << frame_record::Describe(expected[i])
                              << ":\n"
                              << diff;
                break;
            }
        }
        if (frame.draws.size() > expected.size()) {
            ADD_FAILURE() << "first extra draw: "
                          << frame_record::Describe(frame.draws[expected.size()]);
        }

        D3DMATRIX view;
        device_->GetTransform(D3DTS_VIEW, &view);
        const D3DMATRIX expectedView = View();
        EXPECT_EQ(0, std::memcmp(&expectedView, &view, sizeof(view))) << "view after the frame";

        const std::set<std::string> mayChange = {"world", "view", "material", "texture 0",
                                                 "render state " + std::to_string(D3DRS_FILLMODE)};
        for (const std::string& changed :
             state_changes::Between(afterLoad_, state_changes::Take(*device_))) {
            EXPECT_EQ(1u, mayChange.count(changed)) << changed << " changed by a frame";
        }
    }

    long liveBefore_ = 0;
    platform::RecordingDevice* device_ = nullptr;
    std::unique_ptr<fake::Scene> scene_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<Camera> camera_;
    state_changes::Snapshot afterLoad_;
};

// Reports a mismatch at the line that checks the frame.
#define EXPECT_FRAME(...)                   \
    do {                                    \
        SCOPED_TRACE("frame checked here"); \
        ExpectFrame(__VA_ARGS__);           \
    } while (0)

TEST_F(FrameTest, EachStateDrawsItsList) {
    game_->startTime = 1000;
    game_->shotDownTime = 13005.7f;
    for (int state = -1; state <= 5; ++state) {
        SCOPED_TRACE("state " + std::to_string(state));
        game_->state = state;
        Draws draws;
        switch (state) {
            case 0:
                draws = Join({Ground(), TitleText()});
                break;
            case 1:
            case 2:
                draws = Join({Ground(), Ammo(), Bird(3), TimeText("0")});
                break;
            case 3:
            case 4:
                draws = Join({Ground(), ResultText("  12.  5")});
                break;
            default:
                break;  // a cleared frame, begun and ended, with nothing drawn
        }
        EXPECT_FRAME(draws, Frame());
    }
}

// The bird leaves stage 0 empty; the next frame's ground binds the sky again, for itself and for
// the ammo drawn after it.
TEST_F(FrameTest, EveryFrameBindsTheSkyForTheGroundAndTheAmmo) {
    ASSERT_NE(nullptr, Sky());
    game_->state = 2;
    Frame();
    EXPECT_FRAME(Join({Ground(), Ammo(), Bird(3), TimeText("0")}), Frame());
}

TEST_F(FrameTest, FailedBeginSceneDrawsNothingAndSkipsEndScene) {
    for (int state : {0, 2, 3}) {
        SCOPED_TRACE("state " + std::to_string(state));
        game_->state = state;
        device_->FailBeginScene(D3DERR_INVALIDCALL);
        EXPECT_FRAME({}, Frame(), false);
        device_->FailBeginScene(D3D_OK);
    }
}

TEST_F(FrameTest, TheViewFollowsTheBirdWithoutTurning) {
    game_->state = 0;
    Frame();
    game_->bird.position.x = 600;
    game_->bird.position.y = 20;
    EXPECT_FRAME(Join({Ground(), TitleText()}), Frame());
    EXPECT_NEAR(0.0707372f, camera_->up.y, 1e-7f) << "the axes stay";
}

// A missing mesh is left out; without the sky the ground and the ammo are drawn untextured.
TEST_F(FrameTest, MissingMediaAreLeftOut) {
    struct Case {
        const char* label;
        bool bird, ammo, sky, texts;
    } cases[] = {
        {"no Bird.X", false, true, true, true},
        {"no Ammo.X", true, false, true, true},
        {"no Skies.dds", true, true, false, true},
        {"nothing but the ground", false, false, false, false},
    };
    const auto files = scene_->meshFiles;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scene_->meshFiles.clear();
        if (c.bird) scene_->meshFiles[L"Bird.X"] = files.at(L"Bird.X");
        if (c.ammo) scene_->meshFiles[L"Ammo.X"] = files.at(L"Ammo.X");
        scene_->textureLoads = c.sky;
        scene_->fontCreates = c.texts;
        scene_->spriteCreates = c.texts;
        LoadGame();
        ASSERT_EQ(c.sky, Sky() != nullptr);
        game_->state = 2;
        EXPECT_FRAME(
            Join({Ground(c.sky ? Sky() : nullptr), c.ammo ? Ammo(c.sky ? Sky() : nullptr) : Draws{},
                  c.bird ? Bird(3) : Draws{}, c.texts ? TimeText("0") : Draws{}}),
            Frame());
    }
}

TEST_F(FrameTest, TextsNeedBothFontAndSprite) {
    for (bool font : {false, true}) {
        scene_->fontCreates = font;
        scene_->spriteCreates = !font;
        LoadGame();
        for (int state : {0, 2, 3}) {
            SCOPED_TRACE("font " + std::to_string(font) + " state " + std::to_string(state));
            game_->state = state;
            const Draws meshes = state == 2 ? Join({Ground(), Ammo(), Bird(3)}) : Ground();
            EXPECT_FRAME(meshes, Frame());
        }
    }
}

TEST_F(FrameTest, AmmoWithoutMaterialsIsNotDrawn) {
    game_->ammoMaterials.clear();
    game_->state = 2;
    EXPECT_FRAME(Join({Ground(), Bird(3), TimeText("0")}), Frame());
}

TEST_F(FrameTest, BirdSubsetsWithoutAMaterialAreNotDrawn) {
    scene_->meshFiles[L"Bird.X"] = {{fake::SampleMaterial(0.1f), fake::SampleMaterial(0.2f)}, 3};
    LoadGame();
    game_->state = 2;
    EXPECT_FRAME(Join({Ground(), Ammo(), Bird(2), TimeText("0")}), Frame());
}

TEST_F(FrameTest, TitleText) {
    game_->state = 0;
    EXPECT_EQ(std::vector<std::string>{kTitle}, Frame().Texts());
}

// The running time counts whole seconds from startTime, unpadded, read from the clock each frame.
TEST_F(FrameTest, RunningTimeText) {
    struct Case {
        DWORD now;
        const char* text;
    } cases[] = {
        {1000, "기록 0"},         {1999, "기록 0"}, {2000, "기록 1"},
        {12345678, "기록 12344"}, {0, "기록 -1"},  // a clock behind the start
    };
    game_->state = 2;
    ASSERT_EQ(1000.0f, game_->startTime);
    for (const Case& c : cases) {
        win32host::SetFixedTime(c.now);
        EXPECT_EQ(std::vector<std::string>{c.text}, Frame().Texts()) << "at " << c.now;
    }
}

TEST_F(FrameTest, ResultText) {
    struct Case {
        float startTime, shotDownTime;
        const char* time;
    } cases[] = {
        {1000, 13005.7f, "  12.  5"}, {0, 999, "   0.999"},   {0, 123456.875f, " 123.456"},
        {0, 12345999, "12345.999"},   {500, 500, "   0.  0"}, {4000, 1000, "  -3.  0"},
    };
    for (int state : {3, 4}) {
        game_->state = state;
        for (const Case& c : cases) {
            game_->startTime = c.startTime;
            game_->shotDownTime = c.shotDownTime;
            EXPECT_EQ(std::vector<std::string>{std::string("격추당했습니다!\n당신의 기록 : ") +
                                               c.time + "\n[엔터키를 누르세요]"},
                      Frame().Texts())
                << c.shotDownTime << " - " << c.startTime;
        }
    }
}

// The most extreme clock readings and float differences: beyond the int range the milliseconds
// convert as x86 does, to INT_MIN, and the texts still fit their buffers.
TEST_F(FrameTest, ExtremeTimesStayInRange) {
    const std::vector<std::string> running = {"기록 -2147483"};
    const std::vector<std::string> result = {
        "격추당했습니다!\n당신의 기록 : -2147483.-2147483648\n[엔터키를 누르세요]"};
    game_->state = 2;
    game_->startTime = 0;
    win32host::SetFixedTime(0xFFFFFFFFu);
    EXPECT_EQ(running, Frame().Texts());

    game_->startTime = 4294967296.0f;
    win32host::SetFixedTime(0);
    EXPECT_EQ(running, Frame().Texts());

    game_->state = 3;
    game_->startTime = -FLT_MAX;
    game_->shotDownTime = FLT_MAX;
    EXPECT_EQ(result, Frame().Texts());
    game_->startTime = FLT_MAX;
    game_->shotDownTime = -FLT_MAX;
    EXPECT_EQ(result, Frame().Texts());
}

}  // namespace
