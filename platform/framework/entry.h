// The program's entry point, which the program defines and the framework's main calls.
#pragma once

#include "platform/win32/types.h"

#ifndef _WIN32
constexpr int SW_SHOWDEFAULT = 10;
#endif

// Windows' entry point of a Unicode GUI program: commandLine holds the arguments without the
// program name. Returns the process exit code.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                    int showCommand);
