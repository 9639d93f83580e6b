// The framework's core on a fake back-end, with no SDL and no GL: lost and removed devices,
// captures, the main-loop step that never sleeps, the clock, keys and windows from the
// back-end, and where error texts go.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/registration.h"
#include "platform/framework/dxut.h"
#include "platform/framework/framework_host.h"
#include "platform/framework/options.h"
#include "platform/io/game_media.h"
#include "platform/io/media_search.h"
#include "platform/log/log.h"
#include "platform/win32/win32.h"
#include "tests/platform/framework/device_events.h"
#include "tests/platform/framework/fake_backend.h"
#include "tests/platform/framework/fake_direct3d.h"

namespace {

using testing_support::DeviceEvents;

using platform::framework::FrameStep;
using platform::framework::RunFrameStep;
using platform::framework::WindowMessage;
using testing_support::DeviceFaults;
using testing_support::Fake;
using testing_support::FakeDirect3D;
using testing_support::FakeDirect3DConfig;
using testing_support::FakePlatform;

// The program's side: what the callbacks saw, and actions run at chosen frame-move calls.
struct Program {
    FakeDirect3DConfig config;
    DeviceFaults faults;
    bool losable = false;
    std::vector<std::string> events;
    std::map<long, std::function<void()>> actions;
    long moves = 0;
    long renders = 0;
    std::vector<float> elapsed;
    bool visibleWhenCreated = true;
    bool showBoxes = true;
    bool noDirect3D = false;     // the back-end has no Direct3D to make
    bool loadsMedia = false;     // each device's callbacks look for the game's media, as D3DX does
    int exitCodeAfterLoop = -1;  // what wWinMain returns, before shut-down
};

Program& Of(void* context) {
    return *static_cast<Program*>(context);
}
FakePlatform& Platform() {
    return Fake().platform;
}

void LoadMedia(const Program& p) {
    if (!p.loadsMedia) return;
    for (const auto& file : platform::io::kGameMedia) {
        std::string path, error;
        platform::io::LocateMedia(file.name, &path, &error);
    }
}
HRESULT Created(IDirect3DDevice9*, const D3DSURFACE_DESC*, void* c) {
    Of(c).events.push_back("created");
    Of(c).visibleWhenCreated = Platform().visible;
    LoadMedia(Of(c));
    return S_OK;
}
HRESULT Reset(IDirect3DDevice9*, const D3DSURFACE_DESC*, void* c) {
    Of(c).events.push_back("reset");
    // As a re-created device would load them again.
    LoadMedia(Of(c));
    return S_OK;
}
void Lost(void* c) {
    Of(c).events.push_back("lost");
}
void Destroyed(void* c) {
    Of(c).events.push_back("destroyed");
}
void Render(IDirect3DDevice9* device, double, float, void* c) {
    Of(c).events.push_back("render");
    ++Of(c).renders;
    device->BeginScene();
    device->EndScene();
}
void Move(double, float elapsed, void* c) {
    Program& p = Of(c);
    p.events.push_back("move");
    p.elapsed.push_back(elapsed);
    const long frame = p.moves++;
    auto action = p.actions.find(frame);
    if (action != p.actions.end()) action->second();
}

// Everything up to the main loop, as the game's entry point does it.
void StartProgram(Program& p, const std::vector<std::string>& args) {
    if (p.losable) p.config.faults = &p.faults;
    if (!p.noDirect3D) Platform().makeDirect3D = [&p] { return new FakeDirect3D(p.config); };
    platform::framework::SetCommandLine(args);
    RegisterCallbacks({nullptr, Created, Reset, Render, Lost, Destroyed, nullptr, nullptr, Move},
                      &p);
    DXUTInit(true, p.showBoxes, nullptr, false);
    DXUTSetHotkeyHandling(true, true, true);
    DXUTSetCursorSettings(true, false);
    DXUTCreateWindow(L"Veerbird");
    DXUTCreateDevice(true, 800, 600);
}

int EndProgram() {
    DXUTShutdown();
    return DXUTGetExitCode();
}

int RunProgram(Program& p, const std::vector<std::string>& args) {
    StartProgram(p, args);
    DXUTMainLoop();
    p.exitCodeAfterLoop = DXUTGetExitCode();
    return EndProgram();
}

void Queue(UINT message, WPARAM wParam, LPARAM lParam) {
    Platform().messages.push_back(WindowMessage{message, wParam, lParam});
}

class FrameworkCoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::ResetFake();
        liveBefore_ = platform::LiveObjectCount();
    }
    void TearDown() override {
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "objects left alive";
        EXPECT_FALSE(Platform().running) << "the back-end was left running";
    }
    Program p_;
    long liveBefore_ = 0;
};

