// veerbird-sim as a program: its options, its script errors and its trace, checked against the
// rules run in this process.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/io/key_script.h"
#include "platform/win32/host.h"
#include "platform/win32/win32.h"
#include "tests/support/child_run.h"
#include "tests/support/files.h"

namespace {

using testing_support::ReadFile;

struct SimRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string TempPath(const std::string& name) {
    return testing::TempDir() + "veerbird_sim_" + name;
}

// A named pipe with no writer: reading it would wait for ever.
std::string Fifo(const std::string& name) {
    const std::string path = TempPath(name);
    std::remove(path.c_str());
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

SimRun Sim(const std::string& args) {
    const std::string out = TempPath("stdout.txt");
    const std::string err = TempPath("stderr.txt");
    const std::string command =
        std::string("'") + VEERBIRD_SIM_PATH + "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    SimRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

std::string WriteScript(const std::string& name, const std::string& text) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The raw text of the value of key in a flat part of a trace line.
std::string Field(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const std::size_t at = line.find(tag);
    if (at == std::string::npos) return "<missing " + key + ">";
    const std::size_t start = at + tag.size();
    std::size_t end = start;
    int depth = 0;
    while (end < line.size()) {
        const char c = line[end];
        if (c == '[' || c == '{') ++depth;
        if ((c == ']' || c == '}') && depth-- == 0) break;
        if (c == ',' && depth == 0) break;
        ++end;
    }
    return line.substr(start, end - start);
}

std::uint32_t FloatBits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

std::uint32_t ParsedBits(const std::string& text) {
    return FloatBits(std::strtof(text.c_str(), nullptr));
}

// FNV-1a over the 32-byte records, written independently of the simulator.
std::uint64_t Digest(const std::vector<std::uint32_t>& words) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint32_t w : words) {
        for (int i = 0; i < 4; ++i) {
            h ^= (w >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

std::string Hex(std::uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

TEST(Sim, DefaultRunFirstLineIsExact) {
    const SimRun run = Sim("");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 600u);
    // Before any wave: every record parked, headings, boxes and energies zero.
    std::vector<std::uint32_t> parked;
    for (int i = 0; i < 512; ++i) {
        for (std::uint32_t w : {FloatBits(-700), FloatBits(-700), 0u, 0u, 0u, 0u, 0u, 0u}) {
            parked.push_back(w);
        }
    }
    EXPECT_EQ(lines[0],
              "{\"frame\":0,\"clock\":16,\"state\":0,\"bird\":{\"x\":400,\"y\":400,\"hx\":0,"
              "\"hy\":0,\"box\":[400,400,14,15],\"energy\":1,\"alive\":true},\"startTime\":0,"
              "\"shotDownTime\":null,\"lastStepTime\":0,\"lastWaveTime\":0,\"waveInterval\":"
              "6788.2251,\"bank\":0,\"ammoDigest\":\"" +
                  Hex(Digest(parked)) + "\"}");
    EXPECT_EQ(Field(lines[599], "frame"), "599");
    EXPECT_EQ(Field(lines[599], "clock"), "9600");
}

TEST(Sim, ClockRuleWrapsModulo32Bits) {
    const SimRun run = Sim("--frames 4 --frame-ms 3 --start-ms 4294967290");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    const char* clocks[] = {"4294967293", "0", "3", "6"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Field(lines[i], "clock"), clocks[i]);
    EXPECT_EQ(Field(lines[0], "startTime"), "4.2949673e+09") << "the first reset read S";
    EXPECT_TRUE(Sim("--frames 0").out.empty());
}

TEST(Sim, AmmoRecordsRoundTripAndMatchTheDigest) {
    const std::string script = WriteScript("wave.txt", "0 Enter\n1 -\n");
    const SimRun run = Sim("--frames 500 --ammo --script '" + script + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 500u);
    const std::string& last = lines.back();
    EXPECT_EQ(Field(last, "bank"), "1") << "a wave is in the air";
    const std::size_t start = last.find("\"ammo\":[");
    ASSERT_NE(start, std::string::npos);
    ASSERT_GT(start, last.find("\"ammoDigest\"")) << "ammo comes after the digest";
    std::vector<std::uint32_t> words;
    const char* p = last.c_str() + start + 8;
    for (int record = 0; record < 512; ++record) {
        ASSERT_EQ(*p, '[') << "record " << record;
        ++p;
        for (int field = 0; field < 8; ++field) {
            char* end = nullptr;
            if (field < 5) {
                words.push_back(FloatBits(std::strtof(p, &end)));
            } else {
                words.push_back(static_cast<std::uint32_t>(std::strtol(p, &end, 10)));
            }
            ASSERT_NE(end, p);
            p = end + 1;  // ',' or ']'
        }
        if (*p == ',') ++p;
    }
    EXPECT_EQ(Field(last, "ammoDigest"), "\"" + Hex(Digest(words)) + "\"");
}

// The demo game, replayed in this process frame by frame: every printed value reads back as the
// exact float the rules produced.
TEST(Sim, DemoTraceAgreesWithTheRulesToTheBit) {
    const std::string trace = TempPath("demo_trace.jsonl");
    const SimRun run =
        Sim("--frames 1400 --script '" VEERBIRD_DEMO_SCRIPT "' --trace '" + trace + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    const auto lines = Lines(ReadFile(trace));
    ASSERT_EQ(lines.size(), 1400u);

    platform::io::KeyScript script;
    std::string error;
    ASSERT_TRUE(platform::io::LoadKeyScript(VEERBIRD_DEMO_SCRIPT, script, error)) << error;
    win32host::ResetRand();
    win32host::SetFixedTime(0);
    Game game;
    game.Reset(800, 800, 1.0f);
    bool sawShotDown = false;
    for (std::uint64_t i = 0; i < lines.size(); ++i) {
        win32host::SetFixedTime(static_cast<DWORD>(16 * (i + 1)));
        win32host::ReleaseAllKeys();
        for (int vk : {VK_RETURN, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) {
            win32host::SetKeyHeld(vk, script.KeysAt(i).Holds(vk));
        }
        game.Update();
        game.Steer();
        const std::string& line = lines[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_EQ(Field(line, "state"), std::to_string(game.state));
        ASSERT_EQ(ParsedBits(Field(line, "x")), FloatBits(game.bird.position.x));
        ASSERT_EQ(ParsedBits(Field(line, "y")), FloatBits(game.bird.position.y));
        ASSERT_EQ(ParsedBits(Field(line, "hx")), FloatBits(game.bird.heading.x));
        ASSERT_EQ(ParsedBits(Field(line, "hy")), FloatBits(game.bird.heading.y));
        ASSERT_EQ(ParsedBits(Field(line, "startTime")), FloatBits(game.startTime));
        ASSERT_EQ(ParsedBits(Field(line, "lastStepTime")), FloatBits(game.lastStepTime));
        ASSERT_EQ(ParsedBits(Field(line, "lastWaveTime")), FloatBits(game.lastWaveTime));
        ASSERT_EQ(Field(line, "bank"), std::to_string(game.currentBank));
        if (game.state == ShotDown || game.state == BackToTitle) {
            sawShotDown = true;
            ASSERT_EQ(ParsedBits(Field(line, "shotDownTime")), FloatBits(game.shotDownTime));
        } else {
            ASSERT_EQ(Field(line, "shotDownTime"), "null");
        }
    }
    win32host::ReleaseAllKeys();
    EXPECT_TRUE(sawShotDown) << "the demo game ends with a hit";
    EXPECT_EQ(Field(lines.back(), "state"), "0") << "and returns to the title";
    std::remove(trace.c_str());
}

TEST(Sim, RefusesBadOptionsBeforeRunning) {
    const std::string good = WriteScript("good.txt", "0 Enter\n");
    struct Case {
        std::string args;
        std::string errorStart;
    };
    const Case cases[] = {
        {"--frame 5", "veerbird-sim: unknown option '--frame'"},
        {"frames", "veerbird-sim: unknown option 'frames'"},
        {"--frames=5", "veerbird-sim: unknown option '--frames=5'"},
        {"--frames", "veerbird-sim: --frames needs a value"},
        {"--frames -1", "veerbird-sim: --frames: '-1' is not a whole number"},
        {"--frames 1e3", "veerbird-sim: --frames: '1e3' is not a whole number"},
        {"--frames ''", "veerbird-sim: --frames: '' is not a whole number"},
        {"--frame-ms 4294967296", "veerbird-sim: --frame-ms: '4294967296' is not a whole number"},
        {"--start-ms x", "veerbird-sim: --start-ms: 'x' is not a whole number"},
        {"--script", "veerbird-sim: --script needs a value"},
        {"--script ''", "veerbird-sim: --script needs a file name"},
        {"--script '" + TempPath("absent.txt") + "'", TempPath("absent.txt") + ": cannot open: "},
        // Neither blocks nor fills memory: refused before a byte is read.
        {"--script /dev/zero", "/dev/zero: is a character device, not a file"},
        {"--script '" + testing::TempDir() + "'", testing::TempDir() + ": is a directory"},
        {"--script '" + Fifo("pipe.txt") + "'", TempPath("pipe.txt") + ": is a named pipe"},
        {"--trace '/nonexistent-dir/t.jsonl' --script '" + good + "'",
         "veerbird-sim: --trace: cannot write '/nonexistent-dir/t.jsonl'"},
        // A device that is not a terminal or the null device takes no trace.
        {"--trace /dev/full", "veerbird-sim: --trace: cannot write '/dev/full': is a character"},
    };
    {
        // A trace that cannot be written is a failed run, even when only the close notices: a
        // disk with room for 10 bytes takes none of the one line.
        const std::string trace = TempPath("full.jsonl");
        testing_support::Program sim;
        sim.args = {VEERBIRD_SIM_PATH, "--frames", "1", "--trace", trace};
        sim.fileSizeLimit = 10;
        const auto full = testing_support::RunProgram(sim, 20);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_EQ(full.messages, "veerbird-sim: writing the trace to '" + trace +
                                     "' failed: cannot write: File too large\n");
    }
    for (const Case& c : cases) {
        const SimRun run = Sim(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_TRUE(run.out.empty()) << c.args;
        EXPECT_EQ(run.err.rfind(c.errorStart, 0), 0u) << c.args << " gave: " << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << c.args << ": one line";
    }
}

TEST(Sim, RefusesMalformedScriptsWithFileAndLine) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"0 Enter\n1 Jump\n", ":2: unknown key 'Jump'"},
        {"# header\n\n5 Left\n3 Right\n", ":4: frame 3 does not come after frame 5"},
        {"x Left\n", ":1: frame number 'x'"},
        {"4\n", ":1: missing keys"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteScript("bad.txt", c.text);
        const std::string trace = TempPath("untouched.jsonl");
        std::remove(trace.c_str());
        const SimRun run = Sim("--script '" + path + "' --trace '" + trace + "'");
        EXPECT_EQ(run.status, 2) << c.text;
        EXPECT_EQ(run.err.rfind(path + c.where, 0), 0u) << run.err;
        std::ifstream written(trace);
        EXPECT_FALSE(written.good()) << "no trace is written for a bad script";
    }
}

}  // namespace
