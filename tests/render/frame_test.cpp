// RenderFrame: the view, the clear, the scene bracket and each state's draws, call by call.
#include <cfloat>
#include <memory>

#include <gtest/gtest.h>

#include "app/globals.h"
#include "game/game.h"
#include "platform/d3d9/recording_device.h"
#include "platform/win32/host.h"
#include "render/camera.h"
#include "render/render_frame.h"
#include "tests/render/device_lines.h"
#include "tests/render/fake_d3dx.h"

namespace {

using Lines = std::vector<std::string>;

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
        GameInstance = nullptr;
        CameraInstance = nullptr;
        game_.reset();
        scene_.reset();
        device_->Release();
        win32host::SetClockSource(nullptr, nullptr);
        EXPECT_EQ(liveBefore_, platform::LiveObjectCount()) << "objects left alive";
    }

    // A fresh game as the device-created callback makes it, with the bird and two records moved.
    void LoadGame() {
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
        GameInstance = game_.get();
        CameraInstance = camera_.get();
    }

    Lines Frame() {
        scene_->ClearLines();
        scene_->texts.clear();
        RenderFrame(device_, 0.0, 0.0f, nullptr);
        return scene_->Lines();
    }

    // What the frame must start with: the view over the bird and the clear.
    Lines Opening() {
        Camera copy = *camera_;
        copy.SetPosition(D3DXVECTOR3(game_->bird.position.x, 150, game_->bird.position.y - 5.0f));
        D3DXMATRIX view;
        copy.GetViewMatrix(&view);
        return {lines::Transform(D3DTS_VIEW, view), "Clear 0 null 0x3 0x00000000 1 0",
                "BeginScene"};
    }

    Lines Ground() {
        return {lines::World(400, 1, 400, 400, 0, 400), lines::Material(game_->groundMaterial),
                lines::Texture(game_->groundTexture), lines::kSolidFill, "ground DrawSubset 0"};
    }

    Lines Ammo() {
        Lines out;
        for (const auto& record : game_->ammo) {
            out.push_back(lines::World(2, 2, 2, record.position.x, 0, record.position.y));
            out.push_back(lines::kSolidFill);
            out.push_back(lines::Material(game_->ammoMaterials[0]));
            out.push_back("Ammo.X DrawSubset 0");
        }
        return out;
    }

    Lines Bird(std::size_t subsets) {
        Lines out = {
            lines::World(2, 2, 2, game_->bird.position.x + 7.0f, 0, game_->bird.position.y + 7.0f),
            lines::kSolidFill, "SetTexture 0 null", "Bird.X GetAttributeTable null"};
        for (std::size_t i = 0; i < subsets; ++i) {
            out.push_back(lines::Material(game_->birdMaterials[i]));
            out.push_back("Bird.X DrawSubset " + std::to_string(i));
        }
        return out;
    }

    static Lines Text(const char* rectAndFormat) {
        return {"Sprite Begin 0x30",
                std::string("Font DrawTextW sprite=ptr count=-1 ") + rectAndFormat + " 0xffffffff",
                "Sprite End"};
    }

    static Lines Join(std::initializer_list<Lines> parts) {
        Lines out;
        for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    }

    static void ExpectLines(const Lines& expected, const Lines& actual) {
        const std::size_t n = std::max(expected.size(), actual.size());
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(i < expected.size() ? expected[i] : "(nothing)",
                      i < actual.size() ? actual[i] : "(nothing)")
                << "frame line " << i;
            if (i < expected.size() && i < actual.size() && expected[i] != actual[i]) break;
        }
    }

    long liveBefore_ = 0;
    platform::RecordingDevice* device_ = nullptr;
    std::unique_ptr<fake::Scene> scene_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<Camera> camera_;
};

const char* const kTimeRect = "rect=(10 10 200 40) 0x100";
const char* const kCentredRect = "rect=(0 350 800 600) 0x101";

TEST_F(FrameTest, EachStateDrawsItsList) {
    for (int state = -1; state <= 5; ++state) {
        SCOPED_TRACE("state " + std::to_string(state));
        game_->state = state;
        Lines draws;
        switch (state) {
            case 0:
                draws = Join({Ground(), Text(kCentredRect)});
                break;
            case 1:
            case 2:
                draws = Join({Ground(), Ammo(), Bird(3), Text(kTimeRect)});
                break;
            case 3:
            case 4:
                draws = Join({Ground(), Text(kCentredRect)});
                break;
            default:
                break;  // a cleared frame, begun and ended, with nothing drawn
        }
        ExpectLines(Join({Opening(), draws, {"EndScene"}}), Frame());
    }
}

