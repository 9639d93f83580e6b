// The host's side of the Win32 stand-ins: where the clock and the key state come from.
// The framework, the simulator and the tests set these; game code never includes this file.
#pragma once

#include "platform/win32/types.h"

namespace win32host {

// timeGetTime() returns source(context) while a source is set; null restores the real clock
// (milliseconds since program start).
using ClockSource = DWORD (*)(void* context);
void SetClockSource(ClockSource source, void* context);
// Every timeGetTime() returns ms until the next call of SetFixedTime or SetClockSource.
void SetFixedTime(DWORD ms);

// GetAsyncKeyState reports a key held when isHeld(vk, context) says so; null restores the
// key table below, which starts with nothing held.
using KeySource = bool (*)(int virtualKey, void* context);
void SetKeySource(KeySource isHeld, void* context);
void SetKeyHeld(int virtualKey, bool held);
void ReleaseAllKeys();

// Starts the real clock's count again from 0, as at program start (a browser page's next run).
void RestartClock();

// Puts crt::rand back in its never-seeded state (for tests that compare runs in one process).
void ResetRand();

}  // namespace win32host
