// veerbird-meshinfo as a program: its output when the disk is full, and JSON that stays valid
// whatever bytes the file's names hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/child_run.h"
#include "tests/support/files.h"

namespace {

using testing_support::ReadFile;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string TempPath(const std::string& name) {
    return testing::TempDir() + "veerbird_meshinfo_" + name;
}

// Runs the tool on file, its output into a file that may grow to at most `room` bytes (a disk
// that fills up), its messages through a pipe, which no such limit reaches.
ToolRun MeshInfo(const std::string& file, rlim_t room = RLIM_INFINITY) {
    const std::string out = TempPath("stdout.json");
    std::remove(out.c_str());
    const testing_support::ChildRun child = testing_support::RunInChild(
        [&](int) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            const rlimit limit{room, room};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // A write past the limit fails instead of ending the program.
            ::signal(SIGXFSZ, SIG_IGN);
            ::execl(VEERBIRD_MESHINFO_PATH, "veerbird-meshinfo", file.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
            return false;
        },
        20);
    ToolRun run;
    run.status = child.exitCode;
    run.err = child.messages;
    run.out = ReadFile(out);
    return run;
}

std::string WriteMesh(const std::string& name, const std::string& texture) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << "xof 0303txt 0032\n"
                                             "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                                             " MeshMaterialList { 1; 1; 0;;\n"
                                             "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
                                             "   TextureFilename { \""
                                          << texture << "\"; } } } }\n";
    return path;
}

// True when text is well-formed UTF-8 holding no control character: what a JSON string needs
// once its quotes and backslashes are escaped.
bool ValidJsonText(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        const int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
        if (extra < 0 || i + extra >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += 1 + extra;
    }
    return true;
}

TEST(MeshInfoTest, AFullDiskIsAnErrorWithAMessage) {
    const std::string file = WriteMesh("plain.x", "sky.dds");
    const ToolRun whole = MeshInfo(file);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_GT(whole.out.size(), 100u);
    // Room for nothing, and room for part of the line: both lose output and must say so.
    for (rlim_t room : {rlim_t{0}, rlim_t{100}}) {
        SCOPED_TRACE(room);
        const ToolRun full = MeshInfo(file, room);
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "veerbird-meshinfo: cannot write the output: File too large\n");
    }
}

TEST(MeshInfoTest, NamesOfAnyBytesGiveValidJson) {
    const std::string file = WriteMesh("names.x",
                                       "a\x01"
                                       "b\xff\xc3(\\\x7f\xe2\x82\xac\tc");
    const ToolRun run = MeshInfo(file);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_TRUE(ValidJsonText(run.out.substr(0, run.out.size() - 1))) << run.out;
    // Control characters escaped, invalid bytes replaced, the rest kept as it is.
    EXPECT_NE(run.out.find("\"texture\":\"a\\u0001b\xef\xbf\xbd\xef\xbf\xbd(\\\\\\u007f\xe2\x82\xac"
                           "\\u0009c\""),
              std::string::npos)
        << run.out;
}

TEST(MeshInfoTest, ARefusedFileExitsOneWithItsLine) {
    const std::string file = TempPath("deep.x");
    std::ofstream deep(file, std::ios::binary);
    deep << "xof 0303txt 0032\n";
    for (int i = 0; i < 100000; ++i) deep << "Frame {\n";
    deep.close();
    const ToolRun run = MeshInfo(file);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, file + ":258: objects nested deeper than 256\n");
}

}  // namespace
