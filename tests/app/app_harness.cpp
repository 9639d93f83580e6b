#include "tests/app/app_harness.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "app/callbacks.h"
#include "app/globals.h"
#include "app/start_up.h"
#include "game/game.h"
#include "platform/d3d9/unknown.h"
#include "platform/framework/framework_host.h"

namespace app_testing {

namespace {

AppRun& Of(void* context) {
    return *static_cast<AppRun*>(context);
}

HRESULT Created(IDirect3DDevice9* device, const D3DSURFACE_DESC* desc, void* c) {
    Of(c).events.push_back("created");
    Of(c).deviceType = DXUTGetDeviceSettings().d3d9.DeviceType;
    return DeviceCreated(device, desc, nullptr);
}
HRESULT Reset(IDirect3DDevice9* device, const D3DSURFACE_DESC* desc, void* c) {
    Of(c).events.push_back("reset");
    return DeviceReset(device, desc, nullptr);
}
void Lost(void* c) {
    Of(c).events.push_back("lost");
    DeviceLost(nullptr);
}
void Destroyed(void* c) {
    Of(c).events.push_back("destroyed");
    DeviceDestroyed(nullptr);
}
void Render(IDirect3DDevice9* device, double time, float elapsed, void* c) {
    if (!Of(c).drawn.empty()) Of(c).drawn.back() = true;
    RenderFrame(device, time, elapsed, nullptr);
}
void Move(double time, float elapsed, void* c) {
    AppRun& run = Of(c);
    AdvanceFrame(time, elapsed, nullptr);
    const long frame = static_cast<long>(run.states.size());
    run.states.push_back(GameInstance->state);
    run.drawn.push_back(false);
    if (run.everyFrame) run.everyFrame(frame);
    auto action = run.actions.find(frame);
    if (action != run.actions.end()) action->second();
}

}  // namespace

std::string MediaDir() {
    const std::string dir = std::string(VEERBIRD_SOURCE_DIR) + "/media";
    for (const char* name : {"Bird.X", "Ammo.X", "Skies.dds"}) {
        if (!std::ifstream(dir + "/" + name)) return "";
    }
    return dir;
}

std::string WriteKeyScript(const std::string& name, const std::string& text) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/veerbird-app-test-" +
                             std::to_string(getpid()) + "-" + name;
    std::ofstream(path) << text;
    return path;
}

void RunApp(AppRun& run, const std::vector<std::string>& args) {
    platform::framework::SetCommandLine(args);
    // The program's own callbacks, with those the run records wrapped.
    FrameworkCallbacks callbacks = kGameCallbacks;
    callbacks.deviceCreated = Created;
    callbacks.deviceReset = Reset;
    callbacks.frameRender = Render;
    callbacks.deviceLost = Lost;
    callbacks.deviceDestroyed = Destroyed;
    callbacks.frameMove = Move;
    RunGame(callbacks, &run);
    // As the process's entry does after wWinMain: shut-down can still find objects left alive.
    DXUTShutdown();
    run.exitCode = DXUTGetExitCode();
}

void PressKey(int sdlKey, int sdlScancode, unsigned short mod) {
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sdlKey;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
}

void PushWindowEvent(unsigned char which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    SDL_PushEvent(&e);
}

void MediaFolderTest::SetUp() {
    media_ = MediaDir();
    // The media are part of the repository: without them these tests would test nothing.
    ASSERT_FALSE(media_.empty()) << "media/ is missing Bird.X, Ammo.X or Skies.dds";
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(media_.c_str()), 0);
    liveBefore_ = platform::LiveObjectCount();
}

void MediaFolderTest::TearDown() {
    if (media_.empty()) return;
    EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "objects left alive";
    EXPECT_EQ(chdir(cwd_), 0);
}

int MediaFolderTest::ExpectedExit(const AppRun& run) {
    return run.deviceType == D3DDEVTYPE_REF ? DXUT_EXIT_REFERENCE_DEVICE : DXUT_EXIT_OK;
}

}  // namespace app_testing
