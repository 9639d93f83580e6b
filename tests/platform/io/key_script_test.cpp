#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/io/key_script.h"
#include "platform/io/wide_text.h"
#include "platform/win32/win32.h"

namespace {

using platform::io::KeyScript;
using platform::io::KeySet;
using platform::io::ParseKeyScript;

KeySet Keys(std::initializer_list<int> vks) {
    KeySet set;
    for (int vk : vks) set.Add(vk);
    return set;
}

TEST(KeyScript, ParsesCommentsSeparatorsAndCase) {
    const std::string text =
        "# a demo\n"
        "\n"
        "10 Right   # steer\n"
        "  20\tleft+UP\r\n"
        "30 Down + Enter\n"
        "40 -\n"
        "45 left right up down enter\n";
    KeyScript script;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(text, "demo.txt", script, error)) << error;
    ASSERT_EQ(script.entries.size(), 5u);

    struct Case {
        std::uint64_t frame;
        KeySet keys;
    };
    const Case cases[] = {
        {0, Keys({})},
        {9, Keys({})},
        {10, Keys({VK_RIGHT})},
        {19, Keys({VK_RIGHT})},
        {20, Keys({VK_LEFT, VK_UP})},
        {30, Keys({VK_DOWN, VK_RETURN})},
        {39, Keys({VK_DOWN, VK_RETURN})},
        {40, Keys({})},
        {45, Keys({VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN})},
        {UINT64_MAX, Keys({VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN})},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(script.KeysAt(c.frame) == c.keys) << "frame " << c.frame;
    EXPECT_TRUE(script.KeysAt(20).Holds(VK_UP));
    EXPECT_FALSE(script.KeysAt(20).Holds(VK_RIGHT));
    EXPECT_FALSE(script.KeysAt(20).Holds(VK_ESCAPE));
}

// Notepad starts a UTF-8 file with a byte-order mark; only there is it no part of the text.
TEST(KeyScript, AByteOrderMarkAtTheStartIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        std::string text;
        std::size_t entries;
    } cases[] = {
        {bom + "0 -\n5 Enter\r\n", 2},
        {bom + "# saved by Notepad\r\n5 Enter\r\n", 1},
        {bom, 0},
        {bom + "\n", 0},
    };
    for (const auto& c : cases) {
        KeyScript script;
        std::string error;
        ASSERT_TRUE(ParseKeyScript(c.text, "s.txt", script, error)) << error;
        EXPECT_EQ(script.entries.size(), c.entries) << platform::io::Excerpt(c.text);
        if (c.entries == 2) {
            EXPECT_EQ(script.entries[0].frame, 0u);
        }
    }
}

TEST(KeyScript, EmptyOrCommentOnlyHoldsNothing) {
    for (const char* text : {"", "\n\n", "# nothing\n   # at all", "   \t  "}) {
        KeyScript script;
        std::string error;
        ASSERT_TRUE(ParseKeyScript(text, "s", script, error)) << text;
        EXPECT_TRUE(script.entries.empty());
        EXPECT_TRUE(script.KeysAt(0).Empty());
    }
}