TEST_F(FrameTest, FailedBeginSceneDrawsNothingAndSkipsEndScene) {
    for (int state : {0, 2, 3}) {
        game_->state = state;
        device_->FailBeginScene(D3DERR_INVALIDCALL);
        ExpectLines(Opening(), Frame());
        device_->FailBeginScene(D3D_OK);
    }
}

TEST_F(FrameTest, TheViewFollowsTheBirdWithoutTurning) {
    game_->state = 0;
    Frame();
    game_->bird.position.x = 600;
    game_->bird.position.y = 20;
    const Lines frame = Frame();
    ExpectLines(Opening(), Lines(frame.begin(), frame.begin() + 3));
    EXPECT_NEAR(0.0707372f, camera_->up.y, 1e-7f) << "the axes stay";
}

TEST_F(FrameTest, MissingMediaAreLeftOut) {
    scene_->meshFiles.clear();
    scene_->textureLoads = false;
    scene_->fontCreates = false;
    scene_->spriteCreates = false;
    LoadGame();
    game_->state = 2;
    // Only the ground is left, untextured; the ammo would keep stage 0 empty too.
    ExpectLines(Join({Opening(), Ground(), {"EndScene"}}), Frame());
    EXPECT_EQ("SetTexture 0 null", Ground()[2]);
}

TEST_F(FrameTest, TextsNeedBothFontAndSprite) {
    for (bool font : {false, true}) {
        scene_->fontCreates = font;
        scene_->spriteCreates = !font;
        LoadGame();
        for (int state : {0, 2, 3}) {
            game_->state = state;
            Frame();
            EXPECT_TRUE(scene_->texts.empty()) << "font " << font << " state " << state;
        }
    }
}

TEST_F(FrameTest, AmmoWithoutMaterialsIsNotDrawn) {
    game_->ammoMaterials.clear();
    game_->state = 2;
    ExpectLines(Join({Opening(), Ground(), Bird(3), Text(kTimeRect), {"EndScene"}}), Frame());
}

TEST_F(FrameTest, BirdSubsetsWithoutAMaterialAreNotDrawn) {
    scene_->meshFiles[L"Bird.X"] = {{fake::SampleMaterial(0.1f), fake::SampleMaterial(0.2f)}, 3};
    LoadGame();
    game_->state = 2;
    ExpectLines(Join({Opening(), Ground(), Ammo(), Bird(2), Text(kTimeRect), {"EndScene"}}),
                Frame());
}

TEST_F(FrameTest, TitleText) {
    game_->state = 0;
    Frame();
    ASSERT_EQ(1u, scene_->texts.size());
    EXPECT_EQ("Veerbird!\n[시작하려면 엔터키를 누르세요]", scene_->texts[0]);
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
        Frame();
        ASSERT_EQ(1u, scene_->texts.size());
        EXPECT_EQ(c.text, scene_->texts[0]) << "at " << c.now;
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
            Frame();
            ASSERT_EQ(1u, scene_->texts.size());
            EXPECT_EQ(
                std::string("격추당했습니다!\n당신의 기록 : ") + c.time + "\n[엔터키를 누르세요]",
                scene_->texts[0])
                << c.shotDownTime << " - " << c.startTime;
        }
    }
}

// The most extreme clock readings and float differences: beyond the int range the milliseconds
// convert as x86 does, to INT_MIN, and the texts still fit their buffers.
TEST_F(FrameTest, ExtremeTimesStayInRange) {
    game_->state = 2;
    game_->startTime = 0;
    win32host::SetFixedTime(0xFFFFFFFFu);
    Frame();
    EXPECT_EQ("기록 -2147483", scene_->texts.at(0));

    game_->startTime = 4294967296.0f;
    win32host::SetFixedTime(0);
    Frame();
    EXPECT_EQ("기록 -2147483", scene_->texts.at(0));

    game_->state = 3;
    game_->startTime = -FLT_MAX;
    game_->shotDownTime = FLT_MAX;
    Frame();
    EXPECT_EQ("격추당했습니다!\n당신의 기록 : -2147483.-2147483648\n[엔터키를 누르세요]",
              scene_->texts.at(0));
    game_->startTime = FLT_MAX;
    game_->shotDownTime = -FLT_MAX;
    Frame();
    EXPECT_EQ("격추당했습니다!\n당신의 기록 : -2147483.-2147483648\n[엔터키를 누르세요]",
              scene_->texts.at(0));
}

}  // namespace
