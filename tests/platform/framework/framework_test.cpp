// The framework driven headless on recording devices: the order of the device events, the hot
// keys, minimising, the command line and the exit codes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/registration.h"
#include "platform/framework/dxut.h"
#include "platform/framework/framework_host.h"
#include "platform/log/log.h"
#include "platform/win32/win32.h"
#include "tests/platform/framework/device_events.h"
#include "tests/platform/framework/fake_direct3d.h"

namespace {

using testing_support::Count;

using testing_support::DeviceEvents;

using testing_support::FakeDirect3D;
using testing_support::FakeDirect3DConfig;

// Records what the framework calls and runs a test's actions at chosen frame-move calls.
struct Harness {
    FakeDirect3DConfig config;
    std::vector<D3DDEVTYPE> createdTypes;
    std::vector<std::string> events;
    std::map<long, std::function<void()>> actions;
    bool acceptDevices = true;
    bool holdDefaultPoolTexture = false;
    bool stopMessages = false;  // sets no-further-processing on every message
    HRESULT createdResult = S_OK;
    IDirect3DTexture9* texture = nullptr;
    long moves = 0;
    long renders = 0;
    std::vector<float> elapsed;
    std::vector<DWORD> clockInMoves;
    DWORD clockInCreated = 0xFFFFFFFF;
    std::vector<UINT> messages;
    D3DSURFACE_DESC backBuffer{};
};

Harness& Of(void* context) {
    return *static_cast<Harness*>(context);
}

IDirect3D9* MakeDirect3D(void* context) {
    Harness& h = Of(context);
    h.config.createdTypes = &h.createdTypes;
    return new FakeDirect3D(h.config);
}

bool Acceptable(D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool, void* c) {
    if (!Of(c).acceptDevices) return false;
    HRESULT hr = DXUTGetD3D9Object()->CheckDeviceFormat(
        caps->AdapterOrdinal, caps->DeviceType, adapterFormat,
        D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, backBuffer);
    return SUCCEEDED(hr);
}

bool Changing(DXUTDeviceSettings*, void* c) {
    Of(c).events.push_back("changing");
    return true;
}

HRESULT Created(IDirect3DDevice9* device, const D3DSURFACE_DESC* desc, void* c) {
    Harness& h = Of(c);
    h.events.push_back("created");
    h.backBuffer = *desc;
    h.clockInCreated = timeGetTime();
    if (h.holdDefaultPoolTexture)
        device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                              &h.texture, nullptr);
    return h.createdResult;
}

HRESULT Reset(IDirect3DDevice9*, const D3DSURFACE_DESC* desc, void* c) {
    Of(c).events.push_back("reset");
    Of(c).backBuffer = *desc;
    return S_OK;
}

void Lost(void* c) {
    Of(c).events.push_back("lost");
}

void Destroyed(void* c) {
    Harness& h = Of(c);
    h.events.push_back("destroyed");
    if (h.texture) h.texture->Release();
    h.texture = nullptr;
}

void Render(IDirect3DDevice9* device, double, float, void* c) {
    Harness& h = Of(c);
    h.events.push_back("render");
    ++h.renders;
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->EndScene();
}

void Move(double, float elapsed, void* c) {
    Harness& h = Of(c);
    h.events.push_back("move");
    h.elapsed.push_back(elapsed);
    h.clockInMoves.push_back(timeGetTime());
    const long frame = h.moves++;
    auto action = h.actions.find(frame);
    if (action != h.actions.end()) action->second();
}

LRESULT MessageProc(HWND, UINT message, WPARAM, LPARAM, bool* noFurther, void* c) {
    Of(c).messages.push_back(message);
    *noFurther = Of(c).stopMessages;
    return 0;
}

void PushKey(SDL_Keycode key, SDL_Scancode code, Uint16 mod, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void PressKey(SDL_Keycode key, SDL_Scancode code, Uint16 mod = KMOD_NONE) {
    PushKey(key, code, mod, true);
    PushKey(key, code, mod, false);
}

void PushWindowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    SDL_PushEvent(&e);
}

