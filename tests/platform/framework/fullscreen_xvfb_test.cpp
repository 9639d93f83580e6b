// Full screen on a bare X server (Xvfb, no window manager): Alt+Enter covers the whole screen
// with the window and back again, and the back buffer keeps the program's 800 by 600. Skipped,
// visibly, where Xvfb is not installed.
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

#include "platform/framework/dxut.h"
#include "platform/framework/framework_host.h"
#include "tests/platform/framework/fake_direct3d.h"

namespace {

using testing_support::FakeDirect3D;
using testing_support::FakeDirect3DConfig;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// An Xvfb of its own on a display number it picks, for the life of the test.
class Xvfb {
  public:
    bool Start(std::string* why) {
        int ready[2];
        if (pipe(ready) != 0) return Why(why, "no pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            const std::string screen =
                std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
            // -noreset: the server otherwise resets when its last client leaves, and a run
            // that connects during the reset finds no display.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        if (pid_ < 0) return Why(why, "no fork");
        // Xvfb writes its display number once it accepts clients; nothing when it fails.
        std::string number;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (number.empty()) return Why(why, "Xvfb did not start");
        display_ = ":" + number;
        return true;
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& Display() const { return display_; }

  private:
    static bool Why(std::string* why, const char* text) {
        *why = text;
        return false;
    }
    pid_t pid_ = -1;
    std::string display_;
};

bool XvfbInstalled() {
    return std::system("command -v Xvfb > /dev/null 2>&1") == 0;
}

// Where the X server has the window, whatever SDL believes.
struct Placement {
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
};

Placement ServerPlacement(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Placement p;
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return p;
    ::Display* display = info.info.x11.display;
    XSync(display, False);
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
    DXUTSetCallbackD3D9DeviceCreated(Created, &run);
    DXUTSetCallbackD3D9DeviceReset(Reset, &run);
    DXUTSetCallbackD3D9FrameRender(Render, &run);
    DXUTSetCallbackFrameMove(Move, &run);
    DXUTInit(true, false, nullptr, false);
    DXUTSetHotkeyHandling(true, true, true);
    DXUTCreateWindow(L"Veerbird");
    DXUTCreateDevice(true, 800, 600);
    DXUTMainLoop();
    DXUTShutdown();
    return DXUTGetExitCode();
}

class BareXServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
        std::string why;
        ASSERT_TRUE(server_.Start(&why)) << why;
        setenv("DISPLAY", server_.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    Xvfb server_;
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

TEST_F(BareXServerTest, AltEnterCoversTheScreenAndComesBackWithTheBackBufferUnchanged) {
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
            before = ServerPlacement(reinterpret_cast<SDL_Window*>(DXUTGetHWND()));
            PressAltEnter();
        };
        run.actions[4] = [&] {
            full = ServerPlacement(reinterpret_cast<SDL_Window*>(DXUTGetHWND()));
            fullBackBuffer = run.backBuffer;
            fullWindowed = DXUTIsWindowed();
            PressAltEnter();
        };
        run.actions[7] = [&] {
            after = ServerPlacement(reinterpret_cast<SDL_Window*>(DXUTGetHWND()));
        };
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
        ExpectPlacement(after, -1, -1, c.windowWidth, c.windowHeight,
                        std::string(c.label) + ", windowed again");
        EXPECT_EQ(run.backBuffer.Width, 800u) << c.label;
        EXPECT_EQ(run.backBuffer.Height, 600u) << c.label;
    }
}

TEST_F(BareXServerTest, FullScreenFromTheStartCoversTheScreen) {
    ProgramRun run;
    Placement full;
    run.actions[2] = [&] { full = ServerPlacement(reinterpret_cast<SDL_Window*>(DXUTGetHWND())); };
    EXPECT_EQ(RunProgram(run, {"-fullscreen", "-quitafterframe:3", "-forcevsync:0"}), DXUT_EXIT_OK);
    ExpectPlacement(full, 0, 0, kScreenWidth, kScreenHeight, "-fullscreen");
    EXPECT_EQ(run.backBuffer.Width, 800u);
    EXPECT_EQ(run.backBuffer.Height, 600u);
}

}  // namespace
