// The Windows services the game calls: clock, key state, wide formatting and the C runtime's rand.
// Everything here is library-free; the framework and the tools steer it through host.h.
#pragma once

#include <cstdarg>

#include "platform/win32/types.h"

#ifdef _WIN32
#include <mmsystem.h>

#include <cstdlib>

// The real services, with two hooks of ours in front: the clock counts from program start (the
// game keeps readings as floats, exact only below 2^24 ms, and Windows counts from boot), and
// the key state also holds the keys of a -keys script. host.h steers both, as on Linux.
DWORD VeerbirdTimeGetTime();
SHORT VeerbirdGetAsyncKeyState(int virtualKey);
// Function-like, so that (timeGetTime)() still names the system's own.
#define timeGetTime() VeerbirdTimeGetTime()
#define GetAsyncKeyState(virtualKey) VeerbirdGetAsyncKeyState(virtualKey)

namespace crt {
// The C runtime's own generator, never seeded; its draws are counted (host.h).
int rand();
constexpr int RAND_MAX_VALUE = RAND_MAX;
}  // namespace crt
#else

// Milliseconds since program start, wrapping after 2^32. Counted from start rather than from
// system boot: the game stores readings as floats, which stay exact below 2^24 ms (4.6 hours).
DWORD timeGetTime();

// Virtual-key codes the game polls.
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;

// Top bit set while the key is held at the moment of the call; the pressed-since bit is never set.
SHORT GetAsyncKeyState(int virtualKey);

// Formats into buffer (no size: the caller's buffer must hold the result). Supports literal text,
// %d with an optional minimum width (space padded), %s for wide strings and %%. Returns the
// number of characters written, not counting the terminating null.
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
int wvsprintfW(LPWSTR buffer, LPCWSTR format, std::va_list args);

namespace crt {
// The classic Windows C runtime generator, never seeded: 0..32767, the same series every run.
int rand();
constexpr int RAND_MAX_VALUE = 0x7FFF;
}  // namespace crt
#endif