TEST_F(FrameworkCoreTest, LostDeviceIsResetOnceTheDriverAllowsAndRenderingResumes) {
    p_.losable = true;
    p_.faults.lostAtPresents = {2};
    p_.faults.stillLostPolls = 2;
    EXPECT_EQ(RunProgram(p_, {"-quitafterframe:6"}), DXUT_EXIT_OK);
    const std::vector<std::string> expected = {"created", "reset",  "frames", "lost",
                                               "reset",   "frames", "lost",   "destroyed"};
    EXPECT_EQ(DeviceEvents(p_.events), expected);
    // Nothing moves while the device is lost: the frame after the loss comes after the reset.
    const auto reset = std::find(p_.events.begin() + 2, p_.events.end(), "reset");
    EXPECT_EQ(std::count(p_.events.begin(), reset, "move"), 3);
    EXPECT_EQ(p_.moves, 6);
    EXPECT_EQ(p_.renders, 6);
    EXPECT_EQ(p_.faults.resets, 1) << "the same device, reset, not a new one";
    EXPECT_EQ(p_.faults.presents, 6);
    // The two polls that still found it lost rested in the loop instead of spinning.
    EXPECT_EQ(std::count(Platform().rests.begin(), Platform().rests.end(), 0.05), 2);
}

TEST_F(FrameworkCoreTest, RemovedDeviceEndsTheRunWithExitCodeEleven) {
    p_.losable = true;
    p_.faults.removedAtPresent = 1;
    testing::internal::CaptureStderr();
    const int code = RunProgram(p_, {"-quitafterframe:10", "-noerrormsgboxes"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, DXUT_EXIT_DEVICE_REMOVED);
    EXPECT_NE(err.find("removed"), std::string::npos) << err;
    EXPECT_EQ(p_.moves, 2) << "no frame after the removal";
    const std::vector<std::string> expected = {"created", "reset", "frames", "lost", "destroyed"};
    EXPECT_EQ(DeviceEvents(p_.events), expected);
}

TEST_F(FrameworkCoreTest, CaptureNotWrittenFailsTheRunWithExitCodeTwelve) {
    struct Case {
        const char* label;
        std::function<void(Program&)> setUp;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> written;  // what the back-end was asked to write
        const char* message;               // part of stderr; empty: nothing on stderr
    };
    const Case cases[] = {
        {"drawn and written",
         [](Program&) {},
         {"-quitafterframe:4", "-capture:1:a.png", "-capture:3:b.png"},
         DXUT_EXIT_OK,
         {"a.png", "b.png"},
         ""},
        {"the writer fails",
         [](Program&) { Platform().captureResult = E_FAIL; },
         {"-quitafterframe:4", "-capture:1:a.png"},
         DXUT_EXIT_CAPTURE_FAILED,
         {"a.png"},
         ""},
        {"the run ends before the frame",
         [](Program&) {},
         {"-quitafterframe:3", "-capture:7:late.png"},
         DXUT_EXIT_CAPTURE_FAILED,
         {},
         "before frame 7; late.png not written"},
        {"minimised, so not drawn",
         [](Program& p) { p.actions[0] = [] { Queue(WM_SIZE, SIZE_MINIMIZED, 0); }; },
         {"-quitafterframe:4", "-capture:1:min.png", "-capture:0:first.png"},
         DXUT_EXIT_CAPTURE_FAILED,
         {"first.png"},
         "Frame 1 was not drawn; min.png not written"},
        {"the device was lost at its present",
         [](Program& p) {
             p.losable = true;
             p.faults.lostAtPresents = {1};
         },
         {"-quitafterframe:4", "-capture:1:lost.png", "-capture:2:after.png"},
         DXUT_EXIT_CAPTURE_FAILED,
         {"after.png"},
         "Frame 1 was not drawn; lost.png not written"},
    };
    for (const Case& c : cases) {
        testing_support::ResetFake();
        Program p;
        c.setUp(p);
        testing::internal::CaptureStderr();
        const int code = RunProgram(p, c.args);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.exitCode) << c.label << ": " << err;
        EXPECT_EQ(p.exitCodeAfterLoop, c.exitCode) << c.label << ": the program's own code";
        EXPECT_EQ(Platform().captures, c.written) << c.label;
        // The device must keep frames readable after Present for the captures to read them.
        EXPECT_TRUE(Platform().framesReadAsked) << c.label;
        if (*c.message)
            EXPECT_NE(err.find(c.message), std::string::npos) << c.label << ": " << err;
        else
            EXPECT_EQ(err, "") << c.label;
    }
}

