// The framework's one instance, shared by the core's files: what the program handed in, the
// device and its lifecycle flags, and the main loop's clock and counters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/backend.h"
#include "platform/framework/dxut.h"
#include "platform/framework/enumeration.h"
#include "platform/framework/frame_pacer.h"
#include "platform/framework/framework_host.h"
#include "platform/framework/journaling.h"
#include "platform/framework/keys.h"
#include "platform/framework/options.h"

namespace platform::framework {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

template <typename Function>
struct Callback {
    Function function = nullptr;
    void* context = nullptr;
};

struct Callbacks {
    Callback<LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE> deviceAcceptable;
    Callback<LPDXUTCALLBACKD3D9DEVICECREATED> deviceCreated;
    Callback<LPDXUTCALLBACKD3D9DEVICERESET> deviceReset;
    Callback<LPDXUTCALLBACKD3D9FRAMERENDER> frameRender;
    Callback<LPDXUTCALLBACKD3D9DEVICELOST> deviceLost;
    Callback<LPDXUTCALLBACKD3D9DEVICEDESTROYED> deviceDestroyed;
    Callback<LPDXUTCALLBACKMODIFYDEVICESETTINGS> deviceChanging;
    Callback<LPDXUTCALLBACKMSGPROC> msgProc;
    Callback<LPDXUTCALLBACKFRAMEMOVE> frameMove;
};

// What the program and the command line asked for.
struct Setup {
    bool initialised = false;
    std::vector<std::string> commandLine;
    Direct3DFactory factory = nullptr;
    void* factoryContext = nullptr;
    Options options;
    bool showMessageBoxes = true;
    bool handleAltEnter = true;
    bool handleEscape = true;
    bool handlePause = true;
    bool showCursorFullScreen = false;
    bool clipCursorFullScreen = false;
    std::unique_ptr<ScriptedKeys> scriptedKeys;
    JournalState journal;
    long liveObjectsAtStart = 0;
};

// Errors and -help found before the window has a title wait for it: it is the boxes' caption.
struct Reporting {
    std::string title = "Direct3D Window";
    bool titleKnown = false;
    std::string pendingError;
    bool mediaReported = false;  // the missing media are told once a run
    bool helpPending = false;
};

struct DeviceState {
    bool started = false;  // the back-end's Start succeeded
    bool windowOpen = false;
    IDirect3D9* d3d = nullptr;
    std::vector<DeviceCandidate> candidates;
    IDirect3DDevice9* device = nullptr;
    DXUTDeviceSettings settings{};
    // The back buffer keeps the program's size in every mode and window size: the game lays
    // out its picture for it, and Present scales it into the window.
    int backBufferWidth = kDefaultWidth;
    int backBufferHeight = kDefaultHeight;
    int windowWidth = kDefaultWidth;  // client size while windowed: -width/-height, or a resize
    int windowHeight = kDefaultHeight;
    bool objectsCreated = false;  // the created callback succeeded; destroyed is owed
    bool objectsReset = false;    // the reset callback succeeded; lost is owed
    bool lost = false;
    bool leaked = false;
    bool ranOnReference = false;
};

struct LoopState {
    int exitCode = DXUT_EXIT_OK;
    bool failed = false;
    bool quitting = false;
    bool closed = false;
    bool minimised = false;
    bool captureFailed = false;
    bool capturesChecked = false;  // the unreached ones reported
    int timePauses = 0;
    int renderingPauses = 0;
    bool userTimePause = false;
    double time = 0.0;
    float elapsed = 0.0f;
    double lastTick = 0.0;  // back-end seconds at the last clock advance
    long frameMoves = 0;
    long currentFrame = 0;
    FramePacer pacer;
    // For DXUTGetFrameStats.
    double statsStart = 0.0;
    long statsFrames = 0;
    double fps = 0.0;
    std::wstring stats;
};

struct Framework {
    Callbacks callbacks;
    Setup setup;
    Reporting reporting;
    DeviceState device;
    LoopState loop;
};

Framework& Instance();

// True when a person sees the window: a display, and no -headless.
bool DisplaySeen();

}  // namespace platform::framework
