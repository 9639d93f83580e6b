#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/framework/options.h"
#include "platform/io/media_search.h"

namespace {

using platform::framework::OptionError;
using platform::framework::Options;
using platform::framework::ParseOptions;
using platform::framework::ParseResult;
using platform::framework::SplitCommandLine;

TEST(OptionsTest, AcceptedOptionsSetTheirField) {
    struct Case {
        const char* arg;
        bool (*check)(const Options&);
    };
    const Case cases[] = {
        {"-windowed", [](const Options& o) { return o.windowed == true; }},
        {"/FullScreen", [](const Options& o) { return o.windowed == false; }},
        {"-width:1024", [](const Options& o) { return o.width == 1024; }},
        {"-HEIGHT:700", [](const Options& o) { return o.height == 700; }},
        {"-startx:-20", [](const Options& o) { return o.startX == -20; }},
        {"-starty:15", [](const Options& o) { return o.startY == 15; }},
        {"-adapter:0", [](const Options& o) { return o.adapter == 0; }},
        {"-forcehal", [](const Options& o) { return o.forceHal; }},
        {"-forceref", [](const Options& o) { return o.forceRef; }},
        {"-forcevsync:0", [](const Options& o) { return o.forceVsync == false; }},
        {"-forcevsync:1", [](const Options& o) { return o.forceVsync == true; }},
        {"-constantframetime:0.016", [](const Options& o) { return o.constantFrameTime == 0.016; }},
        {"-constantframetime", [](const Options& o) { return o.constantFrameTime == 0.0333; }},
        {"-quitafterframe:900", [](const Options& o) { return o.quitAfterFrame == 900; }},
        {"-noerrormsgboxes", [](const Options& o) { return o.noErrorMessageBoxes; }},
        {"-nostats", [](const Options& o) { return o.noStats; }},
        {"-automation", [](const Options& o) { return o.automation; }},
        {"-headless", [](const Options& o) { return o.headless; }},
        {"-verbose", [](const Options& o) { return o.verbose; }},
        {"-help", [](const Options& o) { return o.help; }},
        {"-?", [](const Options& o) { return o.help; }},
        {"--help", [](const Options& o) { return o.help; }},
        {"/Help", [](const Options& o) { return o.help; }},
        // Accepted as it is, which the loop checks: no refusal and no warning.
        {"-forceapi:9", nullptr},
        {"-keys:demo.txt", [](const Options& o) { return o.keysFile == "demo.txt"; }},
        {"-capture:850:out/result.png",
         [](const Options& o) {
             return o.captures.size() == 1 && o.captures[0].frame == 850 &&
                    o.captures[0].path == "out/result.png";
         }},
        // Only the first colon after the frame separates: the path keeps its own.
        {"-capture:0:C:/frames/a.png",
         [](const Options& o) {
             return o.captures.size() == 1 && o.captures[0].path == "C:/frames/a.png";
         }},
    };
    for (const Case& c : cases) {
        Options options;
        ParseResult result = ParseOptions({c.arg}, &options);
        EXPECT_EQ(result.error, OptionError::kNone) << c.arg << ": " << result.message;
        if (c.check) {
            EXPECT_TRUE(c.check(options)) << c.arg;
        }
        EXPECT_TRUE(result.warnings.empty()) << c.arg;
    }
}

TEST(OptionsTest, MalformedValuesAreRefusedWithTheArgumentNamed) {
    struct Case {
        const char* arg;
        OptionError error;
    };
    const Case cases[] = {
        {"-width:abc", OptionError::kMalformed},
        {"-width:800px", OptionError::kMalformed},
        {"-width:0", OptionError::kMalformed},
        {"-width", OptionError::kMalformed},
        {"-height:-5", OptionError::kMalformed},
        {"-adapter:one", OptionError::kMalformed},
        {"-adapter:-1", OptionError::kMalformed},
        {"-forcevsync:2", OptionError::kMalformed},
        {"-forcevsync", OptionError::kMalformed},
        {"-constantframetime:fast", OptionError::kMalformed},
        {"-constantframetime:0", OptionError::kMalformed},
        {"-constantframetime:nan", OptionError::kMalformed},
        {"-quitafterframe:0", OptionError::kMalformed},
        {"-quitafterframe:99999999999999999999", OptionError::kMalformed},
        {"-startx:9.5", OptionError::kMalformed},
        {"-windowed:yes", OptionError::kMalformed},
        {"-verbose:1", OptionError::kMalformed},
        {"-help:options", OptionError::kMalformed},
        {"-keys", OptionError::kMalformed},
        {"-capture:850", OptionError::kMalformed},
        {"-capture:x:a.png", OptionError::kMalformed},
        {"-capture:5:", OptionError::kMalformed},
        {"-forceapi:ten", OptionError::kMalformed},
        {"-forceapi:10", OptionError::kUnsupportedApi},
    };
    for (const Case& c : cases) {
        Options options;
        ParseResult result = ParseOptions({c.arg}, &options);
        EXPECT_EQ(result.error, c.error) << c.arg;
        EXPECT_NE(result.message.find(c.arg), std::string::npos) << c.arg << ": " << result.message;
    }
}

// A refusal does not stop the reading: the options that say where errors go hold wherever they
// stand, and the first refusal is the one reported.
TEST(OptionsTest, EveryArgumentIsReadAndTheFirstRefusalReported) {
    Options options;
    ParseResult result = ParseOptions(
        {"-width:0", "-height:x", "-noerrormsgboxes", "-automation", "-headless"}, &options);
    EXPECT_EQ(result.error, OptionError::kMalformed);
    EXPECT_NE(result.message.find("-width:0"), std::string::npos) << result.message;
    EXPECT_EQ(result.message.find("-height"), std::string::npos) << result.message;
    EXPECT_TRUE(options.noErrorMessageBoxes);
    EXPECT_TRUE(options.automation);
    EXPECT_TRUE(options.headless);
}

// A value given after a space, as other programs take it, gets the colon's form as a hint.
TEST(OptionsTest, AValueAfterASpaceGetsAHint) {
    struct Case {
        std::vector<std::string> args;
        OptionError error;
        const char* hint;  // in the message, or the one warning when accepted; "" for none
    };
    const Case cases[] = {
        {{"-width", "800"}, OptionError::kMalformed, "Did you mean -width:800?"},
        {{"/Height", "600"}, OptionError::kMalformed, "Did you mean /Height:600?"},
        {{"-startx", "-20"}, OptionError::kMalformed, "Did you mean -startx:-20?"},
        {{"-keys", "demo.txt"}, OptionError::kMalformed, "Did you mean -keys:demo.txt?"},
        {{"-capture", "850:a.png"}, OptionError::kMalformed, "Did you mean -capture:850:a.png?"},
        {{"-constantframetime", "0.016"},
         OptionError::kNone,
         "Did you mean -constantframetime:0.016?"},
        {{"-width", "-height:600"}, OptionError::kMalformed, ""},
        {{"-width"}, OptionError::kMalformed, ""},
    };
    for (const Case& c : cases) {
        const std::string label = c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0];
        Options options;
        ParseResult result = ParseOptions(c.args, &options);
        EXPECT_EQ(result.error, c.error) << label;
        const std::string said = c.error == OptionError::kNone
                                     ? (result.warnings.empty() ? "" : result.warnings[0])
                                     : result.message;
        if (*c.hint) {
            EXPECT_NE(said.find(c.hint), std::string::npos) << label << ": " << said;
            // Said once: the value is not warned about again as an argument of its own.
            EXPECT_EQ(result.warnings.size(), c.error == OptionError::kNone ? 1u : 0u) << label;
        } else {
            EXPECT_EQ(said.find("Did you mean"), std::string::npos) << label << ": " << said;
        }
    }
}

