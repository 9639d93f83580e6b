// The sample framework as the game uses it: callbacks, set-up, window, device, main loop and
// exit code, named as the framework names them. Everything runs on the main-loop thread.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/framework/win32_messages.h"
#include "platform/win32/types.h"

#ifndef _WIN32
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
#endif

// Results of the framework's own calls.
constexpr HRESULT DXUTERR_NODIRECT3D = MakeHResult(0x80040E01u);
constexpr HRESULT DXUTERR_NOCOMPATIBLEDEVICES = MakeHResult(0x80040E02u);
constexpr HRESULT DXUTERR_MEDIANOTFOUND = MakeHResult(0x80040E03u);
constexpr HRESULT DXUTERR_NONZEROREFCOUNT = MakeHResult(0x80040E04u);
constexpr HRESULT DXUTERR_CREATINGDEVICE = MakeHResult(0x80040E05u);
constexpr HRESULT DXUTERR_RESETTINGDEVICE = MakeHResult(0x80040E06u);
constexpr HRESULT DXUTERR_CREATINGDEVICEOBJECTS = MakeHResult(0x80040E07u);
constexpr HRESULT DXUTERR_RESETTINGDEVICEOBJECTS = MakeHResult(0x80040E08u);
constexpr HRESULT DXUTERR_DEVICEREMOVED = MakeHResult(0x80040E0Au);
constexpr HRESULT DXUTERR_INVALIDCALL = MakeHResult(0x80040E0Bu);

// Exit codes, as DXUTGetExitCode reports them.
enum DXUTExitCode : int {
    DXUT_EXIT_OK = 0,
    DXUT_EXIT_CALLED_INCORRECTLY = 1,
    DXUT_EXIT_NO_DIRECT3D = 2,
    DXUT_EXIT_NO_COMPATIBLE_DEVICE = 3,
    DXUT_EXIT_MEDIA_NOT_FOUND = 4,
    DXUT_EXIT_OBJECTS_ALIVE = 5,
    DXUT_EXIT_CREATING_DEVICE = 6,
    DXUT_EXIT_RESETTING_DEVICE = 7,
    DXUT_EXIT_CREATING_DEVICE_OBJECTS = 8,
    DXUT_EXIT_RESETTING_DEVICE_OBJECTS = 9,
    DXUT_EXIT_REFERENCE_DEVICE = 10,
    DXUT_EXIT_DEVICE_REMOVED = 11,
    DXUT_EXIT_CAPTURE_FAILED = 12,  // ours: a -capture file was not written
};

enum DXUTDeviceVersion { DXUT_D3D9_DEVICE = 0 };

struct DXUTD3D9DeviceSettings {
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    D3DFORMAT AdapterFormat;
    DWORD BehaviorFlags;
    D3DPRESENT_PARAMETERS pp;
};

struct DXUTDeviceSettings {
    DXUTDeviceVersion ver;
    DXUTD3D9DeviceSettings d3d9;
};

// ---- Callbacks: each gets back the context pointer given when it was registered ----

using LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE = bool (*)(D3DCAPS9* caps, D3DFORMAT adapterFormat,
                                                      D3DFORMAT backBufferFormat, bool windowed,
                                                      void* userContext);
using LPDXUTCALLBACKD3D9DEVICECREATED = HRESULT (*)(IDirect3DDevice9* device,
                                                    const D3DSURFACE_DESC* backBuffer,
                                                    void* userContext);
using LPDXUTCALLBACKD3D9DEVICERESET = HRESULT (*)(IDirect3DDevice9* device,
                                                  const D3DSURFACE_DESC* backBuffer,
                                                  void* userContext);
using LPDXUTCALLBACKD3D9FRAMERENDER = void (*)(IDirect3DDevice9* device, double time,
                                               float elapsedTime, void* userContext);
using LPDXUTCALLBACKD3D9DEVICELOST = void (*)(void* userContext);
using LPDXUTCALLBACKD3D9DEVICEDESTROYED = void (*)(void* userContext);
using LPDXUTCALLBACKMODIFYDEVICESETTINGS = bool (*)(DXUTDeviceSettings* settings,
                                                    void* userContext);
using LPDXUTCALLBACKMSGPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          bool* noFurtherProcessing, void* userContext);
using LPDXUTCALLBACKFRAMEMOVE = void (*)(double time, float elapsedTime, void* userContext);

// Asked once per candidate device while the framework chooses one.
void DXUTSetCallbackD3D9DeviceAcceptable(LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE callback,
                                         void* userContext = nullptr);
// After a device is created; a failure ends the program with exit code 8.
void DXUTSetCallbackD3D9DeviceCreated(LPDXUTCALLBACKD3D9DEVICECREATED callback,
                                      void* userContext = nullptr);
