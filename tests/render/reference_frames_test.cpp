// The game as the player sees it: the title, a play frame with a wave closing in, and the
// result screen, drawn in-process on the offscreen device from the media, a fixed clock and the
// key script beside the reference pictures, then compared with those pictures per pixel.
//
// VEERBIRD_UPDATE_REFERENCES=1 rewrites the pictures instead of comparing; do it only after a
// deliberate change to what the game draws, and look at the new pictures before committing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "game/field.h"
#include "game/game.h"
#include "platform/d3d9/unknown.h"
#include "platform/gl/capture.h"
#include "platform/gl/offscreen.h"
#include "platform/io/key_script.h"
#include "platform/png/png_file.h"
#include "platform/win32/host.h"
#include "render/camera.h"
#include "render/render_frame.h"
#include "tests/render/frame_compare.h"

namespace {

const std::string kSourceDir = VEERBIRD_SOURCE_DIR;
const std::string kReferenceDir = kSourceDir + "/tests/render/reference";

// The framework's clock with -constantframetime:0.016.
constexpr DWORD kFrameMs = 16;

// What reference/script.txt plays, so the pictures are only right while the rules still give
// this: a start at 112 ms and a hit at 10480 ms, a final time of 10.368 s ("  10.368").
constexpr float kStartTime = 112.0f;
constexpr float kShotDownTime = 10480.0f;

struct Capture {
    long frame;  // counted in frame-move calls from 0
    const char* name;
    GameState state;
};
const Capture kCaptures[] = {
    {3, "title", Title},
    {640, "play", Playing},
    {700, "result", ShotDown},
};

struct HeldKeys {
    platform::io::KeySet keys;
};

bool HeldThisFrame(int virtualKey, void* context) {
    return static_cast<const HeldKeys*>(context)->keys.Holds(virtualKey);
}

class ReferenceFramesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        liveBefore_ = platform::LiveObjectCount();
        std::string error;
        ASSERT_TRUE(platform::io::LoadKeyScript(kReferenceDir + "/script.txt", script_, error))
            << error;
        win32host::SetKeySource(&HeldThisFrame, &held_);
        // The framework's run starts from a generator nobody has seeded or drawn from.
        win32host::ResetRand();
        device_ = platform::gl::CreateOffscreenDevice(800, 600);
        ASSERT_NE(device_, nullptr) << "no offscreen OpenGL 3.3 device";
    }

    void TearDown() override {
        // What DeviceDestroyed does.
        game_.reset();
        camera_.reset();
        if (device_ != nullptr) {
            EXPECT_EQ(device_->Release(), 0u) << "device still referenced";
        }
        win32host::SetKeySource(nullptr, nullptr);
        win32host::SetClockSource(nullptr, nullptr);
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "platform objects left alive";
    }

    // DeviceCreated's steps, with the clock at 0 and the media folder as working directory (the
    // game opens its files by bare name).
    void CreateGame() {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir((kSourceDir + "/media").c_str()), 0) << kSourceDir << "/media";
        win32host::SetFixedTime(0);
        game_ = std::make_unique<Game>();
        camera_ = std::make_unique<Camera>();
        game_->LoadScene(device_);
        game_->Reset(FieldWidth, FieldHeight, 1.0f);
        camera_->Pitch(1.5f);
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_NE(game_->birdMesh, nullptr) << "media/Bird.X did not load";
        ASSERT_NE(game_->ammoMesh, nullptr) << "media/Ammo.X did not load";
        ASSERT_NE(game_->groundTexture, nullptr) << "media/Skies.dds did not load";
    }

    // One pass of the framework's main loop: frame move, then render and present.
    void RunFrame(long frame) {
        win32host::SetFixedTime(static_cast<DWORD>(frame + 1) * kFrameMs);
        held_.keys = script_.KeysAt(static_cast<std::uint64_t>(frame));
        game_->Update();
        game_->Steer();
        RenderFrame(device_, *game_, *camera_);
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }

    IDirect3DDevice9* device_ = nullptr;
    std::unique_ptr<Game> game_;
    std::unique_ptr<Camera> camera_;

  private:
    long liveBefore_ = 0;
    platform::io::KeyScript script_;
    HeldKeys held_;
};

TEST_F(ReferenceFramesTest, ScriptedGameLooksAsItsReferenceFrames) {
    const char* update = std::getenv("VEERBIRD_UPDATE_REFERENCES");
    const bool updating = update != nullptr && std::strcmp(update, "1") == 0;
    CreateGame();
    if (HasFatalFailure()) return;

    long frame = 0;
    for (const Capture& capture : kCaptures) {
        while (frame <= capture.frame) RunFrame(frame++);
        SCOPED_TRACE(capture.name);
        // A change of the rules shows here rather than as a puzzling picture.
        ASSERT_EQ(game_->state, capture.state) << "frame " << capture.frame;
        if (capture.state == ShotDown) {
            EXPECT_EQ(game_->startTime, kStartTime);
            EXPECT_EQ(game_->shotDownTime, kShotDownTime) << "final time changed";
        }

        framecompare::Image actual;
        ASSERT_EQ(platform::gl::ReadBackBuffer(device_, actual.rgba, actual.width, actual.height),
                  D3D_OK);
        if (updating) {
            const std::string path = kReferenceDir + "/" + capture.name + ".png";
            std::string error;
            EXPECT_TRUE(platform::WritePngFile(path, actual.width, actual.height,
                                               actual.rgba.data(), platform::PngChannels::kRgb,
                                               error))
                << path << ": " << error;
        } else {
            EXPECT_TRUE(framecompare::MatchesReference(kReferenceDir, capture.name, actual));
        }
    }
}

}  // namespace