std::string BadScriptPath() {
    return "/tmp/veerbird-framework-test-" + std::to_string(getpid()) + ".txt";
}

// The steps a program takes, as the game's entry point takes them.
int RunProgram(Harness& h, const std::vector<std::string>& args) {
    platform::framework::SetCommandLine(args);
    platform::framework::SetDirect3DFactory(&MakeDirect3D, &h);
    RegisterCallbacks(
        {Acceptable, Created, Reset, Render, Lost, Destroyed, Changing, MessageProc, Move}, &h);
    DXUTInit(true, true, nullptr, false);
    DXUTSetHotkeyHandling(true, true, true);
    DXUTSetCursorSettings(true, true);
    DXUTCreateWindow(L"Veerbird");
    DXUTCreateDevice(true, 800, 600);
    DXUTMainLoop();
    DXUTShutdown();
    return DXUTGetExitCode();
}

class FrameworkTest : public ::testing::Test {
  protected:
    void SetUp() override { liveBefore_ = platform::LiveObjectCount(); }
    void TearDown() override {
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "objects left alive";
    }
    Harness h_;
    long liveBefore_ = 0;
};

TEST_F(FrameworkTest, StartsCreatedThenResetAndEndsLostThenDestroyed) {
    EXPECT_EQ(RunProgram(h_, {"-headless", "-quitafterframe:3"}), DXUT_EXIT_OK);
    const std::vector<std::string> expected = {"changing", "created", "reset",
                                               "frames",   "lost",    "destroyed"};
    EXPECT_EQ(DeviceEvents(h_.events), expected);
    // Every frame moves the game and then draws it.
    const std::vector<std::string> frames(h_.events.begin() + 3, h_.events.end() - 2);
    const std::vector<std::string> alternating = {"move",   "render", "move",
                                                  "render", "move",   "render"};
    EXPECT_EQ(frames, alternating);
    EXPECT_EQ(h_.backBuffer.Width, 800u);
    EXPECT_EQ(h_.backBuffer.Height, 600u);
    EXPECT_EQ(h_.createdTypes, std::vector<D3DDEVTYPE>{D3DDEVTYPE_HAL});
}

