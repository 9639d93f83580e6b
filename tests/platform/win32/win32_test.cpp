#include <chrono>
#include <climits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/host.h"
#include "platform/win32/win32.h"

namespace {

TEST(CrtRand, NeverSeededSeriesStartsWithTheClassicDraws) {
    win32host::ResetRand();
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) EXPECT_EQ(crt::rand(), value);
}

TEST(CrtRand, StaysInRangeAndResetRepeatsTheSeries) {
    win32host::ResetRand();
    int first[1000];
    for (int& v : first) {
        v = crt::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, crt::RAND_MAX_VALUE);
    }
    win32host::ResetRand();
    for (int v : first) ASSERT_EQ(crt::rand(), v);
}

DWORD CountingClock(void* context) {
    return ++*static_cast<DWORD*>(context);
}

TEST(TimeGetTime, FollowsFixedTimeAndClockSource) {
    win32host::SetFixedTime(0xFFFFFFF0u);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);

    DWORD ticks = 41;
    win32host::SetClockSource(&CountingClock, &ticks);
    EXPECT_EQ(timeGetTime(), 42u);
    EXPECT_EQ(timeGetTime(), 43u);
    // Fixed time wins over a source until the source is set again.
    win32host::SetFixedTime(7);
    EXPECT_EQ(timeGetTime(), 7u);
    win32host::SetClockSource(&CountingClock, &ticks);
    EXPECT_EQ(timeGetTime(), 44u);

    win32host::SetClockSource(nullptr, nullptr);
    const DWORD a = timeGetTime();
    const DWORD b = timeGetTime();
    EXPECT_LE(a, b);
    // Counted from program start: a test run is far from the float-exact limit of 2^24 ms.
    EXPECT_LT(b, 1u << 24);
}

TEST(TimeGetTime, RestartCountsAgainFromZero) {
    win32host::SetClockSource(nullptr, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_GE(timeGetTime(), 300u);
    win32host::RestartClock();
    // Read at once after the restart; the margin is for a loaded machine.
    EXPECT_LT(timeGetTime(), 250u);
}

bool OnlyUp(int vk, void*) {
    return vk == VK_UP;
}

TEST(GetAsyncKeyState, TopBitFromKeyTableOrKeySource) {
    win32host::SetKeySource(nullptr, nullptr);
    win32host::ReleaseAllKeys();
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
    win32host::SetKeyHeld(VK_RETURN, true);
    win32host::SetKeyHeld(VK_LEFT, true);
    EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_RETURN)), 0x8000u);
    EXPECT_LT(GetAsyncKeyState(VK_LEFT), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RIGHT), 0);
    win32host::SetKeyHeld(VK_LEFT, false);
    EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
    // Codes outside the table are simply not held.
    win32host::SetKeyHeld(-1, true);
    win32host::SetKeyHeld(4096, true);
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(4096), 0);

    win32host::SetKeySource(&OnlyUp, nullptr);
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
    EXPECT_LT(GetAsyncKeyState(VK_UP), 0);
    win32host::SetKeySource(nullptr, nullptr);
    EXPECT_LT(GetAsyncKeyState(VK_RETURN), 0);
    win32host::ReleaseAllKeys();
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
}

std::wstring Format(LPCWSTR format, ...) {
    wchar_t buffer[256];
    for (wchar_t& c : buffer) c = L'#';
    std::va_list args;
    va_start(args, format);
    const int n = wvsprintfW(buffer, format, args);
    va_end(args);
    EXPECT_EQ(buffer[n], L'\0') << "terminating null";
    return std::wstring(buffer, static_cast<std::size_t>(n));
}

TEST(WsprintfW, Conversions) {
    struct Case {
        const wchar_t* label;
        std::wstring actual;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"literal", Format(L"plain text"), L"plain text"},
        {L"empty", Format(L""), L""},
        {L"%d", Format(L"%d", 42), L"42"},
        {L"zero", Format(L"%d", 0), L"0"},
        {L"negative", Format(L"%d", -17), L"-17"},
        {L"INT_MIN", Format(L"%d", INT_MIN), L"-2147483648"},
        {L"INT_MAX", Format(L"%d", INT_MAX), L"2147483647"},
        {L"width pads left", Format(L"[%3d]", 7), L"[  7]"},
        {L"width with sign", Format(L"[%4d]", -7), L"[  -7]"},
        {L"width too small", Format(L"[%2d]", 12345), L"[12345]"},
        {L"width 0", Format(L"[%0d]", 5), L"[5]"},
        {L"%s", Format(L"<%s>", L"\uC810\uC218"), L"<\uC810\uC218>"},
        {L"%s null", Format(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
        {L"%%", Format(L"100%%"), L"100%"},
        {L"mixed", Format(L"%d.%3d %s", 12, 5, L"s"), L"12.  5 s"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.label;
}

// Formats the game never writes: ours copies them out rather than consume an argument.
TEST(WsprintfW, UnknownFormatsCopiedLiterally) {
#ifdef _WIN32
    GTEST_SKIP() << "the system's wsprintfW, whose own formats these are";
#else
    struct Case {
        const wchar_t* label;
        std::wstring actual;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"unknown conversion", Format(L"%x|%d", 9), L"%x|9"},
        {L"width on unknown", Format(L"%5x|%d", 9), L"%5x|9"},
        {L"width on %s", Format(L"%3s|%d", 9), L"%3s|9"},
        {L"trailing %", Format(L"50%"), L"50%"},
        {L"huge width", Format(L"%99999999999d|%d", 3), L"%99999999999d|3"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.label;
#endif
}

TEST(WsprintfW, ReturnsLengthAndTerminates) {
    wchar_t buffer[32];
    EXPECT_EQ(wsprintfW(buffer, L"%d:%s", 3, L"ab"), 4);
    EXPECT_EQ(std::wstring(buffer), L"3:ab");
}

}  // namespace