// After creation and after every successful Reset; a failure ends the program with code 9.
void DXUTSetCallbackD3D9DeviceReset(LPDXUTCALLBACKD3D9DEVICERESET callback,
                                    void* userContext = nullptr);
// Draws a frame; the framework presents it afterwards.
void DXUTSetCallbackD3D9FrameRender(LPDXUTCALLBACKD3D9FRAMERENDER callback,
                                    void* userContext = nullptr);
// Before the device is reset or released.
void DXUTSetCallbackD3D9DeviceLost(LPDXUTCALLBACKD3D9DEVICELOST callback,
                                   void* userContext = nullptr);
// After the lost callback, when the device is released.
void DXUTSetCallbackD3D9DeviceDestroyed(LPDXUTCALLBACKD3D9DEVICEDESTROYED callback,
                                        void* userContext = nullptr);
// Before a device is created or changed; may edit the settings; false refuses them.
void DXUTSetCallbackDeviceChanging(LPDXUTCALLBACKMODIFYDEVICESETTINGS callback,
                                   void* userContext = nullptr);
// Every window message, before the framework's own handling.
void DXUTSetCallbackMsgProc(LPDXUTCALLBACKMSGPROC callback, void* userContext = nullptr);
// Once per pass of the main loop with no message waiting, before the frame is drawn.
void DXUTSetCallbackFrameMove(LPDXUTCALLBACKFRAMEMOVE callback, void* userContext = nullptr);

// ---- Set-up, in the order a program calls them ----

// Reads the command line (when parseCommandLine) and extraCommandParams; a refused option is
// reported and ends the program (exit code 1, or 2 for an unavailable API). threadSafe is
// accepted and ignored: everything runs on one thread.
HRESULT DXUTInit(bool parseCommandLine = true, bool showMsgBoxOnError = true,
                 const WCHAR* extraCommandParams = nullptr, bool threadSafe = false);
// Which of Alt+Enter, Escape and Pause the framework handles itself.
void DXUTSetHotkeyHandling(bool altEnterToggleFullScreen = true, bool escapeToQuit = true,
                           bool pauseToToggleTimePause = true);
// Cursor in full screen: shown or hidden, confined to the window or free.
void DXUTSetCursorSettings(bool showCursorWhenFullScreen = false,
                           bool clipCursorWhenFullScreen = false);
// Opens the window (hidden until the device exists) with the program's own icon when hIcon is
// null; CW_USEDEFAULT centres it. -startx/-starty override the position.
HRESULT DXUTCreateWindow(const WCHAR* title = L"Direct3D Window", HINSTANCE hInstance = nullptr,
                         HICON hIcon = nullptr, HMENU hMenu = nullptr, int x = CW_USEDEFAULT,
                         int y = CW_USEDEFAULT);
// Chooses, creates and announces the device; width or height 0 means 640 x 480. The command
// line's -windowed, -fullscreen, -width, -height, -adapter, -forcehal, -forceref and
// -forcevsync override the arguments.
HRESULT DXUTCreateDevice(bool windowed = true, int suggestedWidth = 0, int suggestedHeight = 0);
// Runs until the window closes (or -quitafterframe); returns at once after a start-up failure.
// With vsync on (the default; -forcevsync:0 turns it off) a window on a display presents at
// the display's rate, held by the driver or, where the driver ignores the swap interval, by
// sleeping until each frame is due. Headless and offscreen runs present as fast as they can
// unless -forcevsync:1 asks for the display's rate (60 Hz there).
HRESULT DXUTMainLoop(HACCEL accelerators = nullptr);
// Releases the device (lost, destroyed), the window and the display connection. Sets exit code
// 5 when objects are still alive afterwards; a non-zero exitCode is recorded first.
void DXUTShutdown(int exitCode = 0);

// ---- Queries and actions ----

int DXUTGetExitCode();
IDirect3D9* DXUTGetD3D9Object();
IDirect3DDevice9* DXUTGetD3D9Device();
HWND DXUTGetHWND();
// Switches between windowed and full screen: Reset when it can, re-creation when it cannot.
HRESULT DXUTToggleFullScreen();
bool DXUTIsWindowed();
DXUTDeviceSettings DXUTGetDeviceSettings();
// The framework's clock (seconds) and the length of the last frame; frozen while paused.
double DXUTGetTime();
float DXUTGetElapsedTime();
// Pauses (true) or resumes (false) the clock and the drawing; calls nest.
void DXUTPause(bool pauseTime, bool pauseRendering);
bool DXUTIsTimePaused();
bool DXUTIsRenderingPaused();
// Frames per second and the device in one line, or an empty text with -nostats.
const WCHAR* DXUTGetFrameStats(bool showFPS = true);
// True with -automation: error texts go to stderr instead of message boxes.
bool DXUTGetAutomation();
