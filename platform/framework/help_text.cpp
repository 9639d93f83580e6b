// The text of -help, one per platform: the keys, the media, the options and the exit codes, in
// the words that are true there (no OpenGL on Windows, no Direct3D where it is emulated).
#include <string>
#include <vector>

#include "platform/framework/options.h"
#include "platform/io/media_search.h"

namespace platform::framework {

namespace {

// What differs between the platforms' texts.
struct PlatformWords {
    const char* forceHal;
    const char* forceRef;
    const char* headless;
    const char* keys;
    const char* noGraphics;  // exit code 2
    const char* software;    // exit code 10
};

#if defined(_WIN32)
constexpr PlatformWords kWords = {
    "a hardware Direct3D 9 device only",
    "the reference rasterizer, even with a hardware device (exit code 10)",
    "keep the window hidden",
    "Escape quits; Alt+Enter switches between window and full screen (a game in progress is lost, "
    "and the Enter still held starts a new one)",
    "no Direct3D 9",
    "ran on the reference rasterizer",
};
#elif defined(__EMSCRIPTEN__)
constexpr PlatformWords kWords = {
    "a hardware WebGL 2 only",
    "the browser's software WebGL 2 is what runs without a GPU",
    "draw with no canvas shown",
    "Escape ends the run and the page offers another game; Alt+Enter or the page's button goes "
    "full screen",
    "no WebGL 2",
    "ran on a software renderer",
};
#else
constexpr PlatformWords kWords = {
    "hardware OpenGL only (with software rendering alone: exit code 3)",
    "Mesa's software rasterizer, even when a GPU exists (exit code 10)",
    "draw offscreen, with no window and no display",
    "Escape quits; Alt+Enter switches between window and full screen (a game in progress is lost, "
    "and the Enter still held starts a new one)",
    "no OpenGL 3.3 or no display",
    "ran on the software rasterizer",
};
#endif

constexpr std::size_t kWidth = 96;
constexpr std::size_t kColumn = 30;

// text broken at blanks into lines of at most kWidth, each after indent; a '~' is a blank that
// does not break.
std::string Wrapped(const std::string& text, const std::string& indent) {
    std::string out;
    std::string line = indent;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line = indent + "  ";
        } else if (line.size() > indent.size()) {
            line += ' ';
        }
        line += word;
        start = end + 1;
    }
    out += line + "\n";
    for (char& c : out)
        if (c == '~') c = ' ';
    return out;
}

// "a b c" as "a~b~c", kept on one line by Wrapped.
std::string Unbroken(std::string text) {
    for (char& c : text)
        if (c == ' ') c = '~';
    return text;
}

}  // namespace

const std::vector<OptionHelp>& OptionHelpLines() {
    static const std::vector<OptionHelp> lines = {
        {"-windowed, -fullscreen", "start in a window (the default) or full screen"},
        {"-width:N, -height:N", "the window's size (the picture keeps its shape)"},
        {"-startx:X, -starty:Y", "the window's position (centred by default)"},
        {"-forcehal", kWords.forceHal},
        {"-forceref", kWords.forceRef},
        {"-forcevsync:0, -forcevsync:1",
         "present as fast as possible, or at the display's rate (default)"},
        {"-constantframetime:S", "the game's clock moves S seconds per frame"},
        {"-keys:FILE", "hold keys from a script (the simulator's format)"},
        {"-quitafterframe:N", "quit after N frames"},
        {"-capture:FRAME:FILE", "write the frame presented after that frame as PNG"},
        {"-record:FILE", "write this run's replay journal (every clock reading and key) to FILE"},
        {"-replay:FILE", "play a replay journal back; the run ends where the journal does"},
        {"-trace:FILE", "write the game's state after every frame, as veerbird-sim does"},
        {"-headless", kWords.headless},
        {"-noerrormsgboxes, -automation", "errors go to standard error only, never to a box"},
        {"-verbose", "also show notes for developers (or set VEERBIRD_VERBOSE=1)"},
        {"-adapter:N, -forceapi:9", "accepted: there is one adapter (0) and one interface (9)"},
        {"-nostats, -output, -forcepurehwvp, -forcehwvp, -forceswvp, -relaunchmce",
         "accepted; no effect here"},
        {"-help, -?, --help", "print this and exit"},
    };
    return lines;
}

std::string HelpText() {
    std::string text =
        "Veerbird: steer the bird through waves of ammo; the score is the time "
        "survived.\n\n";
    text += Wrapped(std::string("Keys: Enter starts a game and leaves the result screen; the arrow "
                                "keys steer; ") +
                        kWords.keys +
                        "; Pause pauses the framework's clock, not the game; F2 keeps the best "
                        "game of the run as a replay.",
                    "");
    text += Wrapped(
        "Gamepad: the d-pad or the left stick steers; A (the south button) or Start "
        "is Enter.",
        "");
#if defined(__EMSCRIPTEN__)
    text += "Media: Bird.X, Ammo.X and Skies.dds come packed in the page.\n";
#else
    text += Wrapped("Media: Bird.X, Ammo.X and Skies.dds, looked for " +
                        platform::io::DescribeMediaFolders() + ".",
                    "");
#endif
    text += "\nOptions (- or /, values after a colon, names in any case):\n";
    for (const OptionHelp& line : OptionHelpLines()) {
        std::string names = std::string("  ") + line.names;
        names.append(names.size() < kColumn ? kColumn - names.size() : 2, ' ');
        text += names + line.text + "\n";
    }
    const std::string codes[] = {"0 normal end",
                                 "1 bad command line",
                                 std::string("2 ") + kWords.noGraphics,
                                 "3 no compatible device",
                                 "5 objects left alive at the end",
                                 "6 or 7 device creation or reset failed",
                                 "8 or 9 the game's device callbacks failed",
                                 std::string("10 ") + kWords.software,
                                 "11 device removed",
                                 "12 a -capture, -record or -trace file not written"};
    std::string exits = "\nExit codes:";
    for (const std::string& code : codes) exits += " " + Unbroken(code) + ",";
    exits.back() = '.';
    text += Wrapped(exits, "");
    return text;
}

}  // namespace platform::framework
