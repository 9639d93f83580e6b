// veerbird-sim: runs the game rules headless, frame by frame, on a fixed clock and an optional
// key script, and writes one JSON line per frame; or on a replay journal (tools/sim/replay.h).
//
// veerbird-sim [--frames N] [--frame-ms M] [--start-ms S] [--script FILE] [--trace FILE|-] [--ammo]
// veerbird-sim --replay FILE [--trace FILE|-] [--ammo]
// veerbird-sim --verify FILE
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/field.h"
#include "game/game.h"
#include "platform/io/key_script.h"
#include "platform/io/output_file.h"
#include "platform/io/wide_text.h"
#include "platform/win32/host.h"
#include "tools/sim/replay.h"
#include "tools/sim/trace.h"

namespace {

constexpr const char* kUsage =
    "usage: veerbird-sim [--frames N] [--frame-ms M] [--start-ms S] [--script FILE] "
    "[--trace FILE|-] [--ammo], or --replay FILE [--trace FILE|-] [--ammo], or --verify FILE";

struct Options {
    std::uint64_t frames = 600;
    std::uint32_t frameMs = 16;
    std::uint32_t startMs = 0;
    std::string script;
    std::string trace = "-";
    bool ammo = false;
};

bool ParseWhole(const char* text, std::uint64_t max, std::uint64_t& value) {
    if (*text == '\0') return false;
    std::uint64_t v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--ammo") {
            options.ammo = true;
            continue;
        }
        const bool takesValue = name == "--frames" || name == "--frame-ms" ||
                                name == "--start-ms" || name == "--script" || name == "--trace";
        if (!takesValue) {
            error = "unknown option '" + platform::io::Excerpt(name) + "'; " + kUsage;
            return false;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        std::uint64_t number = 0;
        if (name == "--frames") {
            if (!ParseWhole(value, UINT64_MAX, number)) {
                error = name + ": '" + platform::io::Excerpt(value) +
                        "' is not a whole number of frames";
                return false;
            }
            options.frames = number;
        } else if (name == "--frame-ms" || name == "--start-ms") {
            if (!ParseWhole(value, UINT32_MAX, number)) {
                error = name + ": '" + platform::io::Excerpt(value) +
                        "' is not a whole number of ms from 0 to 4294967295";
                return false;
            }
            (name == "--frame-ms" ? options.frameMs : options.startMs) =
                static_cast<std::uint32_t>(number);
        } else if (*value == '\0') {
            error = name + " needs a file name";
            return false;
        } else if (name == "--script") {
            options.script = value;
        } else {
            options.trace = value;
        }
    }
    return true;
}

struct KeyContext {
    platform::io::KeySet held;
};

bool HeldThisFrame(int virtualKey, void* context) {
    return static_cast<const KeyContext*>(context)->held.Holds(virtualKey);
}

}  // namespace

int main(int argc, char** argv) {
    if (sim::IsReplayCommand(argc, argv)) return sim::ReplayMain(argc, argv);
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "veerbird-sim: %s\n", error.c_str());
        return 2;
    }
    platform::io::KeyScript script;
    if (!options.script.empty() && !platform::io::LoadKeyScript(options.script, script, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    platform::io::OutputFile trace;
    if (!trace.Open(options.trace, error)) {
        std::fprintf(stderr, "veerbird-sim: --trace: cannot write '%s': %s\n",
                     platform::io::ExcerptPath(options.trace).c_str(), error.c_str());
        return 2;
    }

    KeyContext keys;
    win32host::SetKeySource(&HeldThisFrame, &keys);
    win32host::SetFixedTime(options.startMs);
    Game game;
    game.Reset(FieldWidth, FieldHeight, kAmmoSpeed);

    std::string line;
    bool written = true;
    for (std::uint64_t frame = 0; written && frame < options.frames; ++frame) {
        // Unsigned arithmetic wraps modulo 2^32, as the clock does.
        const std::uint32_t clock =
            options.startMs + static_cast<std::uint32_t>(frame + 1) * options.frameMs;
        win32host::SetFixedTime(clock);
        keys.held = script.KeysAt(frame);
        game.Update();
        game.Steer();
        sim::FormatTraceLine(game, frame, clock, options.ammo, line);
        // The first write that fails ends the run: the rest would fail as well.
        written = trace.Write(line.data(), line.size(), error);
    }
    if (!written || !trace.Close(error)) {
        std::fprintf(stderr, "veerbird-sim: writing the trace to '%s' failed: %s\n",
                     platform::io::ExcerptPath(options.trace).c_str(), error.c_str());
        return 1;
    }
    return 0;
}
