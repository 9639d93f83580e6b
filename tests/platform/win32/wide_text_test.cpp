// UTF-8 and wide strings, both ways, for file and face names.
#include <gtest/gtest.h>

#include "platform/win32/wide_text.h"

namespace {

TEST(WideText, Utf8FromWide) {
    struct Case {
        const wchar_t* wide;
        const char* utf8;
    } const cases[] = {
        {L"", ""},
        {L"Bird.X", "Bird.X"},
        {L"\u00e9", "\xc3\xa9"},
        {L"\uae30\ub85d", "\xea\xb8\xb0\xeb\xa1\x9d"},
        {L"\U0001F426", "\xf0\x9f\x90\xa6"},
        // Neither a lone surrogate nor a value past U+10FFFF has a UTF-8 spelling.
        {L"a\xd800z", "a\xef\xbf\xbdz"},
        {L"\x110000", "\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32host::Utf8FromWide(c.wide), c.utf8) << c.utf8;
    }
    EXPECT_EQ(win32host::Utf8FromWide(nullptr), "");
}

TEST(WideText, WideFromUtf8) {
    struct Case {
        const char* utf8;
        const wchar_t* wide;
    } const cases[] = {
        {"", L""},
        {"Skies.dds", L"Skies.dds"},
        {"\xea\xb8\xb0\xeb\xa1\x9d", L"\uae30\ub85d"},
        {"\xf0\x9f\x90\xa6", L"\U0001F426"},
        // Damaged: a stray continuation, a sequence cut short, an overlong '/', a surrogate.
        {"a\x80z", L"a\xfffdz"},
        {"\xea\xb8z", L"\xfffdz"},
        {"\xc0\xaf", L"\xfffd"},
        {"\xed\xa0\x80", L"\xfffd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32host::WideFromUtf8(c.utf8), c.wide) << c.utf8;
    }
}

}  // namespace
