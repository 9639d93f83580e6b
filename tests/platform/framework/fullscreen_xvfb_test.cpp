// The window on an X server of its own (Xvfb), with no window manager and with one: Alt+Enter
// covers the whole screen and comes back to the window's size and place, the back buffer keeps
// the program's 800 by 600, and a window asked larger than the screen is shrunk onto it. Skipped,
// visibly, where Xvfb (or the window manager) is not installed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <X11/Xatom.h>

#include <chrono>
#include <thread>

#include "app/registration.h"
#include "platform/framework/dxut.h"
#include "platform/framework/framework_host.h"
#include "tests/platform/framework/fake_direct3d.h"
#include "tools/xserver/x_server.h"

namespace {

using testing_support::FakeDirect3D;
using testing_support::FakeDirect3DConfig;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// Where the X server has the window, whatever SDL believes.
struct Placement {
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
};

// The window manager's frame around the window (_NET_FRAME_EXTENTS), or none.
struct Extents {
    long left = 0, right = 0, top = 0, bottom = 0;
};

Extents FrameExtents(::Display* display, ::Window window) {
    Extents e;
    const Atom atom = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (atom == None) return e;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        count == 4 && format == 32) {
        const long* v = reinterpret_cast<const long*>(data);
        e = {v[0], v[1], v[2], v[3]};
    }
    if (data) XFree(data);
    return e;
}

Placement ServerPlacement(SDL_Window* window, Extents* extents = nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Placement p;
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return p;
    ::Display* display = info.info.x11.display;
    XSync(display, False);
    if (extents) *extents = FrameExtents(display, info.info.x11.window);
    ::Window root = 0;
    ::Window child = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth);
    XTranslateCoordinates(display, info.info.x11.window, root, 0, 0, &p.x, &p.y, &child);
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    return p;
}

struct ProgramRun {
    std::map<long, std::function<void()>> actions;
    std::vector<std::string> events;
    D3DSURFACE_DESC backBuffer{};
    long moves = 0;
};

ProgramRun& Of(void* c) {
    return *static_cast<ProgramRun*>(c);
}

IDirect3D9* MakeDirect3D(void*) {
    return new FakeDirect3D(FakeDirect3DConfig{});
}
HRESULT Created(IDirect3DDevice9*, const D3DSURFACE_DESC* desc, void* c) {
    Of(c).events.push_back("created");
    Of(c).backBuffer = *desc;
    return S_OK;
}
HRESULT Reset(IDirect3DDevice9*, const D3DSURFACE_DESC* desc, void* c) {
    Of(c).events.push_back("reset");
    Of(c).backBuffer = *desc;
    return S_OK;
}
void Render(IDirect3DDevice9* device, double, float, void*) {
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->EndScene();
}
void Move(double, float, void* c) {
    ProgramRun& run = Of(c);
    const long frame = run.moves++;
    auto action = run.actions.find(frame);
    if (action != run.actions.end()) action->second();
}

void PressAltEnter() {
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.keysym.mod = KMOD_LALT;
        SDL_PushEvent(&e);
    }
}

int RunProgram(ProgramRun& run, const std::vector<std::string>& args) {
    platform::framework::SetCommandLine(args);
    platform::framework::SetDirect3DFactory(&MakeDirect3D, nullptr);
    RegisterCallbacks({nullptr, Created, Reset, Render, nullptr, nullptr, nullptr, nullptr, Move},
                      &run);
    DXUTInit(true, false, nullptr, false);
    DXUTSetHotkeyHandling(true, true, true);
    DXUTCreateWindow(L"Veerbird");
    DXUTCreateDevice(true, 800, 600);
    DXUTMainLoop();
    DXUTShutdown();
    return DXUTGetExitCode();
}

// The tests below on an X server of their own: bare, or with a window manager.
class XServerTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!xserver::XvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
        if (GetParam() && !xserver::WindowManagerInstalled())
            GTEST_SKIP() << "no window manager to test with (apt-get install openbox)";
        std::string why;
        ASSERT_TRUE(server_.Start(kScreenWidth, kScreenHeight, GetParam(), &why)) << why;
        setenv("DISPLAY", server_.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    // A window manager answers in its own time: the frames that look wait for it.
    void Settle() const {
        std::this_thread::sleep_for(std::chrono::milliseconds(GetParam() ? 400 : 20));
    }
    Placement Now(Extents* extents = nullptr) const {
        Settle();
        return ServerPlacement(reinterpret_cast<SDL_Window*>(DXUTGetHWND()), extents);
    }
    xserver::XServer server_;
};

void ExpectPlacement(const Placement& p, int x, int y, int width, int height,
                     const std::string& label) {
    EXPECT_EQ(p.width, width) << label;
    EXPECT_EQ(p.height, height) << label;
    if (x >= 0) {
        EXPECT_EQ(p.x, x) << label;
    }
    if (y >= 0) {
        EXPECT_EQ(p.y, y) << label;
    }
}