TEST(KeyScript, MalformedLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* expectedPrefix;
    };
    const Case cases[] = {
        {"abc Left\n", "s.txt:1: frame number 'abc'"},
        {"# c\n-5 Left\n", "s.txt:2: frame number '-5'"},
        {"+5 Left\n", "s.txt:1: frame number '+5'"},
        {"1.5 Left\n", "s.txt:1: frame number '1.5'"},
        {"99999999999999999999 Left\n", "s.txt:1: frame number"},
        {"5 Left\n5 Right\n", "s.txt:2: frame 5 does not come after frame 5"},
        {"5 Left\n\n3 Right\n", "s.txt:3: frame 3 does not come after frame 5"},
        {"5\n", "s.txt:1: missing keys"},
        {"5 # Left\n", "s.txt:1: missing keys"},
        {"5 Jump\n", "s.txt:1: unknown key 'Jump'"},
        {"5 Left+Esc\n", "s.txt:1: unknown key 'Esc'"},
        {"5 - Left\n", "s.txt:1: '-' (no key) cannot be combined"},
        {"5 Left - \n", "s.txt:1: '-' (no key) cannot be combined"},
        {"5 Left++Up\n", "s.txt:1: '+' without a key"},
        {"5 +Up\n", "s.txt:1: '+' without a key"},
        {"5 Up+\n", "s.txt:1: '+' without a key"},
        {"5 Up + + Down\n", "s.txt:1: '+' without a key"},
        // Invisible characters anywhere else are shown for what they are.
        {"0 -\n\xEF\xBB\xBF"
         "5 Up\n",
         "s.txt:2: frame number '\\uFEFF5' is not a whole number"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "5 Up\n",
         "s.txt:1: frame number '\\uFEFF5'"},
        {"5 En\xE2\x80\x8Bter\n", "s.txt:1: unknown key 'En\\u200Bter'"},
        {"5 \xE2\x80\xAEpU\n", "s.txt:1: unknown key '\\u202EpU'"},
    };
    for (const Case& c : cases) {
        KeyScript script;
        script.entries.push_back({1, KeySet{}});
        std::string error;
        EXPECT_FALSE(ParseKeyScript(c.text, "s.txt", script, error)) << c.text;
        EXPECT_EQ(error.rfind(c.expectedPrefix, 0), 0u) << c.text << " gave: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        EXPECT_TRUE(script.entries.empty()) << "nothing half-parsed is left";
    }
}

TEST(KeyScript, LoadReadsFileAndReportsUnreadable) {
    const std::string path = testing::TempDir() + "veerbird_key_script_test.txt";
    {
        std::ofstream out(path);
        out << "0 Up\n3 x\n";
    }
    KeyScript script;
    std::string error;
    EXPECT_FALSE(platform::io::LoadKeyScript(path, script, error));
    // Messages quote paths as excerpts: a Windows path's backslashes come doubled.
    EXPECT_EQ(error,
              platform::io::ExcerptPath(path) +
                  ":2: unknown key 'x' (keys are Enter, Left, Right, Up, Down, or - for none)");
    {
        std::ofstream out(path);
        out << "0 Up\n";
    }
    ASSERT_TRUE(platform::io::LoadKeyScript(path, script, error)) << error;
    EXPECT_TRUE(script.KeysAt(7).Holds(VK_UP));
    std::remove(path.c_str());

    const struct {
        std::string path;
        const char* why;
    } unreadable[] = {
        {path + ".missing", ": cannot open: "},
        {testing::TempDir(), ": is a directory, not a file"},
#ifndef _WIN32
        {"/dev/zero", ": is a character device, not a file"},
#endif
    };
    for (const auto& bad : unreadable) {
        EXPECT_FALSE(platform::io::LoadKeyScript(bad.path, script, error)) << bad.path;
        EXPECT_EQ(error.rfind(platform::io::ExcerptPath(bad.path) + bad.why, 0), 0u) << error;
    }
}

// Whatever a script holds, its message is one short line of visible characters.
TEST(KeyScript, MessagesQuoteAShortCleanExcerpt) {
    const std::string longKey(10'000'000, 'x');
    const std::string cases[] = {"0 " + longKey, "0 \x1b[31mred", std::string("0 a\0b", 5),
                                 "0 \xff\xfe", std::string(5'000'000, '7') + "x Up"};
    for (const std::string& text : cases) {
        KeyScript script;
        std::string error;
        ASSERT_FALSE(ParseKeyScript(text, "s.txt", script, error));
        EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
        for (wchar_t c : platform::io::WideFromUtf8(error)) {
            EXPECT_TRUE(c >= 0x20 && c != 0x7F && c != 0xFFFD)
                << "raw " << int(c) << " in " << error;
        }
    }
}

}  // namespace
