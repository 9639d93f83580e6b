#include "platform/framework/window_messages.h"

#include "platform/framework/frame_step.h"
#include "platform/framework/framework_state.h"
#include "platform/framework/journaling.h"
#include "platform/log/log.h"

namespace platform::framework {

namespace {

void HandleOwnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    Framework& f = Instance();
    const bool repeated = (lParam & kKeyWasDownBit) != 0;
    switch (message) {
        case WM_SYSKEYDOWN:
            if (wParam == VK_RETURN && (lParam & kKeyAltBit) && f.setup.handleAltEnter &&
                !repeated) {
                // A new device makes a new game, which the recorded run did not have.
                if (Replaying()) {
                    log::WarnOnce("alt+enter in replay",
                                  "Alt+Enter does nothing during a replay: start it with "
                                  "-fullscreen to watch it full screen.");
                } else {
                    DXUTToggleFullScreen();
                }
            }
            break;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE && f.setup.handleEscape) {
                SendWindowMessage(WM_CLOSE, 0, 0);
            } else if (wParam == VK_PAUSE && f.setup.handlePause && !repeated) {
                f.loop.userTimePause = !f.loop.userTimePause;
            } else if (wParam == VK_F2 && !repeated) {
                KeepBestGameNow();
            }
            break;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED && !f.loop.minimised) {
                f.loop.minimised = true;
                DXUTPause(true, true);
            } else if (wParam != SIZE_MINIMIZED && f.loop.minimised) {
                f.loop.minimised = false;
                DXUTPause(false, false);
            }
            // The player's size comes back after full screen; the device stays as it is, as
            // Present scales the back buffer into whatever the window is.
            if (wParam == SIZE_RESTORED && LOWORD(lParam) > 0 && HIWORD(lParam) > 0 &&
                f.device.device && f.device.settings.d3d9.pp.Windowed) {
                f.device.windowWidth = LOWORD(lParam);
                f.device.windowHeight = HIWORD(lParam);
            }
            break;
        case WM_PAINT:
            // While drawing is paused the window still shows the last state when uncovered.
            if (f.device.device && !f.device.lost && !f.loop.minimised &&
                f.loop.renderingPauses > 0 && !Replaying()) {
                JournalDrawing();
                RenderAndPresent();
            }
            break;
        case WM_CLOSE:
            CloseWindow();
            break;
        default:
            break;
    }
}

}  // namespace

void SendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const auto& proc = Instance().callbacks.msgProc;
    if (proc.function) {
        bool noFurtherProcessing = false;
        proc.function(PlatformBackend().Window(), message, wParam, lParam, &noFurtherProcessing,
                      proc.context);
        if (noFurtherProcessing) return;
    }
    HandleOwnMessage(message, wParam, lParam);
}

void CloseWindow() {
    Framework& f = Instance();
    if (f.loop.closed) return;
    f.loop.closed = true;
    f.loop.quitting = true;
    // The window stays until shut-down: the device draws on it until it is released.
    PlatformBackend().ConcealWindow();
    SendWindowMessage(WM_DESTROY, 0, 0);
}

}  // namespace platform::framework