TEST_F(FrameworkTest, DeviceIsWindowedWithDepthBufferDiscardAndVsync) {
    D3DPRESENT_PARAMETERS seen{};
    h_.actions[0] = [&] {
        DXUTDeviceSettings s = DXUTGetDeviceSettings();
        seen = s.d3d9.pp;
        EXPECT_NE(DXUTGetHWND(), nullptr);
        EXPECT_EQ(s.d3d9.pp.hDeviceWindow, DXUTGetHWND());
    };
    RunProgram(h_, {"-headless", "-quitafterframe:1"});
    EXPECT_TRUE(seen.Windowed);
    EXPECT_EQ(seen.BackBufferWidth, 800u);
    EXPECT_EQ(seen.BackBufferHeight, 600u);
    EXPECT_TRUE(seen.EnableAutoDepthStencil);
    EXPECT_EQ(seen.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(seen.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(seen.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    // The back buffer in the adapter's own format is preferred among the accepted ones.
    EXPECT_EQ(seen.BackBufferFormat, D3DFMT_X8R8G8B8);
}

TEST_F(FrameworkTest, AltEnterResetsWhenItCanAndRecreatesWhenDefaultPoolResourcesExist) {
    struct Case {
        const char* label;
        bool defaultPoolTexture;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing in the default pool",
         false,
         {"changing", "created", "reset", "frames", "changing", "lost", "reset", "frames", "lost",
          "destroyed"}},
        {"a default-pool texture",
         true,
         {"changing", "created", "reset", "frames", "changing", "lost", "destroyed", "created",
          "reset", "frames", "lost", "destroyed"}},
    };
    for (const Case& c : cases) {
        Harness h;
        h.holdDefaultPoolTexture = c.defaultPoolTexture;
        bool windowedAfter = true;
        h.actions[2] = [] { PressKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT); };
        h.actions[3] = [&] { windowedAfter = DXUTIsWindowed(); };
        EXPECT_EQ(RunProgram(h, {"-headless", "-quitafterframe:5"}), DXUT_EXIT_OK) << c.label;
        EXPECT_EQ(DeviceEvents(h.events), c.expected) << c.label;
        EXPECT_FALSE(windowedAfter) << c.label;
        EXPECT_EQ(h.moves, 5) << c.label;
    }
}

TEST_F(FrameworkTest, ToggleTwiceComesBackToTheWindowedSize) {
    D3DSURFACE_DESC fullScreen{};
    h_.actions[1] = [] { DXUTToggleFullScreen(); };
    h_.actions[2] = [&] {
        fullScreen = h_.backBuffer;
        DXUTToggleFullScreen();
    };
    RunProgram(h_, {"-headless", "-quitafterframe:4"});
    EXPECT_TRUE(fullScreen.Width > 0 && fullScreen.Height > 0);
    EXPECT_EQ(h_.backBuffer.Width, 800u);
    EXPECT_EQ(h_.backBuffer.Height, 600u);
}

// The recording device's swaps never wait, so presents asked to follow the display get paced
// once the probe has seen them come faster than it could show them (30 presents, well under
// the 0.375 s a 60 Hz display would take).
TEST_F(FrameworkTest, HeadlessRunsArePacedOnlyWhenVsyncIsAskedFor) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        bool toggleAt34;  // a Reset begins the probe again
        bool pacedAt33;
        bool pacedAt36;
    };
    const Case cases[] = {
        {"default", {}, false, false, false},
        {"-forcevsync:0", {"-forcevsync:0"}, false, false, false},
        {"-forcevsync:1", {"-forcevsync:1"}, false, true, true},
        {"-forcevsync:1, then Alt+Enter", {"-forcevsync:1"}, true, true, false},
    };
    for (const Case& c : cases) {
        Harness h;
        bool pacedAt33 = false;
        bool pacedAt36 = false;
        h.actions[33] = [&] { pacedAt33 = platform::framework::PresentsPaced(); };
        if (c.toggleAt34) h.actions[34] = [] { DXUTToggleFullScreen(); };
        h.actions[36] = [&] { pacedAt36 = platform::framework::PresentsPaced(); };
        std::vector<std::string> args = {"-headless", "-quitafterframe:37"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(RunProgram(h, args), DXUT_EXIT_OK) << c.label;
        EXPECT_EQ(pacedAt33, c.pacedAt33) << c.label;
        EXPECT_EQ(pacedAt36, c.pacedAt36) << c.label;
    }
}

TEST_F(FrameworkTest, MinimisedWindowKeepsMovingButDoesNotDraw) {
    h_.actions[1] = [] { PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED); };
    h_.actions[6] = [] { PushWindowEvent(SDL_WINDOWEVENT_RESTORED); };
    RunProgram(h_, {"-headless", "-quitafterframe:9"});
    EXPECT_EQ(h_.moves, 9);
    // Frames 0, 1 and 7, 8 are drawn; 2 to 6 pass minimised.
    EXPECT_EQ(h_.renders, 4);
}

TEST_F(FrameworkTest, PauseStopsOnlyTheFrameworksClock) {
    h_.actions[1] = [] { PressKey(SDLK_PAUSE, SDL_SCANCODE_PAUSE); };
    h_.actions[4] = [] { PressKey(SDLK_PAUSE, SDL_SCANCODE_PAUSE); };
    RunProgram(h_, {"-headless", "-constantframetime:0.02", "-quitafterframe:7"});
    ASSERT_EQ(h_.moves, 7);
    const std::vector<float> expected = {0.02f, 0.02f, 0.0f, 0.0f, 0.0f, 0.02f, 0.02f};
    EXPECT_EQ(h_.elapsed, expected);
    EXPECT_EQ(h_.renders, 7) << "drawing goes on while paused";
    // The system clock that the game reads goes on.
    EXPECT_EQ(h_.clockInMoves[3], 80u);
}

TEST_F(FrameworkTest, ConstantFrameTimeDrivesTheSystemClock) {
    RunProgram(h_, {"-headless", "-constantframetime:0.016", "-quitafterframe:4"});
    EXPECT_EQ(h_.clockInCreated, 0u);
    EXPECT_EQ(h_.clockInMoves, (std::vector<DWORD>{16, 32, 48, 64}));
}

