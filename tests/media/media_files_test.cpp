// The committed media are exactly what the program makes, and the program's command line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder under the system's temporary folder, removed with the fixture.
class MakeMediaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "veerbird-media-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the program with `arguments`; its exit status, stderr kept in `errors_`.
    int Run(const std::string& arguments) {
        std::string command = std::string("'") + VEERBIRD_MAKE_MEDIA + "' " + arguments + " 2>'" +
                              (folder_ / "errors.txt").string() + "'";
        int status = std::system(command.c_str());
        errors_ = ReadFile(folder_ / "errors.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder_;
    std::string errors_;
};

TEST_F(MakeMediaTest, RegeneratesTheCommittedFilesByteForByte) {
    const fs::path out = folder_ / "media";
    ASSERT_EQ(Run("'" + out.string() + "'"), 0) << errors_;
    for (const char* name : {"Bird.X", "Ammo.X", "Skies.dds"}) {
        const std::string made = ReadFile(out / name);
        const std::string committed = ReadFile(fs::path(VEERBIRD_SOURCE_DIR) / "media" / name);
        ASSERT_FALSE(committed.empty()) << name << " is not committed";
        size_t first = 0;
        while (first < made.size() && first < committed.size() && made[first] == committed[first]) {
            ++first;
        }
        EXPECT_TRUE(made == committed)
            << name << ": made " << made.size() << " bytes, committed " << committed.size()
            << ", first difference at byte " << first
            << " (run `cmake --build <dir> --target media` after changing the program)";
    }
}

TEST_F(MakeMediaTest, RefusesABadCommandLineWithOneLine) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--frobnicate", "unknown option --frobnicate"},
        {"--preview", "--preview takes one folder"},
        {"a b", "too many arguments"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.arguments), 1) << c.arguments;
        EXPECT_NE(errors_.find(c.message), std::string::npos) << c.arguments << ": " << errors_;
        EXPECT_EQ(errors_.find('\n'), errors_.size() - 1) << c.arguments << ": " << errors_;
    }
}

TEST_F(MakeMediaTest, ReportsAFolderItCannotWriteInto) {
    std::ofstream(folder_ / "plain-file") << "x";
    EXPECT_EQ(Run("'" + (folder_ / "plain-file").string() + "'"), 1);
    EXPECT_NE(errors_.find("cannot"), std::string::npos) << errors_;
}

}  // namespace
