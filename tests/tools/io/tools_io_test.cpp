// The tools as a player meets them with awkward files: outputs that cannot take what is written,
// names that are not plain text, key scripts saved by Notepad. Each case runs the real program
// in a child with a time and a memory limit and must end with its message and exit code.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io/wide_text.h"
#include "tests/support/child_run.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::ReadFile;

constexpr unsigned kSeconds = 10;  // each case ends in well under a second when it works
constexpr long kMemory = 1L << 30;

const std::string kSim = VEERBIRD_SIM_PATH;
const std::string kTexInfo = VEERBIRD_TEXINFO_PATH;
const std::string kMeshInfo = VEERBIRD_MESHINFO_PATH;

class ToolsIoTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        dir_ = folder_.path();
    }

    std::string Path(const std::string& name) const { return folder_.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        return folder_.Write(name, bytes);
    }
    std::string Fifo(const std::string& name) const {
        EXPECT_EQ(::mkfifo(Path(name).c_str(), 0600), 0);
        return Path(name);
    }
    std::string Copy(const std::string& from, const std::string& name) const {
        return Write(name, ReadFile(from));
    }

    testing_support::TempFolder folder_;
    std::string dir_;
};

struct Case {
    std::string label;
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // all of stderr
    long fileSizeLimit = -1;
};

// Runs the case and checks how it ended; returns the run for further checks.
testing_support::ChildRun Expect(const Case& c) {
    SCOPED_TRACE(c.label);
    testing_support::Program program;
    program.args = c.args;
    program.fileSizeLimit = c.fileSizeLimit;
    const auto run = testing_support::RunProgram(program, kSeconds, kMemory);
    EXPECT_EQ(run.signal, 0) << run.failure << "\n" << run.messages;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.messages;
    EXPECT_EQ(run.messages, c.message);
    return run;
}

const std::string kScript = "0 -\n5 Enter\n";

TEST_F(ToolsIoTest, OutputsThatCannotTakeTheWritingEndTheRunAtOnce) {
    const std::string script = Write("k.txt", kScript);
    const std::string link = Path("k-link.txt");
    ASSERT_EQ(::link(script.c_str(), link.c_str()), 0);
    const std::string sky = Copy(std::string(VEERBIRD_SOURCE_DIR) + "/media/Skies.dds", "sky.dds");
    const std::string skyBytes = ReadFile(sky);
    const std::string trace = Path("t.jsonl");
    const std::string png = Path("sky.png");
    const std::string simCannot = "veerbird-sim: --trace: cannot write '";
    const Case cases[] = {
        {"a trace to a pipe nobody reads",
         {kSim, "--trace", Fifo("trace.fifo")},
         2,
         simCannot + Path("trace.fifo") + "': is a named pipe that no program is reading\n"},
        {"20 million frames to /dev/full",
         {kSim, "--frames", "20000000", "--trace", "/dev/full"},
         2,
         simCannot + "/dev/full': is a character device, not a file\n"},
        {"the trace over its own script",
         {kSim, "--script", script, "--trace", script},
         2,
         simCannot + script + "': is a file this run reads; it is left as it was\n"},
        {"the trace over another name of the script",
         {kSim, "--script", script, "--trace", link},
         2,
         simCannot + link + "': is a file this run reads; it is left as it was\n"},
        // 20 million frames would take minutes; a disk with 1 MiB of room stops them at once.
        {"20 million frames to a disk that fills",
         {kSim, "--frames", "20000000", "--trace", trace},
         1,
         "veerbird-sim: writing the trace to '" + trace +
             "' failed: cannot write: File too large\n",
         1L << 20},
        {"a picture to a pipe nobody reads",
         {kTexInfo, sky, "--png", Fifo("sky.fifo")},
         1,
         "veerbird-texinfo: cannot write " + Path("sky.fifo") +
             ": is a named pipe that no program is reading\n"},
        {"the picture over its own texture",
         {kTexInfo, sky, "--png", sky},
         1,
         "veerbird-texinfo: cannot write " + sky +
             ": is a file this run reads; it is left as it was\n"},
        {"a picture to a disk that fills",
         {kTexInfo, sky, "--png", png},
         1,
         "veerbird-texinfo: cannot write " + png + ": cannot write: File too large\n",
         10 << 10},
        {"a picture to the report's own channel",
         {kTexInfo, sky, "--png", "-"},
         2,
         "veerbird-texinfo: --png -: standard output carries the report; name a file or a pipe\n"},
    };
    for (const Case& c : cases) Expect(c);
    EXPECT_EQ(ReadFile(script), kScript) << "the script is kept";
    EXPECT_EQ(ReadFile(sky), skyBytes) << "the texture is kept";
    EXPECT_NE(::access(trace.c_str(), F_OK), 0) << "no cut trace passes for a whole one";
    EXPECT_NE(::access(png.c_str(), F_OK), 0) << "no cut picture passes for a whole one";
}

