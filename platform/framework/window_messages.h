// Window messages on their way to the program: the message callback first, then the
// framework's own handling (Alt+Enter, Escape, Pause, minimising, repainting, closing).
#pragma once

#include "platform/framework/win32_messages.h"

namespace platform::framework {

// Hands one message to the message callback and, unless it took the message, to the framework.
void SendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Ends the run as closing the window does: hidden at once, WM_DESTROY sent, the loop stops.
void CloseWindow();

}  // namespace platform::framework
