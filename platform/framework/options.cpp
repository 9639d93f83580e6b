#include "platform/framework/options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "platform/io/wide_text.h"

namespace platform::framework {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whole-string integer; false on anything else (blank, trailing text, out of range).
bool ParseLong(const std::string& text, long* value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    *value = parsed;
    return true;
}

bool ParseDouble(const std::string& text, double* value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

class Parser {
  public:
    Parser(Options* options, ParseResult* result) : options_(options), result_(result) {}

    // Reads arg; next is the argument after it, if any, for the hint a value given after a
    // space gets. A refusal after the first is not reported: the first is what the run ends on.
    void Parse(const std::string& arg, const std::string* next) {
        arg_ = platform::io::Excerpt(arg);
        next_ = next;
        // The option before took this for its misplaced value and said so.
        if (nextSpokenFor_) {
            nextSpokenFor_ = false;
            return;
        }
        if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) {
            result_->warnings.push_back("Ignoring argument \"" + arg_ +
                                        "\": options start with - or /.");
            return;
        }
        // --help as GNU programs spell it; every other option takes one dash or a slash.
        std::string body = Lower(arg) == "--help" ? "help" : arg.substr(1);
        std::size_t colon = body.find(':');
        name_ = Lower(body.substr(0, colon));
        hasValue_ = colon != std::string::npos;
        value_ = hasValue_ ? body.substr(colon + 1) : std::string();
        const bool accepted = Dispatch();
        // "-constantframetime 0.016" takes its default and leaves "0.016": say what was meant,
        // once (a refusal says it in its message).
        if (!hasValue_ && TakesValue() && !Hint().empty()) {
            if (accepted)
                result_->warnings.push_back("Ignoring argument \"" + platform::io::Excerpt(*next) +
                                            "\": options start with - or /." + Hint());
            nextSpokenFor_ = true;
        }
    }

  private:
    bool Dispatch() {
        Options& o = *options_;
        if (name_ == "windowed") return Flag([&] { o.windowed = true; });
        if (name_ == "fullscreen") return Flag([&] { o.windowed = false; });
        if (name_ == "forcehal") return Flag([&] { o.forceHal = true; });
        if (name_ == "forceref") return Flag([&] { o.forceRef = true; });
        if (name_ == "noerrormsgboxes") return Flag([&] { o.noErrorMessageBoxes = true; });
        if (name_ == "nostats") return Flag([&] { o.noStats = true; });
        if (name_ == "automation") return Flag([&] { o.automation = true; });
        if (name_ == "headless") return Flag([&] { o.headless = true; });
        if (name_ == "verbose") return Flag([&] { o.verbose = true; });
        if (name_ == "help" || name_ == "?") return Flag([&] { o.help = true; });
        if (name_ == "width") return Positive(&o.width);
        if (name_ == "height") return Positive(&o.height);
        if (name_ == "startx") return Integer(&o.startX);
        if (name_ == "starty") return Integer(&o.startY);
        if (name_ == "adapter") return Adapter();
        if (name_ == "forcevsync") return Vsync();
        if (name_ == "constantframetime") return FrameTime();
        if (name_ == "quitafterframe") return QuitAfterFrame();
        if (name_ == "forceapi") return ForceApi();
        if (name_ == "keys") return Keys();
        if (name_ == "record") return File(&o.recordFile, "a file for the replay journal");
        if (name_ == "replay") return File(&o.replayFile, "a replay journal");
        if (name_ == "trace") return File(&o.traceFile, "a file for the trace");
        if (name_ == "capture") return Capture();
        if (name_ == "output") return NoEffect("there is one output, the window's display");
        if (name_ == "forcepurehwvp" || name_ == "forcehwvp" || name_ == "forceswvp")
            return NoEffect("OpenGL always transforms vertices in hardware");
        if (name_ == "relaunchmce") return NoEffect("there is no Media Center to relaunch");
        result_->warnings.push_back("Ignoring unknown option " + arg_ + ".");
        return true;
    }

    bool Refuse(const std::string& why, OptionError error = OptionError::kMalformed) {
        if (result_->error != OptionError::kNone) return false;
        result_->error = error;
        result_->message = "Bad option " + arg_ + ": " + why;
        // "-width 800": the value after a space is taken for an argument of its own.
        if (!hasValue_ && TakesValue()) result_->message += Hint();
        return false;
    }

    // The options that take a value after a colon.
    bool TakesValue() const {
        for (const char* name :
             {"width", "height", "startx", "starty", "adapter", "forcevsync", "constantframetime",
              "quitafterframe", "forceapi", "keys", "capture"})
            if (name_ == name) return true;
        return false;
    }

    // " Did you mean -width:800?" when the next argument looks like this option's value.
    std::string Hint() const {
        if (!next_ || next_->empty()) return "";
        const std::string& next = *next_;
        double number = 0;
        const bool value = (next[0] != '-' && next[0] != '/') || ParseDouble(next, &number);
        if (!value) return "";
        // Only an option without a colon gets the hint, so arg_ is the option as typed.
        return " Did you mean " + arg_ + ":" + platform::io::Excerpt(next) + "?";
    }

    bool Flag(const std::function<void()>& set) {
        if (hasValue_) return Refuse("it takes no value.");
        set();
        return true;
    }

    bool NeedLong(long* value, const char* what) {
        if (!hasValue_ || !ParseLong(value_, value))
            return Refuse(std::string("expected ") + what + ".");
        return true;
    }

    bool Integer(std::optional<int>* target) {
        long value = 0;
        if (!NeedLong(&value, "a whole number")) return false;
        if (value < -32768 || value > 32767) return Refuse("expected -32768 to 32767.");
        *target = static_cast<int>(value);
        return true;
    }

    bool Positive(std::optional<int>* target) {
        long value = 0;
        if (!NeedLong(&value, "a whole number of pixels")) return false;
        if (value <= 0 || value > 16384) return Refuse("expected 1 to 16384 pixels.");
        *target = static_cast<int>(value);
        return true;
    }

    bool Adapter() {
        long value = 0;
        if (!NeedLong(&value, "an adapter number")) return false;
        if (value < 0 || value > 255) return Refuse("expected an adapter number from 0.");
        options_->adapter = static_cast<int>(value);
        return true;
    }

    bool Vsync() {
        long value = 0;
        if (!NeedLong(&value, "0 or 1")) return false;
        if (value != 0 && value != 1) return Refuse("expected 0 or 1.");
        options_->forceVsync = value == 1;
        return true;
    }

    bool FrameTime() {
        // As the framework has always done, the option alone means 30 frames a second.
        double seconds = 0.0333;
        if (hasValue_ && !ParseDouble(value_, &seconds))
            return Refuse("expected seconds per frame.");
        if (seconds <= 0.0 || seconds > 10.0)
            return Refuse("expected more than 0 and at most 10 seconds.");
        options_->constantFrameTime = seconds;
        return true;
    }

    bool QuitAfterFrame() {
        long value = 0;
        if (!NeedLong(&value, "a frame count")) return false;
        if (value <= 0) return Refuse("expected a frame count of at least 1.");
        options_->quitAfterFrame = value;
        return true;
    }

    bool ForceApi() {
        long value = 0;
        if (!NeedLong(&value, "an API version")) return false;
        if (value != 9)
            return Refuse("only Direct3D 9 is available.", OptionError::kUnsupportedApi);
        return true;
    }

    bool Keys() {
        if (!hasValue_ || value_.empty()) return Refuse("expected a key script file.");
        options_->keysFile = value_;
        return true;
    }

    bool File(std::string* target, const char* what) {
        if (!hasValue_ || value_.empty()) return Refuse(std::string("expected ") + what + ".");
        *target = value_;
        return true;
    }

    bool Capture() {
        std::size_t colon = value_.find(':');
        long frame = 0;
        if (!hasValue_ || colon == std::string::npos ||
            !ParseLong(value_.substr(0, colon), &frame) || frame < 0 || colon + 1 == value_.size())
            return Refuse("expected -capture:FRAME:FILE.");
        options_->captures.push_back({frame, value_.substr(colon + 1)});
        return true;
    }

    bool NoEffect(const char* why) {
        result_->warnings.push_back("Option " + arg_ + " changes nothing here: " + why + ".");
        return true;
    }

    Options* options_;
    ParseResult* result_;
    std::string arg_;
    const std::string* next_ = nullptr;
    bool nextSpokenFor_ = false;  // the next argument is this option's value, misplaced
    std::string name_;
    bool hasValue_ = false;
    std::string value_;
};

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args, Options* options) {
    ParseResult result;
    Parser parser(options, &result);
    // Every argument is read, so that -noerrormsgboxes and -automation hold wherever they stand.
    for (std::size_t i = 0; i < args.size(); ++i)
        parser.Parse(args[i], i + 1 < args.size() ? &args[i + 1] : nullptr);
    if (result.error != OptionError::kNone) return result;
    if (options->forceHal && options->forceRef) {
        result.error = OptionError::kMalformed;
        result.message = "Bad options: -forcehal and -forceref exclude each other.";
    }
    const bool replayed = !options->replayFile.empty();
    if (replayed && (!options->keysFile.empty() || options->constantFrameTime ||
                     !options->recordFile.empty())) {
        result.error = OptionError::kMalformed;
        result.message =
            "Bad options: -replay plays the recorded clock and keys back; it cannot be given "
            "with -keys, -constantframetime or -record.";
    }
    return result;
}

std::vector<std::string> SplitCommandLine(const std::wstring& commandLine) {
    std::vector<std::string> args;
    std::wstring current;
    bool inArgument = false;
    bool quoted = false;
    for (wchar_t c : commandLine) {
        if (c == L'"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r')) {
            if (inArgument) args.push_back(platform::io::Utf8FromWide(current.c_str()));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(platform::io::Utf8FromWide(current.c_str()));
    return args;
}

}  // namespace platform::framework