TEST(OptionsTest, UnknownAndInertOptionsWarnOnceEach) {
    Options options;
    ParseResult result = ParseOptions({"-frobnicate", "-output:1", "-forcepurehwvp", "-forcehwvp",
                                       "-forceswvp", "-relaunchmce", "stray", "-width:640"},
                                      &options);
    EXPECT_EQ(result.error, OptionError::kNone);
    ASSERT_EQ(result.warnings.size(), 7u);
    EXPECT_NE(result.warnings[0].find("-frobnicate"), std::string::npos);
    EXPECT_NE(result.warnings[1].find("changes nothing here"), std::string::npos);
    EXPECT_NE(result.warnings[6].find("stray"), std::string::npos);
    EXPECT_EQ(options.width, 640) << "parsing goes on after a warning";
}

TEST(OptionsTest, LaterArgumentsWinAndContradictionsAreRefused) {
    Options options;
    EXPECT_EQ(ParseOptions({"-fullscreen", "-windowed", "-width:1", "-width:2"}, &options).error,
              OptionError::kNone);
    EXPECT_EQ(options.windowed, true);
    EXPECT_EQ(options.width, 2);

    Options both;
    EXPECT_EQ(ParseOptions({"-forcehal", "-forceref"}, &both).error, OptionError::kMalformed);
}

