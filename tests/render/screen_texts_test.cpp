// The screen texts' time arithmetic and the proof that each buffer holds its longest text.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>

#include <gtest/gtest.h>

#include "platform/win32/win32.h"
#include "render/screen_texts.h"

namespace {

using namespace screen_texts;

TEST(ScreenTexts, RunningSecondsUseTheExactClock) {
    struct Case {
        DWORD now;
        float startTime;
        int seconds;
    } cases[] = {
        {999, 0, 0},
        {1000, 0, 1},
        {5000, 4000.5f, 0},
        // Rounded to float first, 16777999 would become 16778000 and show one second more.
        {16777999, 0, 16777},
        {0xFFFFFFFFu, 0, INT_MIN / 1000},  // beyond the int range, as x86 converts it
        {0, 4294967296.0f, INT_MIN / 1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.seconds, RunningSeconds(c.now, c.startTime)) << c.now << " - " << c.startTime;
    }
}

TEST(ScreenTexts, ResultTimeSplitsSecondsAndMilliseconds) {
    struct Case {
        float startTime, shotDownTime;
        int seconds, milliseconds;
    } cases[] = {
        {1000, 13005.7f, 12, 5},
        {0, 999, 0, 999},
        {0, 123456.875f, 123, 456},
        {0, 12345999, 12345, 999},
        {7, 7, 0, 0},
        {0, -5.5f, 0, -5},
        {-FLT_MAX, FLT_MAX, INT_MIN / 1000, INT_MIN},
        {FLT_MAX, -FLT_MAX, INT_MIN / 1000, INT_MIN},
    };
    for (const Case& c : cases) {
        const FinalTime t = ResultTime(c.shotDownTime, c.startTime);
        EXPECT_EQ(c.seconds, t.seconds) << c.shotDownTime << " - " << c.startTime;
        EXPECT_EQ(c.milliseconds, t.milliseconds) << c.shotDownTime << " - " << c.startTime;
    }
}

// Every %d of a 32-bit int is at most 11 characters, INT_MIN's, and the widths asked for are
// smaller; so the texts with INT_MIN (and INT_MAX) everywhere are the longest possible.
TEST(ScreenTexts, BuffersHoldTheLongestTexts) {
    struct Case {
        const char* label;
        const wchar_t* format;
        int size;
    } cases[] = {
        {"time", kTimeTextFormat, kTimeTextSize},
        {"result", kResultTextFormat, kResultTextSize},
        {"title", kTitleTextFormat, kTitleTextSize},
    };
    for (const Case& c : cases) {
        for (int value : {INT_MIN, INT_MAX}) {
            wchar_t text[256];
            const int written = wsprintfW(text, c.format, value, value);
            EXPECT_EQ(static_cast<int>(std::wcslen(text)), written) << c.label;
            EXPECT_LT(written, c.size) << c.label << " with " << value << " leaves no room";
        }
    }
    wchar_t text[256];
    wsprintfW(text, kResultTextFormat, INT_MIN, INT_MIN);
    EXPECT_EQ(53u, std::wcslen(text));
}

}  // namespace