TEST_F(FrameworkCoreTest, StepNeverRestsAndTheDesktopLoopRestsAsAsked) {
    // Frames 2 to 4 pass minimised.
    p_.actions[1] = [] { Queue(WM_SIZE, SIZE_MINIMIZED, 0); };
    p_.actions[4] = [] { Queue(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)); };
    StartProgram(p_, {"-quitafterframe:7"});
    std::vector<double> restsAsked;
    for (int pass = 0; pass < 100; ++pass) {
        const FrameStep step = RunFrameStep();
        if (!step.running) break;
        restsAsked.push_back(step.restSeconds);
    }
    EXPECT_TRUE(Platform().rests.empty()) << "a step slept";
    EXPECT_TRUE(Platform().waits.empty()) << "no pacing was asked for";
    EXPECT_EQ(restsAsked, (std::vector<double>{0, 0, 0.01, 0.01, 0.01, 0}));
    EXPECT_EQ(p_.moves, 7);
    EXPECT_EQ(p_.renders, 4);
    EXPECT_FALSE(RunFrameStep().running) << "the run has ended";
    EXPECT_EQ(EndProgram(), DXUT_EXIT_OK);

    // The same run under DXUTMainLoop rests once per minimised pass.
    testing_support::ResetFake();
    Program q;
    q.actions = p_.actions;
    EXPECT_EQ(RunProgram(q, {"-quitafterframe:7"}), DXUT_EXIT_OK);
    EXPECT_EQ(Platform().rests, (std::vector<double>{0.01, 0.01, 0.01}));
}

TEST_F(FrameworkCoreTest, FramesAreKeptReadableOnlyForRunsThatCapture) {
    RunProgram(p_, {"-quitafterframe:2"});
    EXPECT_FALSE(Platform().framesReadAsked) << "a run without captures may draw to the window";
}

TEST_F(FrameworkCoreTest, StepBeforeAnyDeviceDoesNothing) {
    EXPECT_FALSE(RunFrameStep().running);
    EXPECT_EQ(p_.moves, 0);
}

TEST_F(FrameworkCoreTest, FrameTimeComesFromTheBackEndsClock) {
    for (long frame = 0; frame < 5; ++frame) p_.actions[frame] = [] { Platform().clock += 0.25; };
    p_.actions[1] = [] {
        Platform().clock += 0.25;
        DXUTPause(true, false);
    };
    p_.actions[2] = [] {
        Platform().clock += 0.25;
        DXUTPause(false, false);  // the time paused is not counted afterwards
    };
    double timeAtEnd = 0.0;
    p_.actions[5] = [&] { timeAtEnd = DXUTGetTime(); };
    RunProgram(p_, {"-quitafterframe:6"});
    EXPECT_EQ(p_.elapsed, (std::vector<float>{0.0f, 0.25f, 0.0f, 0.0f, 0.25f, 0.25f}));
    EXPECT_DOUBLE_EQ(timeAtEnd, 0.75);
}

TEST_F(FrameworkCoreTest, KeysComeFromTheBackEndUnlessAScriptIsGiven) {
    std::vector<bool> held;
    p_.actions[0] = [&] { held.push_back(GetAsyncKeyState(VK_LEFT) < 0); };
    p_.actions[1] = [&] {
        Platform().held.insert(VK_LEFT);
        held.push_back(GetAsyncKeyState(VK_LEFT) < 0);
    };
    RunProgram(p_, {"-quitafterframe:2"});
    EXPECT_EQ(held, (std::vector<bool>{false, true}));
}

