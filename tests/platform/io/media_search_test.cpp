// The game's media looked for in the working folder, beside the program and in the installed
// data folder, in that order; the files found nowhere remembered for the player's message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/io/media_search.h"

namespace {

namespace fs = std::filesystem;
using platform::io::LocateMedia;
using platform::io::MediaFolders;
using platform::io::SetMediaFoldersForTesting;
using platform::io::TakeMissingMedia;

class MediaSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        root_ = fs::temp_directory_path() /
                ("veerbird-media-search-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* folder : {"work", "beside", "data"})
            fs::create_directories(root_ / folder);
        fs::current_path(root_ / "work");
        SetMediaFoldersForTesting({{(root_ / "work").string(), "in the working folder"},
                                   {(root_ / "beside").string(), "beside the program"},
                                   {(root_ / "data").string(), "in the installed data folder"}});
        TakeMissingMedia();
    }
    void TearDown() override {
        SetMediaFoldersForTesting({});
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    void Put(const char* folder, const char* name) { std::ofstream(root_ / folder / name) << "x"; }
    std::string In(const char* folder, const char* name) {
        return (root_ / folder / name).string();
    }

    fs::path previous_;
    fs::path root_;
};

TEST_F(MediaSearchTest, TheFirstFolderHoldingTheFileIsUsed) {
    struct Case {
        const char* label;
        std::vector<const char*> holders;  // folders given the file
        const char* found;                 // folder expected, or null when none holds it
    };
    const Case cases[] = {
        {"everywhere", {"work", "beside", "data"}, "work"},
        {"beside the program and in the data folder", {"beside", "data"}, "beside"},
        {"in the data folder alone", {"data"}, "data"},
        {"nowhere", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* folder : {"work", "beside", "data"})
            fs::remove(root_ / folder / "Skies.dds");
        for (const char* folder : c.holders) Put(folder, "Skies.dds");
        std::string path, error;
        const bool found = LocateMedia("Skies.dds", &path, &error);
        EXPECT_EQ(found, c.found != nullptr);
        if (!c.found) {
            EXPECT_EQ(path, "Skies.dds");
            for (const char* folder : {"work", "beside", "data"})
                EXPECT_NE(error.find((root_ / folder).string()), std::string::npos) << error;
            EXPECT_NE(error.find("beside the program"), std::string::npos) << error;
            EXPECT_EQ(TakeMissingMedia(), std::vector<std::string>{"Skies.dds"});
        } else if (std::string(c.found) == "work") {
            // As the game asked for it: by bare name, in the working folder.
            EXPECT_EQ(path, "Skies.dds");
        } else {
            EXPECT_EQ(path, In(c.found, "Skies.dds"));
        }
        EXPECT_TRUE(TakeMissingMedia().empty()) << "told twice";
    }
}

TEST_F(MediaSearchTest, OnlyTheGamesOwnBareNamesAreSearched) {
    Put("beside", "Other.X");
    Put("beside", "Bird.X");
    for (const char* name : {"Other.X", "sub/Bird.X", "bird.x"}) {
        std::string path, error;
        EXPECT_TRUE(LocateMedia(name, &path, &error)) << name;
        EXPECT_EQ(path, name) << "opened as it is";
    }
    EXPECT_TRUE(TakeMissingMedia().empty());
    std::string path, error;
    ASSERT_TRUE(LocateMedia("Bird.X", &path, &error));
    EXPECT_EQ(path, In("beside", "Bird.X"));
}

TEST_F(MediaSearchTest, MissingFilesAreNamedOnceEachInTheTablesOrder) {
    Put("data", "Ammo.X");
    for (const char* name : {"Skies.dds", "Bird.X", "Ammo.X", "Bird.X"}) {
        std::string path, error;
        LocateMedia(name, &path, &error);
    }
    EXPECT_EQ(TakeMissingMedia(), (std::vector<std::string>{"Bird.X", "Skies.dds"}));
    EXPECT_TRUE(TakeMissingMedia().empty());
}

// The program's own folders: where it was started, where it is, and on Linux the data folder
// the install puts beside bin/.
TEST(MediaFoldersTest, AreTheWorkingFolderThenTheProgramsOwn) {
    SetMediaFoldersForTesting({});
    const std::vector<platform::io::MediaFolder>& folders = MediaFolders();
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(folders[0].role, "in the working folder");
    EXPECT_EQ(fs::path(folders[0].path), fs::current_path());
    EXPECT_EQ(folders[1].role, "beside the program");
    EXPECT_TRUE(fs::is_directory(folders[1].path)) << folders[1].path;
#ifdef __linux__
    EXPECT_EQ(fs::path(folders[1].path), fs::canonical("/proc/self/exe").parent_path());
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[2].role, "in the installed data folder");
    EXPECT_EQ(fs::path(folders[2].path),
              fs::weakly_canonical(fs::path(folders[1].path) / ".." / "share" / "veerbird"));
#endif
}

}  // namespace