TEST(OptionsTest, DoubleDashesAreOnlyForHelp) {
    Options options;
    ParseResult result = ParseOptions({"--width:5"}, &options);
    EXPECT_FALSE(options.width.has_value());
    EXPECT_EQ(result.warnings.size(), 1u);
}

// The first column of the README's options table, backticks dropped, row by row.
std::vector<std::string> ReadmeOptionNames() {
    std::ifstream readme(std::string(VEERBIRD_SOURCE_DIR) + "/README.md");
    std::vector<std::string> names;
    std::string line;
    bool inTable = false;
    while (std::getline(readme, line)) {
        if (line.rfind("| Option |", 0) == 0) {
            inTable = true;
            std::getline(readme, line);  // the rule under the heading
            continue;
        }
        if (!inTable) continue;
        if (line.empty() || line[0] != '|') break;
        const std::string cell = line.substr(1, line.find(" |", 1) - 1);
        std::string name;
        for (char c : cell)
            if (c != '`') name += c;
        names.push_back(name.substr(name.find_first_not_of(' ')));
    }
    return names;
}

TEST(OptionsTest, HelpListsTheReadmesOptionsOneLineEach) {
    std::vector<std::string> help;
    for (const auto& line : platform::framework::OptionHelpLines()) help.push_back(line.names);
    // The README writes "a / b" where help writes "a, b".
    std::vector<std::string> readme = ReadmeOptionNames();
    for (std::string& name : readme) {
        for (std::size_t at; (at = name.find(" / ")) != std::string::npos;)
            name.replace(at, 3, ", ");
    }
    ASSERT_FALSE(readme.empty()) << "no options table in README.md";
    EXPECT_EQ(help, readme);

    // The options section of -help: one line each, in the same order.
    std::istringstream text(platform::framework::HelpText());
    std::string line;
    while (std::getline(text, line) && line.rfind("Options", 0) != 0) {
    }
    std::size_t lines = 0;
    while (std::getline(text, line) && !line.empty()) {
        ASSERT_LT(lines, help.size()) << line;
        EXPECT_EQ(line.find("  " + help[lines]), 0u) << line;
        ++lines;
    }
    EXPECT_EQ(lines, help.size());
}

// -help tells a player what they need without the README: the keys and the pad, where the media
// are looked for, and what each exit code means, in words true on this platform.
TEST(OptionsTest, HelpTellsTheKeysTheMediaAndTheExitCodesInFortyLines) {
    platform::io::SetMediaFoldersForTesting(
        {{"/here", "in the working folder"}, {"/games/veerbird", "beside the program"}});
    const std::string help = platform::framework::HelpText();
    platform::io::SetMediaFoldersForTesting({});
    std::istringstream text(help);
    std::size_t lines = 0;
    for (std::string line; std::getline(text, line); ++lines) EXPECT_LE(line.size(), 100u) << line;
    EXPECT_LE(lines, 40u);
    std::vector<std::string> told = {"Enter",  "arrow keys", "Escape",     "Alt+Enter",
                                     "Pause",  "d-pad",      "left stick", "Start",
                                     "Bird.X", "Ammo.X",     "Skies.dds",  "Exit codes"};
#ifndef __EMSCRIPTEN__
    told.push_back("/here");
    told.push_back("/games/veerbird");
#endif
    for (int code : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12})
        told.push_back(" " + std::to_string(code) + " ");
    for (const std::string& part : told)
        EXPECT_NE(help.find(part), std::string::npos) << "no \"" << part << "\" in\n" << help;
#if defined(_WIN32)
    const char* const untrue[] = {"OpenGL", "Mesa", "llvmpipe"};
#else
    const char* const untrue[] = {"Direct3D"};
#endif
    for (const char* word : untrue)
        EXPECT_EQ(help.find(word), std::string::npos) << word << " in\n" << help;
}

TEST(OptionsTest, CommandLineSplitsOnBlanksAndKeepsQuotedOnesTogether) {
    EXPECT_EQ(SplitCommandLine(L"  -a  /b:1\t\"-keys:my file.txt\" -capture:1:\"x y.png\""),
              (std::vector<std::string>{"-a", "/b:1", "-keys:my file.txt", "-capture:1:x y.png"}));
    EXPECT_TRUE(SplitCommandLine(L"").empty());
    EXPECT_EQ(SplitCommandLine(L"\"\""), (std::vector<std::string>{""}));
    // Wide text arrives as UTF-8.
    EXPECT_EQ(SplitCommandLine(L"-keys:\uC0C8.txt"),
              (std::vector<std::string>{"-keys:\xEC\x83\x88.txt"}));
}

}  // namespace
