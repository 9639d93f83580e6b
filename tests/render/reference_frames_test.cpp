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
#include <string>
#include <vector>

#include "app/globals.h"
#include "game/game.h"
#include "platform/d3d9/unknown.h"
#include "platform/gl/capture.h"
#include "platform/gl/offscreen.h"
#include "platform/win32/host.h"
#include "platform/win32/key_script.h"
#include "render/camera.h"
#include "render/render_frame.h"

// The texture loader keeps its stb_image static, so this copy clashes with nothing.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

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

// A channel may be off by this much, and a few pixels (0.05% of the frame) by more: edges of
// triangles may fall differently on another rasteriser. Such pixels are scattered along edges,
// while a missing projectile, a wrong digit or a misplaced glyph is a clump of them, so no tile
// may hold more than a few.
constexpr int kChannelTolerance = 8;
constexpr long kMostDifferingPixels = 800 * 600 / 2000;
constexpr UINT kTileSide = 16;
constexpr long kMostDifferingInTile = 8;

struct Image {
    std::vector<std::uint8_t> rgba;  // top row first
    UINT width = 0;
    UINT height = 0;
};

bool ReadPng(const std::string& path, Image& image) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (pixels == nullptr) return false;
    image.width = static_cast<UINT>(w);
    image.height = static_cast<UINT>(h);
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

bool Near(const std::uint8_t* a, const std::uint8_t* b) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > kChannelTolerance) return false;
    }
    return true;
}

// The expected frame dimmed, with every pixel beyond the tolerance in full red.
Image DiffImage(const Image& expected, const Image& actual) {
    Image diff = expected;
    for (std::size_t i = 0; i < diff.rgba.size(); i += 4) {
        const bool same = Near(&expected.rgba[i], &actual.rgba[i]);
        for (int c = 0; c < 3; ++c) {
            const int value = same ? expected.rgba[i + c] / 4 : (c == 0 ? 255 : 0);
            diff.rgba[i + c] = static_cast<std::uint8_t>(value);
        }
    }
    return diff;
}

std::string Rgb(const std::uint8_t* p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
           ")";
}

// On a mismatch the frame, the reference and a diff are written to the working directory as
// <name>-actual.png, <name>-expected.png and <name>-diff.png.
::testing::AssertionResult MatchesReference(const char* name, const Image& actual) {
    const std::string path = kReferenceDir + "/" + name + ".png";
    Image expected;
    if (!ReadPng(path, expected)) {
        return ::testing::AssertionFailure()
               << "cannot read " << path << " (VEERBIRD_UPDATE_REFERENCES=1 writes it)";
    }
    const std::string saved = std::string(name) + "-actual.png";
    if (expected.width != actual.width || expected.height != actual.height) {
        platform::gl::WritePng(saved.c_str(), actual.rgba.data(), actual.width, actual.height);
        return ::testing::AssertionFailure()
               << name << ": " << actual.width << " x " << actual.height << ", reference "
               << expected.width << " x " << expected.height << "; frame saved as " << saved;
    }
    long differing = 0;
    std::size_t first = 0;
    const UINT tilesAcross = (actual.width + kTileSide - 1) / kTileSide;
    std::vector<long> inTile(tilesAcross * ((actual.height + kTileSide - 1) / kTileSide), 0);
    std::size_t worstTile = 0;
    for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
        if (Near(&expected.rgba[i], &actual.rgba[i])) continue;
        if (differing++ == 0) first = i;
        const std::size_t x = i / 4 % actual.width, y = i / 4 / actual.width;
        const std::size_t tile = y / kTileSide * tilesAcross + x / kTileSide;
        if (++inTile[tile] > inTile[worstTile]) worstTile = tile;
    }
    const long worst = inTile[worstTile];
    if (differing <= kMostDifferingPixels && worst <= kMostDifferingInTile) {
        return ::testing::AssertionSuccess();
    }

    const Image diff = DiffImage(expected, actual);
    platform::gl::WritePng(saved.c_str(), actual.rgba.data(), actual.width, actual.height);
    platform::gl::WritePng((std::string(name) + "-expected.png").c_str(), expected.rgba.data(),
                           expected.width, expected.height);
    platform::gl::WritePng((std::string(name) + "-diff.png").c_str(), diff.rgba.data(), diff.width,
                           diff.height);
    const std::size_t pixel = first / 4;
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels off by more than " << kChannelTolerance
           << " (at most " << kMostDifferingPixels << " may be), " << worst << " of them in the "
           << kTileSide << "-pixel tile at (" << worstTile % tilesAcross * kTileSide << ", "
           << worstTile / tilesAcross * kTileSide << ") (at most " << kMostDifferingInTile
           << "); the first at (" << pixel % actual.width << ", " << pixel / actual.width << ") is "
           << Rgb(&actual.rgba[first]) << ", reference " << Rgb(&expected.rgba[first]) << "; see "
           << name << "-{actual,expected,diff}.png in the test's folder";
}

