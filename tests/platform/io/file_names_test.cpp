// Any name a player can type opens, on every platform: a file written under a name beyond ASCII
// is read back under it and is the file the system's own calls find by that name; and no output
// replaces a file that was read, whatever name it is given.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io/input_file.h"
#include "platform/io/output_file.h"
#include "platform/io/wide_text.h"

namespace {

// The system's own open of the name, by its own wide or narrow call.
bool SystemFinds(const std::string& folder, const wchar_t* wide, const std::string& bytes) {
#ifdef _WIN32
    (void)bytes;
    std::FILE* file = ::_wfopen((platform::io::WideFromUtf8(folder) + wide).c_str(), L"rb");
#else
    (void)wide;
    std::FILE* file = std::fopen((folder + bytes).c_str(), "rb");
#endif
    if (file) std::fclose(file);
    return file != nullptr;
}

void Remove(const std::string& path) {
#ifdef _WIN32
    ::_wremove(platform::io::WideFromUtf8(path).c_str());
#else
    std::remove(path.c_str());
#endif
}

TEST(FileNames, WrittenAndReadUnderNamesBeyondAscii) {
    const std::string folder = testing::TempDir();
    const struct {
        std::string name;  // as the program holds it: UTF-8, or bytes that are not
        const wchar_t* wide;
    } cases[] = {
        {"caf\xc3\xa9-trace.jsonl", L"caf\u00e9-trace.jsonl"},
        {"\xea\xb8\xb0\xeb\xa1\x9d.png", L"\uae30\ub85d.png"},
        {"\xf0\x9f\x90\xa6.png",
         L"\U0001F426"
         L".png"},
#ifndef _WIN32
        {"caf\xe9-latin1.png", nullptr},  // a Linux name is bytes, UTF-8 or not
#endif
    };
    for (const auto& c : cases) {
        const std::string path = folder + c.name;
        SCOPED_TRACE(platform::io::Excerpt(path));
        std::string error;
        platform::io::OutputFile out;
        ASSERT_TRUE(out.Open(path, error)) << error;
        ASSERT_TRUE(out.Write("veerbird", 8, error)) << error;
        ASSERT_TRUE(out.Close(error)) << error;
        EXPECT_TRUE(SystemFinds(folder, c.wide, c.name)) << "not the name given";
        // Through wide text and back, as the loaders take names.
        const std::string again =
            platform::io::Utf8FromWide(platform::io::WideFromUtf8(path).c_str());
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(platform::io::ReadInputFile(again, 100, bytes, error)) << error;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "veerbird");
        // Read now, so no output may replace it.
        EXPECT_FALSE(out.Open(path, error));
        EXPECT_EQ(error, "is a file this run reads; it is left as it was");
        Remove(path);
    }
}

// The same file under another spelling of its name is still the same file: on Windows, names
// differ in case only; on Linux, they are two files.
TEST(FileNames, AnOutputIsToldFromAnInputByTheFileNotTheName) {
    const std::string folder = testing::TempDir();
    const std::string input = folder + "Script-veerbird.txt";
    const std::string output = folder + "SCRIPT-VEERBIRD.TXT";
    std::string error;
    {
        platform::io::OutputFile script;
        ASSERT_TRUE(script.Open(input, error)) << error;
        ASSERT_TRUE(script.Write("0 Up\n", 5, error) && script.Close(error)) << error;
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(platform::io::ReadInputFile(input, 100, bytes, error)) << error;
    platform::io::OutputFile trace;
#ifdef _WIN32
    EXPECT_FALSE(trace.Open(output, error));
    EXPECT_EQ(error, "is a file this run reads; it is left as it was");
#else
    EXPECT_TRUE(trace.Open(output, error)) << error;
    EXPECT_TRUE(trace.Close(error)) << error;
    Remove(output);
#endif
    ASSERT_TRUE(platform::io::ReadInputFile(input, 100, bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0 Up\n");
    Remove(input);
}

}  // namespace