TEST_F(FrameworkCoreTest, WindowIsShownOnceTheDeviceIsReadyAndModesFollowTheDevice) {
    bool visibleInFrames = false;
    p_.actions[0] = [&] {
        visibleInFrames = Platform().visible;
        Queue(WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltBit);  // Alt+Enter
    };
    D3DPRESENT_PARAMETERS fullScreen{};
    p_.actions[2] = [&] { fullScreen = DXUTGetDeviceSettings().d3d9.pp; };
    p_.actions[3] = [] { Queue(WM_KEYDOWN, VK_ESCAPE, 1); };
    EXPECT_EQ(RunProgram(p_, {"-startx:30"}), DXUT_EXIT_OK);
    EXPECT_FALSE(p_.visibleWhenCreated) << "hidden until the first reset";
    EXPECT_TRUE(visibleInFrames);
    EXPECT_EQ(p_.moves, 4) << "Escape ends the run";
    EXPECT_EQ(Platform().window.title, "Veerbird");
    EXPECT_EQ(Platform().window.x, 30);
    EXPECT_FALSE(Platform().window.y.has_value()) << "centred vertically";
    EXPECT_TRUE(Platform().window.programIcon);
    ASSERT_EQ(Platform().modes.size(), 2u);
    EXPECT_TRUE(Platform().modes[0].windowed);
    EXPECT_EQ(Platform().modes[0].width, 800);
    EXPECT_FALSE(Platform().modes[1].windowed);
    EXPECT_TRUE(Platform().modes[1].showCursorFullScreen);
    EXPECT_FALSE(Platform().modes[1].clipCursorFullScreen);
    // Full screen keeps the program's back buffer; the window covers the display.
    EXPECT_EQ(fullScreen.BackBufferWidth, 800u);
    EXPECT_EQ(fullScreen.BackBufferHeight, 600u);
    EXPECT_FALSE(fullScreen.Windowed);
}

// The game lays its picture out for the 800 by 600 it asks for; the window's size is the
// player's, and Present scales the one into the other.
TEST_F(FrameworkCoreTest, BackBufferKeepsTheProgramsSizeForEveryWindowSizeAndInFullScreen) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        int windowWidth;
        int windowHeight;
    };
    const Case cases[] = {
        {"the program's size", {}, 800, 600},
        {"1024x768", {"-width:1024", "-height:768"}, 1024, 768},
        {"1280x1024", {"-width:1280", "-height:1024"}, 1280, 1024},
        {"1920x1080", {"-width:1920", "-height:1080"}, 1920, 1080},
        {"640x360", {"-width:640", "-height:360"}, 640, 360},
        {"tall", {"-width:500", "-height:1000"}, 500, 1000},
        {"-width alone", {"-width:1000"}, 1000, 600},
        {"-fullscreen first", {"-fullscreen", "-width:1024", "-height:768"}, 1024, 768},
    };
    for (const Case& c : cases) {
        testing_support::ResetFake();
        Program p;
        std::vector<D3DPRESENT_PARAMETERS> seen;
        auto record = [&] { seen.push_back(DXUTGetDeviceSettings().d3d9.pp); };
        p.actions[0] = [&] {
            record();
            Queue(WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltBit);
        };
        p.actions[2] = [&] {
            record();
            Queue(WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltBit);
        };
        p.actions[4] = record;
        std::vector<std::string> args = {"-quitafterframe:5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(RunProgram(p, args), DXUT_EXIT_OK) << c.label;
        ASSERT_EQ(seen.size(), 3u) << c.label;
        const std::vector<platform::framework::WindowMode>& modes = Platform().modes;
        ASSERT_EQ(modes.size(), 3u) << c.label;
        const bool startsWindowed = modes[0].windowed;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string at = std::string(c.label) + ", mode " + std::to_string(i);
            EXPECT_EQ(seen[i].BackBufferWidth, 800u) << at;
            EXPECT_EQ(seen[i].BackBufferHeight, 600u) << at;
            EXPECT_EQ(seen[i].Windowed != FALSE, modes[i].windowed) << at;
            EXPECT_EQ(modes[i].windowed, i % 2 == 0 ? startsWindowed : !startsWindowed) << at;
            if (modes[i].windowed) {
                EXPECT_EQ(modes[i].width, c.windowWidth) << at;
                EXPECT_EQ(modes[i].height, c.windowHeight) << at;
            }
        }
    }
}