struct HeldKeys {
    win32host::KeySet keys;
};

bool HeldThisFrame(int virtualKey, void* context) {
    return static_cast<const HeldKeys*>(context)->keys.Holds(virtualKey);
}

class ReferenceFramesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        liveBefore_ = platform::LiveObjectCount();
        std::string error;
        ASSERT_TRUE(win32host::LoadKeyScript(kReferenceDir + "/script.txt", script_, error))
            << error;
        win32host::SetKeySource(&HeldThisFrame, &held_);
        // The framework's run starts from a generator nobody has seeded or drawn from.
        win32host::ResetRand();
        device_ = platform::gl::CreateOffscreenDevice(800, 600);
        ASSERT_NE(device_, nullptr) << "no offscreen OpenGL 3.3 device";
    }

    void TearDown() override {
        // What DeviceDestroyed does; the globals are cleared too, as no device follows.
        delete GameInstance;
        delete CameraInstance;
        GameInstance = nullptr;
        CameraInstance = nullptr;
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
        GameInstance = new Game();
        CameraInstance = new Camera();
        GameInstance->LoadScene(device_);
        GameInstance->Reset(FieldWidth, FieldHeight, 1.0f);
        CameraInstance->Pitch(1.5f);
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_NE(GameInstance->birdMesh, nullptr) << "media/Bird.X did not load";
        ASSERT_NE(GameInstance->ammoMesh, nullptr) << "media/Ammo.X did not load";
        ASSERT_NE(GameInstance->groundTexture, nullptr) << "media/Skies.dds did not load";
    }

    // One pass of the framework's main loop: frame move, then render and present.
    void RunFrame(long frame) {
        win32host::SetFixedTime(static_cast<DWORD>(frame + 1) * kFrameMs);
        held_.keys = script_.KeysAt(static_cast<std::uint64_t>(frame));
        GameInstance->Update();
        GameInstance->Steer();
        RenderFrame(device_, 0.0, 0.0f, nullptr);
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }

    IDirect3DDevice9* device_ = nullptr;

  private:
    long liveBefore_ = 0;
    win32host::KeyScript script_;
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
        ASSERT_EQ(GameInstance->state, capture.state) << "frame " << capture.frame;
        if (capture.state == ShotDown) {
            EXPECT_EQ(GameInstance->startTime, kStartTime);
            EXPECT_EQ(GameInstance->shotDownTime, kShotDownTime) << "final time changed";
        }

        Image actual;
        ASSERT_EQ(platform::gl::ReadBackBuffer(device_, actual.rgba, actual.width, actual.height),
                  D3D_OK);
        if (updating) {
            const std::string path = kReferenceDir + "/" + capture.name + ".png";
            EXPECT_TRUE(platform::gl::WritePng(path.c_str(), actual.rgba.data(), actual.width,
                                               actual.height))
                << path;
        } else {
            EXPECT_TRUE(MatchesReference(capture.name, actual));
        }
    }
}

}  // namespace
