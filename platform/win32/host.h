// The host's side of the Win32 stand-ins: where the clock and the key state come from.
// The framework, the simulator and the tests set these; game code never includes this file.
#pragma once

#include <cstdint>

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
// Told every answer timeGetTime and GetAsyncKeyState give, in the order given (the replay
// journal's recorder). Called on the main-loop thread, inside the game's own call.
class AnswerObserver {
  public:
    virtual void ClockAnswered(DWORD ms) = 0;
    virtual void KeyAnswered(int virtualKey, bool held) = 0;

  protected:
    ~AnswerObserver() = default;
};
// Null stops the telling.
void SetAnswerObserver(AnswerObserver* observer);
// The last reading timeGetTime gave (0 before the first): the clock a frame saw, for traces.
DWORD LastClockAnswer();

// Puts crt::rand back in its never-seeded state (for tests that compare runs in one process).
void ResetRand();
// Draws crt::rand has made since the program started or the last ResetRand.
std::uint64_t RandDraws();
// Makes count draws and drops them: a replay of a game cut from a longer run starts the series
// where that run had it.
void SkipRand(std::uint64_t count);

}  // namespace win32host