TEST_F(FrameworkCoreTest, ResizingTheWindowKeepsTheDeviceAndTheSizeComesBackAfterFullScreen) {
    D3DPRESENT_PARAMETERS afterResize{};
    p_.actions[1] = [] { Queue(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1000, 500)); };
    p_.actions[3] = [&] {
        afterResize = DXUTGetDeviceSettings().d3d9.pp;
        Queue(WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltBit);
    };
    p_.actions[5] = [] { Queue(WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltBit); };
    EXPECT_EQ(RunProgram(p_, {"-quitafterframe:7"}), DXUT_EXIT_OK);
    // Only the two toggles reset the device; the resize did not.
    const std::vector<std::string> expected = {"created", "reset",  "frames",   "lost",
                                               "reset",   "frames", "lost",     "reset",
                                               "frames",  "lost",   "destroyed"};
    EXPECT_EQ(DeviceEvents(p_.events), expected);
    EXPECT_EQ(afterResize.BackBufferWidth, 800u);
    EXPECT_EQ(afterResize.BackBufferHeight, 600u);
    ASSERT_EQ(Platform().modes.size(), 3u);
    EXPECT_EQ(Platform().modes[2].width, 1000) << "the player's size, not the program's";
    EXPECT_EQ(Platform().modes[2].height, 500);
}

TEST_F(FrameworkCoreTest, HelpPrintsEveryOptionAndEndsBeforeAnythingOpens) {
    for (const char* arg : {"-help", "-?", "--help", "/HELP"}) {
        testing_support::ResetFake();
        Program p;
        testing::internal::CaptureStdout();
        const int code = RunProgram(p, {arg, "-width:1024"});
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, DXUT_EXIT_OK) << arg;
        EXPECT_EQ(p.exitCodeAfterLoop, DXUT_EXIT_OK) << arg;
        EXPECT_FALSE(Platform().windowOpen) << arg;
        EXPECT_TRUE(Platform().modes.empty()) << arg;
        EXPECT_TRUE(p.events.empty()) << arg;
        for (const auto& line : platform::framework::OptionHelpLines())
            EXPECT_NE(out.find(line.names), std::string::npos) << arg << ": " << line.names;
    }
}

TEST_F(FrameworkCoreTest, VerboseOptionTurnsTheNotesOn) {
    struct Case {
        std::vector<std::string> args;
        bool verbose;
    };
    const Case cases[] = {{{"-quitafterframe:1"}, false},
                          {{"-verbose", "-quitafterframe:1"}, true}};
    for (const Case& c : cases) {
        testing_support::ResetFake();
        platform::log::SetVerbose(false);
        Program p;
        RunProgram(p, c.args);
        EXPECT_EQ(platform::log::Verbose(), c.verbose) << c.args[0];
    }
    platform::log::SetVerbose(false);
}

// Every error reaches the terminal; a box shows it too where one may be shown, whatever the order
// of the options on the command line.
TEST_F(FrameworkCoreTest, ErrorTextsGoToStderrAndToABoxWhereOneMayBeShown) {
    struct Case {
        const char* label;
        bool display;
        bool boxesWork;
        bool showBoxes;  // DXUTInit's argument
        std::vector<std::string> args;
        bool box;
    };
    const Case cases[] = {
        {"a display", true, true, true, {"-width:abc"}, true},
        {"no display", false, true, true, {"-width:abc"}, false},
        {"-noerrormsgboxes", true, true, true, {"-noerrormsgboxes", "-width:abc"}, false},
        {"-noerrormsgboxes after it", true, true, true, {"-width:abc", "-noerrormsgboxes"}, false},
        {"-automation", true, true, true, {"-automation", "-width:abc"}, false},
        {"-automation after it", true, true, true, {"-width:abc", "/Automation"}, false},
        {"-headless", true, true, true, {"-width:abc", "-headless"}, false},
        {"the program asked for none", true, true, false, {"-width:abc"}, false},
        {"the box cannot be shown", true, false, true, {"-width:abc"}, false},
    };
    for (const Case& c : cases) {
        testing_support::ResetFake();
        Platform().display = c.display;
        Platform().boxesWork = c.boxesWork;
        Program p;
        p.showBoxes = c.showBoxes;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunProgram(p, c.args), DXUT_EXIT_CALLED_INCORRECTLY) << c.label;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Bad option -width:abc"), std::string::npos) << c.label << ": " << err;
        ASSERT_EQ(Platform().boxes.size(), c.box ? 1u : 0u) << c.label;
        // The error came before the window: its box waits for the title.
        if (c.box) {
            EXPECT_EQ(Platform().boxes[0].first, "Veerbird") << c.label;
            EXPECT_NE(err.find(Platform().boxes[0].second), std::string::npos) << c.label;
        }
        EXPECT_EQ(p.moves, 0) << c.label;
    }
}

