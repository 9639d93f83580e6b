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
        // Neither a lone surrogate nor a value past U+10FFFF has a UTF-8 spelling...
        {L"a\xd800z", "a\xef\xbf\xbdz"},
        {L"\x110000", "\xef\xbf\xbd"},
        {L"\xdc7f", "\xef\xbf\xbd"},
        // ...except U+DC80 to U+DCFF, which stand for bytes that are not UTF-8.
        {L"caf\xdce9.X", "caf\xe9.X"},
        {L"\xdc80\xdcff", "\x80\xff"},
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
        // Damaged: a stray continuation, a sequence cut short, an overlong '/', a surrogate,
        // Latin-1. Each byte is kept, as U+DC00 plus the byte.
        {"a\x80z", L"a\xdc80z"},
        {"\xea\xb8z", L"\xdcea\xdcb8z"},
        {"\xc0\xaf", L"\xdcc0\xdcaf"},
        {"\xed\xa0\x80", L"\xdced\xdca0\xdc80"},
        {"caf\xe9.X", L"caf\xdce9.X"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::io::WideFromUtf8(c.utf8), c.wide) << c.utf8;
    }
}

// A file name is bytes: every byte string comes back from wide text as it went in, so any file
// that exists can be named through the wide calls.
TEST(WideText, AnyBytesRoundTripThroughWideText) {
    const std::string cases[] = {
        "caf\xe9.X",                     // Latin-1
        "\xff\xfe\x01",                  // a UTF-16 byte-order mark, read as bytes
        "\xe2\x82",                      // cut short at the end
        "\xf0\x9f\x90\xa6\xf0\x9f\x90",  // a bird, then one cut short
        "\xed\xb3\xa9",                  // the UTF-8 spelling of U+DCE9 itself
        "\xc3\xa9\xdc",                  // well formed, then a stray lead
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(platform::io::Utf8FromWide(platform::io::WideFromUtf8(bytes).c_str()), bytes)
            << platform::io::Excerpt(bytes);
    }
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(platform::io::Utf8FromWide(platform::io::WideFromUtf8(all).c_str()), all);
}

TEST(WideText, WellFormedUtf8ReplacesWhatIsNot) {
    const struct {
        std::string text;
        std::string valid;
    } cases[] = {
        {"Bird.X", "Bird.X"},
        {"\xea\xb8\xb0", "\xea\xb8\xb0"},
        {"caf\xe9.X", "caf\xef\xbf\xbd.X"},
        {"\xea\xb8z", "\xef\xbf\xbdz"},  // one replacement for one damaged sequence
        {"\xed\xa0\x80", "\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::io::WellFormedUtf8(c.text), c.valid) << platform::io::Excerpt(c.text);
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
        {"abcdef", 4, "ab" + ellipsis + "ef"},  // the middle goes, both ends stay
        {"abcdef", 3, "ab" + ellipsis + "f"},
        {"abc", 3, "abc"},
        {"abcd", 1, "a" + ellipsis},
        {"abcd", 0, ellipsis},
        // Cut between characters, never inside one.
        {"\xea\xb8\xb0\xeb\xa1\x9d\xea\xb8\xb0", 2, "\xea\xb8\xb0" + ellipsis + "\xea\xb8\xb0"},
        {"\xf0\x9f\x90\xa6xyz\xf0\x9f\x90\xa6", 2,
         "\xf0\x9f\x90\xa6" + ellipsis + "\xf0\x9f\x90\xa6"},
        {"a\nb\tc\r", 80, "a\\nb\\tc\\r"},
        {"\x1b[31m", 80, "\\x1B[31m"},
        {"\x1b[2J\x1b]0;title\x07", 80, "\\x1B[2J\\x1B]0;title\\x07"},
        {std::string("a\0b", 3), 80, "a\\x00b"},
        {"\x7f\xc2\x85", 80, "\\x7F\\x85"},    // DEL and the C1 control NEL
        {"back\\slash", 80, "back\\\\slash"},  // so an escape in the input cannot pass as ours
        {"a\xff\xc0\xafz", 80, "a\\xFF\\xC0\\xAFz"},
        // Invisible format characters: a byte-order mark, a zero-width space, a right-to-left
        // override that would show "exe.txt" as "txt.exe", a tag, a line separator.
        {"\xef\xbb\xbf"
         "0",
         80, "\\uFEFF0"},
        {"En\xe2\x80\x8bter", 80, "En\\u200Bter"},
        {"a\xe2\x80\xaetxt.exe", 80, "a\\u202Etxt.exe"},
        {"\xf3\xa0\x80\x81x", 80, "\\U000E0001x"},
        {"a\xe2\x80\xa8"
         "b",
         80, "a\\u2028b"},
        {"\xc2\xa0\xc2\xad", 80, "\xc2\xa0\\u00AD"},  // a no-break space shows; a soft hyphen not
        // Escapes count as one character each.
        {"\x01\x02\x03\x04\x05", 2, "\\x01" + ellipsis + "\\x05"},
        {"\xff\xfe\xfd", 2, "\\xFF" + ellipsis + "\\xFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::io::Excerpt(c.text, c.most), c.shown) << c.text << " / " << c.most;
    }
}

// A huge input costs as little as a short one, and both of its ends stay readable.
TEST(WideText, ExcerptOfAHugeInputKeepsBothEnds) {
    const std::string ellipsis = "\xe2\x80\xa6";
    const std::string big =
        std::string(40, 'a') + std::string(10'000'000, 'x') + std::string(40, 'z');
    EXPECT_EQ(platform::io::Excerpt(big), std::string(40, 'a') + ellipsis + std::string(40, 'z'));
    // Cut inside a run of four-byte characters and damaged bytes alike, the tail is whole
    // characters, and 80 of them at most are shown.
    std::string birds;
    for (int i = 0; i < 1000; ++i) birds += "\xf0\x9f\x90\xa6";
    const std::string shownBirds = platform::io::Excerpt(birds + "\xff\xff");
    EXPECT_EQ(shownBirds.size(), 40 * 4 + ellipsis.size() + 38 * 4 + 2 * 4) << shownBirds;
    EXPECT_EQ(shownBirds.substr(shownBirds.size() - 12), "\xf0\x9f\x90\xa6\\xFF\\xFF");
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
    // A long path keeps its start and its file's name.
    EXPECT_EQ(platform::io::ExcerptPath("media/Bird.X", 6),
              "med\xe2\x80\xa6"
              "d.X");
    const std::string deep = "/home/" + std::string(4000, 'd') + "/Bird.X";
    const std::string shown = platform::io::ExcerptPath(deep);
    EXPECT_EQ(shown.rfind("/home/", 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 7), "/Bird.X") << shown;
    EXPECT_EQ(platform::io::WideFromUtf8(shown).size(), 81u) << "80 characters and the ellipsis";
}

}  // namespace
