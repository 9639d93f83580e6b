// The framework's error reporting: the first failure's exit code, and its text on stderr and in a
// message box.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace platform::framework {

// Records a failure that ends the run: exitCode unless an earlier one was set, the loop told to
// quit, and text reported (at once, or when the window title is known). Returns result.
HRESULT Fail(int exitCode, HRESULT result, const std::string& text);

// Reports the waiting error text, if any (Report). Shows -help's text first when it waits.
void ReportPending();

// Tells the player text on standard error and, where one may be shown, in a box with the window
// title as caption.
void Report(const std::string& text);

// Once a run, after a device is ready: the game's media that its loaders did not find, named in
// one message (Report) with the folders searched. The game plays on without them.
void ReportMissingMedia();

}  // namespace platform::framework