// Media the program's loaders found nowhere are told once, in one message naming each missing
// file and every folder searched; the game plays on without them.
TEST_F(FrameworkCoreTest, MissingMediaAreToldOnceWithTheFoldersSearched) {
    const std::string root = testing::TempDir() + "veerbird-media-" + std::to_string(getpid());
    const std::string beside = root + "-beside", data = root + "-data";
    for (const std::string& folder : {beside, data})
        ASSERT_TRUE(std::filesystem::create_directory(folder)) << folder;
    {
        std::ofstream ammo(data + "/Ammo.X");  // found in the last folder: not missing
    }
    platform::io::SetMediaFoldersForTesting({{"/nowhere/at/all", "in the working folder"},
                                             {beside, "beside the program"},
                                             {data, "in the installed data folder"}});
    struct Case {
        const char* label;
        std::vector<std::string> args;
        bool box;
    };
    const Case cases[] = {
        {"a display", {}, true},
        {"-noerrormsgboxes before", {"-noerrormsgboxes"}, false},
        {"-noerrormsgboxes after", {"-quitafterframe:6", "-noerrormsgboxes"}, false},
        {"-automation", {"-automation"}, false},
    };
    for (const Case& c : cases) {
        testing_support::ResetFake();
        Platform().display = true;
        Program p;
        p.loadsMedia = true;
        p.actions[1] = [] { Queue(WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltBit); };
        std::vector<std::string> args = {"-quitafterframe:4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunProgram(p, args), DXUT_EXIT_OK) << c.label;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_GE(p.moves, 4) << c.label << ": the game plays on";
        ASSERT_EQ(Platform().boxes.size(), c.box ? 1u : 0u) << c.label << ", even after Alt+Enter";
        const std::string told = c.box ? Platform().boxes[0].second : err;
        for (const std::string& part : {std::string("Bird.X"), std::string("Skies.dds"),
                                        std::string("/nowhere/at/all"), beside, data})
            EXPECT_NE(told.find(part), std::string::npos) << c.label << ": " << part << "\n"
                                                          << told;
        EXPECT_EQ(told.find("Ammo.X"), std::string::npos) << c.label << ": " << told;
        EXPECT_NE(err.find(told), std::string::npos) << c.label << ": not on stderr too";
        EXPECT_EQ(err.find("media are missing"), err.rfind("media are missing")) << c.label;
    }
    platform::io::SetMediaFoldersForTesting({});
    for (const std::string& folder : {beside, data}) std::filesystem::remove_all(folder);
}

TEST_F(FrameworkCoreTest, BackEndFailuresEndTheRunBeforeAnyFrame) {
    struct Case {
        const char* label;
        std::function<void(Program&)> setUp;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"no display to start on", [](Program&) { Platform().startError = "No display here."; },
         DXUT_EXIT_NO_DIRECT3D, "No display here."},
        {"no window", [](Program&) { Platform().windowError = "No window here."; },
         DXUT_EXIT_NO_DIRECT3D, "No window here."},
        {"no Direct3D", [](Program& p) { p.noDirect3D = true; }, DXUT_EXIT_NO_DIRECT3D,
         "No fake Direct3D."},
    };
    for (const Case& c : cases) {
        testing_support::ResetFake();
        Program p;
        c.setUp(p);
        testing::internal::CaptureStderr();
        const int code = RunProgram(p, {"-noerrormsgboxes"});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.exitCode) << c.label;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.label << ": " << err;
        EXPECT_EQ(p.moves, 0) << c.label;
        EXPECT_TRUE(p.events.empty()) << c.label;
    }
}

}  // namespace