// What a message may hold: no byte that steers a terminal, at most 80 characters of a name.
void ExpectPlainShortLines(const std::string& messages) {
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const auto c = static_cast<unsigned char>(messages[i]);
        if (c == '\n') {
            EXPECT_LT(i - lineStart, 200u) << messages;
            lineStart = i + 1;
        } else {
            EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "raw byte " << int(c) << " in " << messages;
        }
    }
    const std::wstring wide = platform::io::WideFromUtf8(messages);
    for (wchar_t c : wide) {
        EXPECT_FALSE(c >= 0xDC80 && c <= 0xDCFF) << "a byte that is not UTF-8 in " << messages;
        EXPECT_FALSE(c == 0x202E || c == 0xFEFF || c == 0x200B) << "a format character";
    }
}

TEST_F(ToolsIoTest, NamesInMessagesAreEscapedAndCutAndAnyNameOpens) {
    const std::string mesh = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
    const std::string sky = ReadFile(std::string(VEERBIRD_SOURCE_DIR) + "/media/Skies.dds");
    const std::string escape = Path("\x1b[2J\x1b]0;pwned\x07.X");
    const std::string latinMesh = Write("caf\xe9.X", mesh);
    const std::string latinSky = Write("caf\xe9.dds", sky);
    const std::string latinScript = Write("caf\xe9.txt", kScript);
    const std::string reversed = Path("report\xe2\x80\xaeX.exe");  // shows as "reportexe.X"
    std::string folders;
    for (int i = 0; i < 20; ++i) folders += std::string(199, 'd') + "/";
    const std::string deep = Path(folders + "Bird.X");  // 4000 characters in folders
    const std::string cannotOpen = ": cannot open: No such file or directory\n";
    const std::string simOut = Path("out.jsonl");
    const Case cases[] = {
        {"an escape sequence in a name",
         {kMeshInfo, escape},
         1,
         dir_ + "/\\x1B[2J\\x1B]0;pwned\\x07.X" + cannotOpen},
        {"a right-to-left override in a name",
         {kMeshInfo, reversed},
         1,
         dir_ + "/report\\u202EX.exe" + cannotOpen},
        {"a 4000-character path",
         {kMeshInfo, deep},
         1,
         platform::io::ExcerptPath(deep) + cannotOpen},
        {"a 4000-character path to a texture",
         {kTexInfo, deep},
         1,
         "D3DXCreateTextureFromFileW: " + platform::io::ExcerptPath(deep) + cannotOpen},
        {"a Latin-1 name that is not there",
         {kMeshInfo, Path("na\xefve.X")},
         1,
         dir_ + "/na\\xEFve.X" + cannotOpen},
        // A name that is not UTF-8 still names its file.
        {"a Latin-1 mesh", {kMeshInfo, latinMesh}, 0, ""},
        {"a Latin-1 texture", {kTexInfo, latinSky}, 0, ""},
        {"a Latin-1 script",
         {kSim, "--frames", "10", "--script", latinScript, "--trace", simOut},
         0,
         ""},
        {"a Latin-1 texture's name in a message",
         {kTexInfo, latinSky, "--png", Path("missing/\xe9.png")},
         1,
         "veerbird-texinfo: cannot write " + dir_ +
             "/missing/\\xE9.png: cannot create: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const auto run = Expect(c);
        SCOPED_TRACE(c.label);
        ExpectPlainShortLines(run.messages);
    }
    // Each message quotes the long path as 80 characters: its start and its end.
    const std::string shown = platform::io::ExcerptPath(deep);
    EXPECT_EQ(shown.rfind(dir_, 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 9), "dd/Bird.X") << shown;
}

TEST_F(ToolsIoTest, KeyScriptsSavedWithAByteOrderMarkPlayAsWithout) {
    const std::string plain = Write("plain.txt", kScript);
    const std::string notepad = Write("notepad.txt", "\xef\xbb\xbf" + kScript);
    const std::string hidden = Write("hidden.txt", "0 -\n5 En\xe2\x80\x8bter\n");
    const std::string plainTrace = Path("plain.jsonl");
    const std::string notepadTrace = Path("notepad.jsonl");
    const Case cases[] = {
        {"plain", {kSim, "--frames", "60", "--script", plain, "--trace", plainTrace}, 0, ""},
        {"with a byte-order mark",
         {kSim, "--frames", "60", "--script", notepad, "--trace", notepadTrace},
         0,
         ""},
        {"with a zero-width space",
         {kSim, "--frames", "60", "--script", hidden},
         2,
         hidden + ":2: unknown key 'En\\u200Bter' (keys are Enter, Left, Right, Up, Down, or - for "
                  "none)\n"},
    };
    for (const Case& c : cases) Expect(c);
    const std::string played = ReadFile(plainTrace);
    EXPECT_NE(played.find("\"frame\":59"), std::string::npos) << "60 frames";
    EXPECT_NE(played.find("\"state\":2"), std::string::npos) << "Enter started a game";
    EXPECT_EQ(ReadFile(notepadTrace), played);
}

}  // namespace