TEST_F(FrameworkTest, KeyScriptFramesCountFrameMoveCalls) {
    std::ofstream(BadScriptPath()) << "2 Enter+Left\n4 -\n";
    std::vector<int> held;
    for (long frame = 0; frame < 6; ++frame) {
        h_.actions[frame] = [&] {
            held.push_back((GetAsyncKeyState(VK_RETURN) < 0 ? 1 : 0) +
                           (GetAsyncKeyState(VK_LEFT) < 0 ? 2 : 0) +
                           (GetAsyncKeyState(VK_RIGHT) < 0 ? 4 : 0));
        };
    }
    RunProgram(h_, {"-headless", "-keys:" + BadScriptPath(), "-quitafterframe:6"});
    std::remove(BadScriptPath().c_str());
    EXPECT_EQ(held, (std::vector<int>{0, 0, 3, 3, 0, 0}));
}

TEST_F(FrameworkTest, EscapeEndsTheProgramWithTheDeviceTypesExitCode) {
    struct Case {
        const char* label;
        bool hal;
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {"hardware", true, {"-headless"}, DXUT_EXIT_OK},
        {"only the reference device", false, {"-headless"}, DXUT_EXIT_REFERENCE_DEVICE},
        {"reference forced", true, {"-headless", "-forceref"}, DXUT_EXIT_REFERENCE_DEVICE},
    };
    for (const Case& c : cases) {
        Harness h;
        h.config.hal = c.hal;
        h.actions[3] = [] { PressKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); };
        EXPECT_EQ(RunProgram(h, c.args), c.exitCode) << c.label;
        EXPECT_EQ(h.moves, 4) << c.label << ": the loop ends on the Escape";
        EXPECT_EQ(DeviceEvents(h.events).back(), "destroyed") << c.label;
        EXPECT_NE(std::find(h.messages.begin(), h.messages.end(), WM_CLOSE), h.messages.end());
        EXPECT_NE(std::find(h.messages.begin(), h.messages.end(), WM_DESTROY), h.messages.end());
    }
}

// A pad plugged in while playing holds the keys through GetAsyncKeyState alongside the
// keyboard, and unplugging it lets them go. SDL's virtual joystick stands in for the pad.
TEST_F(FrameworkTest, GamepadPluggedInWhilePlayingHoldsKeysUntilUnplugged) {
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);  // the offscreen window has no focus
    int device = -1;
    SDL_Joystick* stick = nullptr;
    std::vector<int> held;
    auto record = [&] {
        held.push_back((GetAsyncKeyState(VK_RETURN) < 0 ? 1 : 0) +
                       (GetAsyncKeyState(VK_LEFT) < 0 ? 2 : 0) +
                       (GetAsyncKeyState(VK_DOWN) < 0 ? 4 : 0));
    };
    h_.actions[1] = [&] {
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        stick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
        record();
    };
    h_.actions[2] = [&] {
        if (stick) {
            SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
            SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
        }
        record();
    };
    h_.actions[3] = [&] {
        record();
        if (stick) {
            SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
            SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_PRESSED);
        }
    };
    h_.actions[4] = [&] {
        record();
        if (stick) SDL_JoystickClose(stick);
        stick = nullptr;
        if (device >= 0) SDL_JoystickDetachVirtual(device);
    };
    h_.actions[6] = record;
    RunProgram(h_, {"-headless", "-quitafterframe:7"});
    unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    ASSERT_GE(device, 0) << "SDL made no virtual joystick";
    // Frame 3 sees A and the stick left; frame 4 A and the d-pad down; after unplugging, none.
    EXPECT_EQ(held, (std::vector<int>{0, 0, 3, 5, 0}));
}

TEST_F(FrameworkTest, MessageCallbackThatTakesAMessageStopsTheFrameworksHandling) {
    h_.stopMessages = true;
    h_.actions[1] = [] { PressKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); };
    RunProgram(h_, {"-headless", "-quitafterframe:4"});
    EXPECT_EQ(h_.moves, 4) << "Escape was the program's, so the window stayed open";
    EXPECT_NE(std::find(h_.messages.begin(), h_.messages.end(), WM_KEYDOWN), h_.messages.end());
    EXPECT_EQ(std::find(h_.messages.begin(), h_.messages.end(), WM_CLOSE), h_.messages.end());
}

