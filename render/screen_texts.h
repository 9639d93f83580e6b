// The three screen texts: their formats, buffer sizes and the time arithmetic behind them.
#pragma once

#include "platform/win32/types.h"
#include "render/layout.h"

namespace screen_texts {

// Buffer sizes in wide characters, terminating null included. Each holds the longest text its
// format can produce: every %d of a 32-bit int is at most 11 characters.
constexpr int kTimeTextSize = 20;
constexpr int kResultTextSize = 60;
constexpr int kTitleTextSize = 60;

constexpr const wchar_t* kTimeTextFormat = L"기록 %d";
constexpr const wchar_t* kResultTextFormat =
    L"격추당했습니다!\n당신의 기록 : %4d.%3d\n[엔터키를 누르세요]";
constexpr const wchar_t* kTitleTextFormat = L"Veerbird!\n[시작하려면 엔터키를 누르세요]";

// Their rectangles in back-buffer pixels: the time at the top left; the title and the result
// centred, line by line, from 350 down to the bottom of the back buffer.
constexpr RECT kTimeTextRect = {10, 10, 200, 40};
constexpr RECT kCentredTextRect = {0, 350, kBackBufferWidth, kBackBufferHeight};

// Whole seconds from startTime to the clock reading now (the exact unsigned count, not rounded
// to float first), truncated.
int RunningSeconds(DWORD now, float startTime);

struct FinalTime {
    int seconds;
    int milliseconds;
};
// shotDownTime - startTime as whole seconds and the milliseconds left over, both truncated.
FinalTime ResultTime(float shotDownTime, float startTime);

}  // namespace screen_texts
