// veerbird-meshinfo as a program: its output when the disk is full, JSON that stays valid
// whatever bytes the file's names hold and whose size follows the file's, and the game's verdict
// on the game's meshes. Every run is a child with a time and a memory limit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io/game_media.h"
#include "platform/io/wide_text.h"
#include "tests/support/child_run.h"
#include "tests/support/files.h"
#include "tests/support/sanitizers.h"
#include "tools/xfile_writer/xfile_writer.h"

namespace {

using testing_support::ReadFile;

// AddressSanitizer reserves its shadow of all memory at start, which no address limit allows.
#ifdef VEERBIRD_ASAN
constexpr long kAddressSpace = 0;
#else
constexpr long kAddressSpace = 1L << 30;
#endif

struct ToolRun {
    std::string failure;  // why the child did not exit, or ""
    int status = -1;
    std::string out;
    std::string err;
};

std::string TempPath(const std::string& name) {
    return testing::TempDir() + "veerbird_meshinfo_" + name;
}

// Runs the tool with args, its output into a file that may grow to at most `room` bytes (a disk
// that fills up; -1 for no limit), its messages through a pipe, which no such limit reaches.
ToolRun MeshInfo(const std::vector<std::string>& args, long room = -1) {
    testing_support::Program program;
    program.args = {VEERBIRD_MESHINFO_PATH};
    program.args.insert(program.args.end(), args.begin(), args.end());
    program.output = TempPath("stdout.json");
    program.fileSizeLimit = room;
    std::remove(program.output.c_str());
    const testing_support::ChildRun child = testing_support::RunProgram(program, 20, kAddressSpace);
    ToolRun run;
    run.status = child.exitCode;
    run.err = child.messages;
    run.out = ReadFile(program.output);
    // An exit code is the tool's verdict; a signal or the alarm is a failure of the case.
    if (child.signal != 0) run.failure = child.failure;
    return run;
}

ToolRun MeshInfo(const std::string& file, long room = -1) {
    return MeshInfo(std::vector<std::string>{file}, room);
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
    for (long room : {0L, 100L}) {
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
    EXPECT_NE(
        run.out.find("\"textures\":[\"a\\u0001b\xef\xbf\xbd\xef\xbf\xbd(\\\\\\u007f\xe2\x82\xac"
                     "\\u0009c\"]"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"texture\":0}"), std::string::npos) << run.out;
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
    EXPECT_EQ(run.err, platform::io::ExcerptPath(file) + ":258: objects nested deeper than 256\n");
}

std::string Repeat(const std::string& text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(MeshInfoTest, SharedNamesArePrintedOnce) {
    const std::string header = "xof 0303txt 0032\n";
    const std::string triangle = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n";
    const std::string longName(1000000, 't');
    auto material = [&](const std::string& name) {
        return "Material " + name + " { 1;0;0;1;; 5; 1;1;1;; 0;0;0;; TextureFilename { \"" +
               longName + "\"; } }\n";
    };
    // One material with a 1 MB texture name, referred to 65535 times: 64 GiB of JSON when the
    // name was printed for each use.
    const std::string references = header + material("Red") + triangle +
                                   "MeshMaterialList { 65535; 1; 0;; " + Repeat("{Red}", 65535) +
                                   " } }\n";
    const std::string twoCopies = header + triangle + "MeshMaterialList { 2; 1; 0;; " +
                                  material("A") + material("B") + " } }\n";
    struct Case {
        const char* label;
        std::string bytes;
        std::size_t materials;
        std::size_t names;  // as often as the file spells it
    };
    const Case cases[] = {
        {"65535 references", references, 65535, 1},
        {"65535 references, compressed", xwrite::Compress(references), 65535, 1},
        {"two materials spelling one name", twoCopies, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Room for what the output should be and more, and not for a name per use.
        const ToolRun run = MeshInfo(Write("shared.x", c.bytes), 64L << 20);
        EXPECT_EQ(run.failure, "") << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        std::string textures = "\"textures\":[";
        for (std::size_t i = 0; i < c.names; ++i) textures += (i ? ",\"" : "\"") + longName + "\"";
        EXPECT_NE(run.out.find(textures + "]"), std::string::npos);
        EXPECT_EQ(Count(run.out, "\"texture\":0}") + Count(run.out, "\"texture\":1}"), c.materials);
        // A material's entry is about 150 bytes; the names are the rest.
        EXPECT_LT(run.out.size(), c.names * longName.size() + c.materials * 200);
        std::printf("  %-34s %zu bytes in, %zu out\n", c.label, c.bytes.size(), run.out.size());
    }
}

// The game's limits for its own meshes, named as the game names them or by --as; other files
// only the loader's own.
TEST(MeshInfoTest, TheGamesMeshesGetTheGamesVerdict) {
    const platform::io::MeshLimits& ammo = platform::io::FindGameMedia("Ammo.X")->mesh;
    const std::string dir = TempPath("verdict");
    ::mkdir(dir.c_str(), 0700);
    auto triangles = [](std::size_t count) {
        return "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n" + std::to_string(count) +
               ";\n" + Repeat("3;0,1,2;,", count) + ";\n}\n";
    };
    const std::string within = triangles(ammo.triangles);
    const std::string beyond = triangles(ammo.triangles + 1);
    const std::string tooMany = ":4: more than " + std::to_string(ammo.triangles) +
                                " triangles, the most the ammo may have";
    struct Case {
        const char* label;
        std::vector<std::string> options;
        const char* name;
        std::string bytes;
        int status;
        std::string err;     // after the file's path, or the whole line when it starts with '!'
        const char* result;  // what the JSON ends with, when it is written
    };
    const Case cases[] = {
        {"the ammo within its limits",
         {},
         "Ammo.X",
         within,
         0,
         "",
         ",\"as\":\"Ammo.X\",\"withinLimits\":true}\n"},
        {"the ammo beyond them", {}, "Ammo.X", beyond, 1, tooMany + "\n", nullptr},
        {"another name", {}, "mine.x", beyond, 0, "", ",\"as\":null,\"withinLimits\":true}\n"},
        {"another name as the ammo",
         {"--as", "Ammo.X"},
         "mine.x",
         beyond,
         1,
         tooMany + "\n",
         nullptr},
        {"loaded beyond the limits",
         {"--as", "Ammo.X", "--beyond-limits"},
         "mine.x",
         beyond,
         0,
         ": more than " + std::to_string(ammo.triangles) +
             " triangles, the most the ammo may have; the game would refuse it (loaded for "
             "--beyond-limits)\n",
         ",\"as\":\"Ammo.X\",\"withinLimits\":false}\n"},
        {"the flag on a file within",
         {"--beyond-limits"},
         "Ammo.X",
         within,
         0,
         "",
         ",\"as\":\"Ammo.X\",\"withinLimits\":true}\n"},
        {"a name with an escape sequence",
         {},
         "a\x1b]0;x\x07"
         "b.x",
         "xof 0303txt 0032\nHeader { 1; 0; 1; }\n",
         1,
         ": no mesh in the file\n",
         nullptr},
        {"--as a texture",
         {"--as", "Skies.dds"},
         "mine.x",
         within,
         2,
         "!veerbird-meshinfo: --as takes Bird.X or Ammo.X, not Skies.dds\n"
         "usage: veerbird-meshinfo [--as Bird.X|Ammo.X] [--beyond-limits] FILE\n",
         nullptr},
        {"--as without a name",
         {"--as"},
         nullptr,
         "",
         2,
         "!usage: veerbird-meshinfo [--as Bird.X|Ammo.X] [--beyond-limits] FILE\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = c.options;
        std::string path;
        if (c.name) {
            path = dir + "/" + c.name;
            std::ofstream(path, std::ios::binary) << c.bytes;
            args.push_back(path);
        }
        const ToolRun run = MeshInfo(args);
        EXPECT_EQ(run.failure, "") << run.err;
        EXPECT_EQ(run.status, c.status) << run.err;
        if (!c.err.empty() && c.err[0] == '!') {
            EXPECT_EQ(run.err, c.err.substr(1));
        } else {
            EXPECT_EQ(run.err, c.err.empty() ? "" : platform::io::ExcerptPath(path) + c.err);
        }
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "a name reached the terminal raw";
        if (c.result) {
            const std::string end = c.result;
            EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), end.size())), end);
        } else {
            EXPECT_EQ(run.out, "");
        }
        if (!path.empty()) std::remove(path.c_str());
    }
    ::rmdir(dir.c_str());
}

}  // namespace
