// UTF-8 and wide strings, both ways, for file and face names.
#include <gtest/gtest.h>

#include "platform/io/wide_text.h"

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
        EXPECT_EQ(platform::io::Utf8FromWide(c.wide), c.utf8) << c.utf8;
    }
    EXPECT_EQ(platform::io::Utf8FromWide(nullptr), "");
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
        EXPECT_EQ(platform::io::WideFromUtf8(c.utf8), c.wide) << c.utf8;
    }
}

TEST(WideText, ExcerptShowsInputSafely) {
    const std::string ellipsis = "\xe2\x80\xa6";
    struct Case {
        std::string text;
        std::size_t most;
        std::string shown;
    } const cases[] = {
        {"Bird.X", 80, "Bird.X"},
        {"", 80, ""},
        {"\xea\xb8\xb0\xeb\xa1\x9d", 80, "\xea\xb8\xb0\xeb\xa1\x9d"},  // kept: printable
        {"abcdef", 3, "abc" + ellipsis},
        {"abc", 3, "abc"},
        {"\xea\xb8\xb0\xeb\xa1\x9d", 1, "\xea\xb8\xb0" + ellipsis},  // cut between characters
        {"a\nb\tc\r", 80, "a\\nb\\tc\\r"},
        {"\x1b[31m", 80, "\\x1B[31m"},
        {std::string("a\0b", 3), 80, "a\\x00b"},
        {"\x7f\xc2\x85", 80, "\\x7F\\x85"},    // DEL and the C1 control NEL
        {"back\\slash", 80, "back\\\\slash"},  // so an escape in the input cannot pass as ours
        {"a\xff\xc0\xafz", 80, "a\\xFF\\xC0\\xAFz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::io::Excerpt(c.text, c.most), c.shown) << c.text;
    }
    EXPECT_EQ(platform::io::Excerpt(std::string(10'000'000, 'x')), std::string(80, 'x') + ellipsis);
}

TEST(WideText, ExcerptPathShowsFoldersAsTheyAreTyped) {
#ifdef _WIN32
    EXPECT_EQ(platform::io::ExcerptPath("C:\\Games\\Veerbird\\Bird.X"),
              "C:\\Games\\Veerbird\\Bird.X");
#else
    // A backslash is part of a file's name here, so it is escaped as in any text.
    EXPECT_EQ(platform::io::ExcerptPath("media/back\\slash.X"), "media/back\\\\slash.X");
#endif
    EXPECT_EQ(platform::io::ExcerptPath("media/\x1b[31m.X"), "media/\\x1B[31m.X");
    EXPECT_EQ(platform::io::ExcerptPath("media/Bird.X", 3), "med\xe2\x80\xa6");
}

}  // namespace
