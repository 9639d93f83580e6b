// The one reader of outside files: what it refuses, and that refusing never blocks or reads a
// huge file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io/input_file.h"

namespace {

using platform::io::ReadInputFile;

class InputFileTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = testing::TempDir() + "veerbird_input_file_" + std::to_string(::getpid());
        ::mkdir(dir_.c_str(), 0700);
    }
    void TearDown() override {
        for (const std::string& path : made_) std::remove(path.c_str());
        ::rmdir(dir_.c_str());
    }
    std::string Path(const std::string& name) {
        made_.push_back(dir_ + "/" + name);
        return made_.back();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string dir_;
    std::vector<std::string> made_;
};

TEST_F(InputFileTest, ReadsRegularFilesWhole) {
    const std::string text(100'000, 'q');
    for (const std::string& content : {std::string(), std::string("0 Up\n"), text}) {
        std::vector<std::uint8_t> bytes{1, 2, 3};
        std::string error;
        ASSERT_TRUE(ReadInputFile(Write("f", content), 1 << 20, bytes, error)) << error;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    }
    // A limit is the largest size allowed, not the first refused.
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ReadInputFile(Write("exact", "12345"), 5, bytes, error)) << error;
    EXPECT_FALSE(ReadInputFile(Write("over", "123456"), 5, bytes, error));
    EXPECT_EQ(error, "is 6 bytes, larger than the 5 bytes a file of this kind may be");
}

constexpr std::uint64_t kLimit = std::uint64_t{384} << 20;

// Each refusal comes at once: a pipe with no writer would block a plain open or read for ever, and
// /dev/zero or a sparse file would be read until memory ran out.
TEST_F(InputFileTest, RefusesWhatIsNotASmallRegularFile) {
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = Path("zero");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string sparse = Path("sparse");
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
        ::close(fd);
    }
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {dir_ + "/missing", "cannot open: No such file or directory"},
        {dir_, "is a directory, not a file"},
        {fifo, "is a named pipe, not a file"},
        {zero, "is a character device, not a file"},
        {sparse, "is 3 GiB, larger than the 384 MiB a file of this kind may be"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes{1};
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ReadInputFile(c.path, kLimit, bytes, error)) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_TRUE(bytes.empty()) << c.path;
    }
}

TEST(DescribeSize, ReadsAsAPersonWould) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {1023, "1023 bytes"},
        {1024, "1 KiB"},
        {1536, "1.5 KiB"},
        {std::uint64_t{384} << 20, "384 MiB"},
        {std::uint64_t{3} << 30, "3 GiB"},
        {(std::uint64_t{5} << 40) + 1, "5.0 TiB"},
        {(std::uint64_t{1} << 30) - 1, "1.0 GiB"},  // not "1024.0 MiB"
    };
    for (const auto& c : cases) EXPECT_EQ(platform::io::DescribeSize(c.bytes), c.text) << c.bytes;
}

}  // namespace
