// The framework's error reporting: the first failure's exit code, and its text in a message box
// or on stderr.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace platform::framework {

// Records a failure that ends the run: exitCode unless an earlier one was set, the loop told to
// quit, and text reported (at once, or when the window title is known). Returns result.
HRESULT Fail(int exitCode, HRESULT result, const std::string& text);

// Reports the waiting error text, if any: a box with the window title as caption where one may
// be shown, stderr otherwise. Shows -help's text first when it waits.
void ReportPending();

}  // namespace platform::framework