TEST_P(XServerTest, AltEnterCoversTheScreenAndComesBackWithTheBackBufferUnchanged) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        int windowWidth;
        int windowHeight;
    };
    const Case cases[] = {
        {"the game's size", {}, 800, 600},
        {"-width:1024 -height:600", {"-width:1024", "-height:600"}, 1024, 600},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        Placement before;
        Placement full;
        Placement after;
        D3DSURFACE_DESC fullBackBuffer{};
        bool fullWindowed = true;
        run.actions[1] = [&] {
            before = Now();
            PressAltEnter();
        };
        run.actions[4] = [&] {
            full = Now();
            fullBackBuffer = run.backBuffer;
            fullWindowed = DXUTIsWindowed();
            PressAltEnter();
        };
        run.actions[7] = [&] { after = Now(); };
        std::vector<std::string> args = {"-quitafterframe:8", "-forcevsync:0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(RunProgram(run, args), DXUT_EXIT_OK) << c.label;
        ExpectPlacement(before, -1, -1, c.windowWidth, c.windowHeight,
                        std::string(c.label) + ", windowed");
        EXPECT_FALSE(fullWindowed) << c.label;
        ExpectPlacement(full, 0, 0, kScreenWidth, kScreenHeight,
                        std::string(c.label) + ", full screen");
        EXPECT_EQ(fullBackBuffer.Width, 800u) << c.label;
        EXPECT_EQ(fullBackBuffer.Height, 600u) << c.label;
        ExpectPlacement(after, before.x, before.y, c.windowWidth, c.windowHeight,
                        std::string(c.label) + ", windowed again");
        EXPECT_EQ(run.backBuffer.Width, 800u) << c.label;
        EXPECT_EQ(run.backBuffer.Height, 600u) << c.label;
    }
}

TEST_P(XServerTest, FullScreenFromTheStartCoversTheScreen) {
    ProgramRun run;
    Placement full;
    run.actions[2] = [&] { full = Now(); };
    EXPECT_EQ(RunProgram(run, {"-fullscreen", "-quitafterframe:3", "-forcevsync:0"}), DXUT_EXIT_OK);
    ExpectPlacement(full, 0, 0, kScreenWidth, kScreenHeight, "-fullscreen");
    EXPECT_EQ(run.backBuffer.Width, 800u);
    EXPECT_EQ(run.backBuffer.Height, 600u);
}

// The player moved the window (as a drag ends: the window at its new place), then went full
// screen and back: it is where they put it, at its size.
TEST_P(XServerTest, AWindowMovedComesBackThereAfterFullScreen) {
    ProgramRun run;
    Placement moved, after;
    run.actions[1] = [&] {
        Now();
        SDL_SetWindowPosition(reinterpret_cast<SDL_Window*>(DXUTGetHWND()), 60, 70);
        moved = Now();
        PressAltEnter();
    };
    run.actions[3] = [&] {
        Now();
        PressAltEnter();
    };
    run.actions[5] = [&] { after = Now(); };
    EXPECT_EQ(RunProgram(run, {"-quitafterframe:6", "-forcevsync:0"}), DXUT_EXIT_OK);
    ExpectPlacement(moved, 60, 70, 800, 600, "moved");
    ExpectPlacement(after, 60, 70, 800, 600, "after Alt+Enter twice");
}

// 1600 pixels wide on a 1280-wide screen: shrunk, its shape kept, and wholly on the screen with
// its frame, title bar and buttons within reach; a line says so.
TEST_P(XServerTest, AWindowLargerThanTheScreenIsShrunkOntoIt) {
    ProgramRun run;
    Placement p;
    Extents frame;
    run.actions[2] = [&] { p = Now(&frame); };
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram(run, {"-width:1600", "-height:600", "-quitafterframe:3", "-forcevsync:0"}),
              DXUT_EXIT_OK);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is larger than the screen"), std::string::npos) << err;
    EXPECT_GE(p.x - frame.left, 0) << p.x;
    EXPECT_GE(p.y - frame.top, 0) << p.y;
    EXPECT_LE(p.x + p.width + frame.right, kScreenWidth) << p.x << " + " << p.width;
    EXPECT_LE(p.y + p.height + frame.bottom, kScreenHeight) << p.y << " + " << p.height;
    EXPECT_GT(p.width, 1200);
    EXPECT_LE(std::abs(p.width * 600 - p.height * 1600), 1600) << p.width << " x " << p.height;
    EXPECT_EQ(run.backBuffer.Width, 800u);
}

INSTANTIATE_TEST_SUITE_P(Screens, XServerTest, ::testing::Values(false, true),
                         [](const auto& param) {
                             return std::string(param.param ? "WithAWindowManager" : "Bare");
                         });

}  // namespace
