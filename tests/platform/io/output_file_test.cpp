// The one writer of outputs: what it opens, what it refuses, and that it never blocks, never
// replaces a file the process has read and stops at the first write that fails. Each case runs
// in a child with a time and a memory limit, so a hang or a runaway fails only that case.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io/input_file.h"
#include "platform/io/output_file.h"
#include "tests/support/child_run.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::io::OutputFile;
using testing_support::ReadFile;
using testing_support::RunInChild;

constexpr unsigned kSeconds = 5;
constexpr long kMemory = 256L << 20;

class OutputFileTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
    std::string Path(const std::string& name) const { return folder_.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        return folder_.Write(name, bytes);
    }

    testing_support::TempFolder folder_;
};

// In a child: reads input through the one reader (so it counts as read), then opens path and,
// when that works, writes "veerbird" and closes. The report is "written" or "refused: REASON".
testing_support::ChildRun OpenInChild(
    const std::string& input, const std::string& path,
    const std::function<void()>& between = [] {}) {
    return RunInChild(
        [&](int report) {
            // "-" is standard output: here, nothing the test's own output would show.
            ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
            std::vector<std::uint8_t> bytes;
            std::string error;
            if (!input.empty() && !platform::io::ReadInputFile(input, 1 << 20, bytes, error))
                return false;
            between();
            OutputFile out;
            std::string said;
            if (!out.Open(path, error)) {
                said = "refused: " + error;
            } else if (!out.Write("veerbird", 8, error) || !out.Close(error)) {
                said = "failed: " + error;
            } else {
                said = "written";
            }
            return testing_support::WriteAll(report, said.data(), said.size());
        },
        kSeconds, kMemory);
}

