// The folder finder, which Windows and the browser use instead of fontconfig: the same faces as
// fontconfig picks here, so that text draws the same on every platform.
#include "platform/d3dx9/text/face_finder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::d3dx::FaceMatch;
using platform::d3dx::FontRequest;

const char* const kLiberation = "/usr/share/fonts/truetype/liberation2/";
const char* const kNanum = "/usr/share/fonts/truetype/nanum/";

class FolderFinderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const std::string& file : {std::string(kLiberation) + "LiberationSans-Regular.ttf",
                                        std::string(kLiberation) + "LiberationSans-Bold.ttf",
                                        std::string(kLiberation) + "LiberationSerif-Regular.ttf",
                                        std::string(kNanum) + "NanumGothic.ttf"}) {
            if (!fs::is_regular_file(file)) GTEST_SKIP() << "font not installed: " << file;
        }
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
        root_ =
            fs::temp_directory_path() /
            ("veerbird-faces-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "beside");
        fs::create_directories(root_ / "system");
        fs::create_directories(root_ / "empty");
    }
    void TearDown() override {
        if (library_) FT_Done_FreeType(library_);
        if (!root_.empty()) fs::remove_all(root_);
    }

    void Put(const char* folder, const std::string& source, const char* name = nullptr) {
        const fs::path from(source);
        fs::copy_file(from, root_ / folder / (name ? fs::path(name) : from.filename()));
    }
    std::vector<std::string> Folders(std::initializer_list<const char*> names) const {
        std::vector<std::string> folders;
        for (const char* name : names) folders.push_back((root_ / name).string());
        return folders;
    }
    std::string Name(const FaceMatch& match) const {
        return fs::path(match.file).parent_path().filename().string() + "/" +
               fs::path(match.file).filename().string();
    }

    FT_Library library_ = nullptr;
    fs::path root_;
};

FontRequest Request(const char* family, int weight, bool italic = false) {
    return FontRequest{24, 10, weight, italic, family};
}

TEST_F(FolderFinderTest, MainFaceByFamilyAliasAndStyle) {
    Put("beside", std::string(kLiberation) + "LiberationSans-Regular.ttf");
    Put("beside", std::string(kLiberation) + "LiberationSans-Bold.ttf");
    Put("beside", std::string(kLiberation) + "LiberationSerif-Regular.ttf");
    Put("beside", std::string(kNanum) + "NanumGothic.ttf");
    struct Case {
        const char* family;
        int weight;
        bool italic;
        const char* file;
        bool embolden;
        bool italicFace;
    } cases[] = {
        // The game's own request: weight 1 counts as regular.
        {"Arial", 1, false, "beside/LiberationSans-Regular.ttf", false, false},
        {"arial", 400, false, "beside/LiberationSans-Regular.ttf", false, false},
        {"Arial", 700, false, "beside/LiberationSans-Bold.ttf", false, false},
        {"Times New Roman", 400, false, "beside/LiberationSerif-Regular.ttf", false, false},
        {"NanumGothic", 400, false, "beside/NanumGothic.ttf", false, false},
        // No italic face: the regular one, slanted later by the font.
        {"Arial", 400, true, "beside/LiberationSans-Regular.ttf", false, false},
        {"", 400, false, "beside/LiberationSans-Regular.ttf", false, false},
        {"No Such Face", 400, false, "beside/LiberationSans-Regular.ttf", false, false},
        // Only the serif face is bold-less: bold asked of it is synthesised.
        {"Times New Roman", 700, false, "beside/LiberationSerif-Regular.ttf", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.weight));
        auto finder = platform::d3dx::MakeFolderFaceFinder(Request(c.family, c.weight, c.italic),
                                                           library_, Folders({"beside"}));
        FaceMatch match;
        std::string error;
        ASSERT_TRUE(finder->Main(&match, &error)) << error;
        EXPECT_EQ(Name(match), c.file);
        EXPECT_EQ(match.embolden, c.embolden);
        EXPECT_EQ(match.italicFace, c.italicFace);
    }
}

TEST_F(FolderFinderTest, EarlierFolderWinsAndLaterOnesFillIn) {
    Put("beside", std::string(kLiberation) + "LiberationSans-Regular.ttf");
    Put("system", std::string(kLiberation) + "LiberationSans-Regular.ttf", "Other.ttf");
    Put("system", std::string(kNanum) + "NanumGothic.ttf");
    auto finder = platform::d3dx::MakeFolderFaceFinder(Request("Arial", 1), library_,
                                                       Folders({"empty", "beside", "system"}));
    FaceMatch match;
    std::string error;
    ASSERT_TRUE(finder->Main(&match, &error)) << error;
    EXPECT_EQ(Name(match), "beside/LiberationSans-Regular.ttf");

    // Latin letters are the main face's; Hangul comes from the later folder's face.
    ASSERT_TRUE(finder->Fallback(U'A', &match));
    EXPECT_EQ(Name(match), "beside/LiberationSans-Regular.ttf");
    ASSERT_TRUE(finder->Fallback(U'\uAC00', &match));
    EXPECT_EQ(Name(match), "system/NanumGothic.ttf");
    EXPECT_EQ(match.family, "NanumGothic");
    // A private-use character no face has.
    EXPECT_FALSE(finder->Fallback(U'\uE123', &match));
}

TEST_F(FolderFinderTest, NoFontsIsAnErrorThatNamesTheFolders) {
    fs::path notAFont = root_ / "empty" / "readme.ttf";
    {
        std::FILE* file = std::fopen(notAFont.string().c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("not a font", file);
        std::fclose(file);
    }
    auto finder = platform::d3dx::MakeFolderFaceFinder(Request("Arial", 1), library_,
                                                       Folders({"empty", "missing"}));
    FaceMatch match;
    std::string error;
    EXPECT_FALSE(finder->Main(&match, &error));
    EXPECT_NE(error.find("no font file in"), std::string::npos) << error;
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

#if defined(__linux__)
// The package ships exactly these two faces; from them the folder finder must draw the game's
// text with the files fontconfig chooses on Linux, or the frames differ between platforms.
TEST_F(FolderFinderTest, ChoosesTheFilesFontconfigChooses) {
    Put("beside", std::string(kLiberation) + "LiberationSans-Regular.ttf");
    Put("beside", std::string(kNanum) + "NanumGothic.ttf");
    const FontRequest request = Request("Arial", 1);
    auto folders = platform::d3dx::MakeFolderFaceFinder(request, library_, Folders({"beside"}));
    std::string error;
    auto fontconfig = platform::d3dx::FaceFinder::Create(request, library_, &error);
    ASSERT_NE(fontconfig, nullptr) << error;
    FaceMatch fromFolders, fromFontconfig;
    ASSERT_TRUE(folders->Main(&fromFolders, &error)) << error;
    ASSERT_TRUE(fontconfig->Main(&fromFontconfig, &error)) << error;
    EXPECT_EQ(fs::path(fromFolders.file).filename(), fs::path(fromFontconfig.file).filename());
    for (char32_t c : {U'A', U'\uAC00', U'\uD55C'}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        ASSERT_TRUE(folders->Fallback(c, &fromFolders));
        ASSERT_TRUE(fontconfig->Fallback(c, &fromFontconfig));
        EXPECT_EQ(fs::path(fromFolders.file).filename(), fs::path(fromFontconfig.file).filename());
        EXPECT_EQ(fromFolders.embolden, fromFontconfig.embolden);
    }
}
#endif

}  // namespace
