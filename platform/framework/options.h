// The framework's command-line options: "-name" or "/name", ":value" where one is taken,
// names case-insensitive. Parsing is separate from the framework so it can be checked alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::framework {

// One -capture:FRAME:FILE request.
struct CaptureRequest {
    long frame;
    std::string path;
};

struct Options {
    std::optional<bool> windowed;  // -windowed / -fullscreen; unset keeps the program's choice
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> startX;
    std::optional<int> startY;
    std::optional<int> adapter;
    bool forceHal = false;
    bool forceRef = false;
    std::optional<bool> forceVsync;
    std::optional<double> constantFrameTime;  // seconds per frame
    long quitAfterFrame = 0;                  // 0: run until closed
    bool noErrorMessageBoxes = false;
    bool noStats = false;
    bool automation = false;
    // Our own, for reproducible runs.
    std::string keysFile;
    std::vector<CaptureRequest> captures;
    bool headless = false;
    bool verbose = false;  // notes on stderr that only a developer wants
    bool help = false;     // print the options and end the run before anything opens
};

// Exit code of a refused option: a malformed value is a call made incorrectly; asking for a
// graphics API we do not have is "no graphics API".
enum class OptionError { kNone, kMalformed, kUnsupportedApi };

struct ParseResult {
    OptionError error = OptionError::kNone;
    std::string message;                // why the command line was refused
    std::vector<std::string> warnings;  // one line each: unknown options, options without effect
};

// Parses args (the program name excluded) into options, later arguments overriding earlier
// ones. Every argument is read; the first refused one is the error reported.
ParseResult ParseOptions(const std::vector<std::string>& args, Options* options);

// One line of -help: the option's forms and what it does, as the README's options table has it,
// worded for this platform (help_text.cpp).
struct OptionHelp {
    const char* names;
    const char* text;
};
const std::vector<OptionHelp>& OptionHelpLines();
// What -help tells a player of this platform, in at most 40 lines: the keys and the gamepad,
// where the media are looked for, the options and the exit codes. The desktop prints it; a
// platform without a terminal may show it in a box.
std::string HelpText();

// Splits a Windows-style command line: blanks separate arguments, double quotes group.
std::vector<std::string> SplitCommandLine(const std::wstring& commandLine);

}  // namespace platform::framework