TEST_F(FrameworkTest, StartUpFailuresEndBeforeTheMainLoopWithTheirExitCodes) {
    struct Case {
        const char* label;
        std::function<void(Harness&)> setUp;
        std::vector<std::string> args;
        int exitCode;
        const char* message;  // part of what goes to stderr
    };
    const Case cases[] = {
        {"no candidate accepted",
         [](Harness& h) { h.acceptDevices = false; },
         {"-headless"},
         DXUT_EXIT_NO_COMPATIBLE_DEVICE,
         "Could not find any compatible Direct3D devices."},
        {"no format blends",
         [](Harness& h) { h.config.blendable.clear(); },
         {"-headless"},
         DXUT_EXIT_NO_COMPATIBLE_DEVICE,
         "Could not find any compatible Direct3D devices."},
        {"hardware forced where there is none",
         [](Harness& h) { h.config.hal = false; },
         {"-headless", "-forcehal"},
         DXUT_EXIT_NO_COMPATIBLE_DEVICE,
         "compatible"},
        {"adapter that does not exist",
         [](Harness&) {},
         {"-headless", "-adapter:3"},
         DXUT_EXIT_NO_COMPATIBLE_DEVICE,
         "-adapter:3"},
        {"malformed width",
         [](Harness&) {},
         {"-headless", "-width:abc"},
         DXUT_EXIT_CALLED_INCORRECTLY,
         "-width:abc"},
        {"another API",
         [](Harness&) {},
         {"-headless", "/forceapi:11"},
         DXUT_EXIT_NO_DIRECT3D,
         "Direct3D 9"},
        {"device creation fails",
         [](Harness& h) { h.config.createResult = E_FAIL; },
         {"-headless"},
         DXUT_EXIT_CREATING_DEVICE,
         "Failed creating the Direct3D device."},
        {"device-created callback fails",
         [](Harness& h) { h.createdResult = E_FAIL; },
         {"-headless"},
         DXUT_EXIT_CREATING_DEVICE_OBJECTS,
         "failed"},
        {"key script that cannot be read",
         [](Harness&) {},
         {"-headless", "-keys:/nonexistent/keys.txt"},
         DXUT_EXIT_CALLED_INCORRECTLY,
         "/nonexistent/keys.txt"},
        {"key script out of order",
         [](Harness&) { std::ofstream(BadScriptPath()) << "5 Enter\n3 -\n"; },
         {"-headless", "-keys:" + BadScriptPath()},
         DXUT_EXIT_CALLED_INCORRECTLY,
         ":2:"},
        {"media not found",
         [](Harness& h) { h.createdResult = DXUTERR_MEDIANOTFOUND; },
         {"-headless"},
         DXUT_EXIT_MEDIA_NOT_FOUND,
         "failed"},
    };
    for (const Case& c : cases) {
        Harness h;
        c.setUp(h);
        testing::internal::CaptureStderr();
        const int code = RunProgram(h, c.args);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.exitCode) << c.label;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.label << ": " << err;
        EXPECT_EQ(h.moves, 0) << c.label;
        EXPECT_EQ(Count(h.events, "render"), 0) << c.label;
    }
    std::remove(BadScriptPath().c_str());
}

TEST_F(FrameworkTest, NoAcceptedDeviceCreatesNothing) {
    h_.acceptDevices = false;
    testing::internal::CaptureStderr();
    RunProgram(h_, {"-headless"});
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(h_.events.empty());
    EXPECT_TRUE(h_.createdTypes.empty());
}