TEST_F(OutputFileTest, OpensWhatCanBeWrittenAtOnceAndRefusesTheRestUnchanged) {
    const std::string input = Write("script.txt", "0 Enter\n");
    ASSERT_EQ(::link(input.c_str(), Path("hard-link").c_str()), 0);
    ASSERT_EQ(::symlink(input.c_str(), Path("soft-link").c_str()), 0);
    const std::string old = Write("old.png", std::string(1000, 'o'));
    ASSERT_EQ(::mkfifo(Path("nobody-reads").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(Path("read").c_str(), 0600), 0);
    // A reader that holds the pipe open for the whole test, as `veerbird-sim | less` would.
    const int reader = ::open(Path("read").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::mkdir(Path("folder").c_str(), 0700);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("socket").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A terminal: the far side of a pseudo-terminal.
    const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(::grantpt(pty), 0);
    ASSERT_EQ(::unlockpt(pty), 0);
    const std::string terminal = ::ptsname(pty);

    const struct {
        std::string path;
        std::string said;   // the report
        std::string holds;  // what the file holds afterwards; "-" not checked
    } cases[] = {
        {Path("new.png"), "written", "veerbird"},
        {old, "written", "veerbird"},  // emptied first
        {"/dev/null", "written", "-"},
        {"-", "written", "-"},
        {terminal, "written", "-"},
        {Path("read"), "written", "-"},
        {Path("nobody-reads"), "refused: is a named pipe that no program is reading", "-"},
        {Path("folder"), "refused: is a directory, not a file", "-"},
        {"/dev/full", "refused: is a character device, not a file", "-"},
        {"/dev/zero", "refused: is a character device, not a file", "-"},
        {Path("socket"), "refused: is a socket, not a file", "-"},
        {Path("missing/a.png"), "refused: cannot create: No such file or directory", "-"},
        {"", "refused: no file name", "-"},
        // The file the child read, by any of its names, keeps what it holds.
        {input, "refused: is a file this run reads; it is left as it was", "0 Enter\n"},
        {Path("hard-link"), "refused: is a file this run reads; it is left as it was", "0 Enter\n"},
        {Path("soft-link"), "refused: is a file this run reads; it is left as it was", "0 Enter\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto run = OpenInChild(input, c.path);
        EXPECT_EQ(run.failure, "") << run.messages;
        EXPECT_EQ(run.report, c.said);
        if (c.holds != "-") {
            EXPECT_EQ(ReadFile(c.path), c.holds);
        }
    }
    // A file read and deleted may give its number to the next new file, which is still new:
    // made by this open, or by another program before it.
    const std::string gone = Write("gone.txt", "0 Up\n");
    const auto removeGone = [&] { std::remove(gone.c_str()); };
    EXPECT_EQ(OpenInChild(gone, Path("fresh.png"), removeGone).report, "written");
    Write("gone.txt", "0 Up\n");
    EXPECT_EQ(OpenInChild(gone, Path("made-by-another.png"),
                          [&] {
                              removeGone();
                              Write("made-by-another.png", "another");
                          })
                  .report,
              "written");
    // Writing "veerbird" to a pipe or a terminal reached the far side.
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 8);
    EXPECT_STREQ(got, "veerbird");
    ::close(reader);
    ::close(sock);
    ::close(pty);
}

// In a child whose files may grow to at most room bytes (a full disk, to the writer), writes
// `pieces` pieces of `size` bytes and closes. The report: how many bytes were taken before the
// first refusal, each distinct reason, and whether the file is left.
std::string WriteUntilRefused(const std::string& path, long room, std::size_t pieces,
                              std::size_t size) {
    const auto run = RunInChild(
        [&](int report) {
            const rlimit limit{static_cast<rlim_t>(room), static_cast<rlim_t>(room)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
            OutputFile out;
            std::string error;
            if (!out.Open(path, error)) return false;
            const std::string piece(size, 'x');
            std::size_t taken = 0;
            std::string said;
            for (std::size_t i = 0; i < pieces; ++i) {
                if (!out.Write(piece.data(), piece.size(), error)) {
                    said = "write " + error;
                    break;
                }
                taken += size;
            }
            // A write after the first failure is refused too, with the same reason.
            std::string again;
            if (!said.empty() && (out.Write("x", 1, again) || again != error)) said += " again!";
            const bool closed = out.Close(error);
            said += (said.empty() ? "" : "; ") + std::string(closed ? "closed" : "close " + error);
            said = std::to_string(taken / 1024) + " KiB; " + said +
                   (::access(path.c_str(), F_OK) == 0 ? "; left" : "; removed");
            return testing_support::WriteAll(report, said.data(), said.size());
        },
        kSeconds, kMemory);
    return run.failure.empty() ? run.report : run.failure;
}

TEST_F(OutputFileTest, TheFirstFailedWriteStopsTheWriting) {
    const struct {
        const char* label;
        long room;
        std::size_t pieces;
        std::size_t size;
        std::string said;
    } cases[] = {
        {"room for all", 1L << 20, 1000, 100, "97 KiB; closed; left"},
        // 2 GiB of short lines on a disk that holds 100 KiB: refused within the 64 KiB the
        // writer queues, not after the whole run.
        {"short lines", 100L << 10, 20'000'000, 100,
         "127 KiB; write cannot write: File too large; close cannot write: File too large; "
         "removed"},
        {"one large write", 100L << 10, 1, 1 << 20,
         "0 KiB; write cannot write: File too large; close cannot write: File too large; "
         "removed"},
        // Queued, so only the close finds out.
        {"noticed at the close", 10, 1, 100, "0 KiB; close cannot write: File too large; removed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteUntilRefused(Path("out"), c.room, c.pieces, c.size), c.said) << c.label;
        std::remove(Path("out").c_str());
    }
}

TEST_F(OutputFileTest, APipeWhoseReaderLeftFailsTheWrite) {
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    const auto run = RunInChild(
        [&](int report) {
            ::signal(SIGPIPE, SIG_IGN);  // as a program that handles EPIPE itself has it
            const int reader = ::open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
            OutputFile out;
            std::string error;
            if (reader < 0 || !out.Open(Path("pipe"), error)) return false;
            ::close(reader);  // the only reader goes away
            const std::string piece(1 << 16, 'x');
            while (out.Write(piece.data(), piece.size(), error)) {
            }
            return testing_support::WriteAll(report, error.data(), error.size());
        },
        kSeconds, kMemory);
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.report, "cannot write: Broken pipe");
}

}  // namespace