TEST_F(FrameworkTest, UnknownOptionIsWarnedAboutAndIgnored) {
    testing::internal::CaptureStderr();
    const int code = RunProgram(h_, {"-headless", "-frobnicate:7", "-QUITAFTERFRAME:2"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, DXUT_EXIT_OK);
    EXPECT_NE(err.find("-frobnicate:7"), std::string::npos) << err;
    EXPECT_EQ(h_.moves, 2);
}

TEST_F(FrameworkTest, CommandLineSizesTheWindowAndTheBackBufferKeepsTheProgramsSize) {
    D3DPRESENT_PARAMETERS seen{};
    int width = 0;
    int height = 0;
    h_.actions[0] = [&] {
        seen = DXUTGetDeviceSettings().d3d9.pp;
        SDL_GetWindowSize(reinterpret_cast<SDL_Window*>(DXUTGetHWND()), &width, &height);
    };
    RunProgram(h_,
               {"-headless", "/Width:640", "-height:400", "-forcevsync:0", "-quitafterframe:1"});
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 400);
    EXPECT_EQ(seen.BackBufferWidth, 800u);
    EXPECT_EQ(seen.BackBufferHeight, 600u);
    EXPECT_EQ(seen.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
}

// On SDL's offscreen driver: the window takes the player's size and the device is left alone.
TEST_F(FrameworkTest, ResizedWindowKeepsTheDeviceAndItsBackBuffer) {
    const std::pair<int, int> sizes[] = {{1024, 768}, {1280, 1024}, {1920, 1080},
                                         {640, 360},  {400, 900},   {800, 600}};
    std::vector<std::pair<int, int>> windows;
    long frame = 1;
    for (const auto& size : sizes) {
        h_.actions[frame] = [size] {
            SDL_SetWindowSize(reinterpret_cast<SDL_Window*>(DXUTGetHWND()), size.first,
                              size.second);
        };
        h_.actions[frame + 1] = [&] {
            int w = 0;
            int h = 0;
            SDL_GetWindowSize(reinterpret_cast<SDL_Window*>(DXUTGetHWND()), &w, &h);
            windows.emplace_back(w, h);
            EXPECT_EQ(DXUTGetDeviceSettings().d3d9.pp.BackBufferWidth, 800u) << w << "x" << h;
            EXPECT_EQ(DXUTGetDeviceSettings().d3d9.pp.BackBufferHeight, 600u) << w << "x" << h;
        };
        frame += 2;
    }
    RunProgram(h_, {"-headless", "-quitafterframe:" + std::to_string(frame)});
    const std::vector<std::pair<int, int>> expected(std::begin(sizes), std::end(sizes));
    EXPECT_EQ(windows, expected);
    EXPECT_EQ(DeviceEvents(h_.events), (std::vector<std::string>{"changing", "created", "reset",
                                                                 "frames", "lost", "destroyed"}));
}

// Reset refuses while default-pool resources exist; the framework expects that and re-creates
// the device, so the line is a note for developers only.
TEST_F(FrameworkTest, ResetRefusalIsShownOnlyWhenVerbose) {
    for (bool verbose : {false, true}) {
        platform::log::SetVerbose(false);
        Harness h;
        h.holdDefaultPoolTexture = true;
        h.actions[1] = [] { DXUTToggleFullScreen(); };
        std::vector<std::string> args = {"-headless", "-quitafterframe:3"};
        if (verbose) args.push_back("-verbose");
        testing::internal::CaptureStderr();
        RunProgram(h, args);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Count(h.events, "created"), 2) << "re-created, so the refusal happened";
        EXPECT_EQ(err.find("resource(s) of the default pool still exist") != std::string::npos,
                  verbose)
            << (verbose ? "-verbose" : "quiet") << ": " << err;
    }
    platform::log::SetVerbose(false);
}

TEST_F(FrameworkTest, ObjectsLeftAliveGiveExitCodeFive) {
    IDirect3DTexture9* kept = nullptr;
    h_.actions[0] = [&] {
        DXUTGetD3D9Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &kept,
                                           nullptr);
        kept->AddRef();  // one reference too many: the program forgot a Release
    };
    testing::internal::CaptureStderr();
    const int code = RunProgram(h_, {"-headless", "-quitafterframe:1"});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, DXUT_EXIT_OBJECTS_ALIVE);
    // Clean up after the "program": the texture still holds the device.
    while (kept->Release() > 0) {
    }
}

}  // namespace
