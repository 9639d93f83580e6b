#include "tools/sim/replay.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/field.h"
#include "game/game.h"
#include "platform/io/journal_player.h"
#include "platform/io/output_file.h"
#include "platform/io/wide_text.h"
#include "platform/win32/host.h"
#include "tools/sim/game_events.h"
#include "tools/sim/trace.h"

namespace sim {

namespace {

using platform::io::GameResult;
using platform::io::JournalPlayer;

constexpr const char* kUsage =
    "usage: veerbird-sim --replay FILE [--trace FILE|-] [--ammo] | veerbird-sim --verify FILE";

struct ReplayOptions {
    std::string journal;
    bool verify = false;
    std::string trace = "-";
    bool traceGiven = false;
    bool ammo = false;
};

bool ParseReplayOptions(int argc, char** argv, ReplayOptions& options, std::string& error) {
    bool modeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--ammo") {
            options.ammo = true;
            continue;
        }
        if (name != "--replay" && name != "--verify" && name != "--trace") {
            error = "'" + platform::io::Excerpt(name) + "' does not go with a replay; " + kUsage;
            return false;
        }
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            error = name + " needs a file name";
            return false;
        }
        const char* value = argv[++i];
        if (name == "--trace") {
            options.trace = value;
            options.traceGiven = true;
            continue;
        }
        if (modeGiven) {
            error = "one journal at a time: --replay or --verify, once; " + std::string(kUsage);
            return false;
        }
        modeGiven = true;
        options.journal = value;
        options.verify = name == "--verify";
    }
    if (options.verify && (options.traceGiven || options.ammo)) {
        error = "--verify writes no trace; " + std::string(kUsage);
        return false;
    }
    return true;
}

std::string Seconds(float startTime, float shotDownTime) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s",
                  (static_cast<double>(shotDownTime) - static_cast<double>(startTime)) / 1000.0);
    return text;
}

std::string Describe(const GameResult& r) {
    char text[160];
    std::snprintf(text, sizeof text, "frames %ld-%ld, start %.9g, shot down %.9g", r.startFrame,
                  r.shotFrame, static_cast<double>(r.startTime),
                  static_cast<double>(r.shotDownTime));
    return text;
}

bool Same(const GameResult& a, const GameResult& b) {
    return a.startFrame == b.startFrame && a.shotFrame == b.shotFrame &&
           a.startTime == b.startTime && a.shotDownTime == b.shotDownTime;
}

// The rules played on the journal: one game made at each device creation, moved at each frame
// move, as the game's callbacks do; the drawing's answers are the drawing's, and dropped.
class Replay {
  public:
    Replay(JournalPlayer& player, const ReplayOptions& options)
        : player_(player), options_(options) {}

    // 0, 1 or 2, as ReplayMain.
    int Run() {
        const std::string& name = player_.journal().name;
        std::string error;
        if (!options_.verify && !trace_.Open(options_.trace, error)) {
            std::fprintf(stderr, "veerbird-sim: --trace: cannot write '%s': %s\n",
                         platform::io::ExcerptPath(options_.trace).c_str(), error.c_str());
            return 2;
        }
        player_.Attach();
        while (problem_.empty() && traceWritten_ && Step()) {
        }
        player_.Detach();
        if (problem_.empty() && player_.Diverged()) {
            const std::string game =
                started_ == 0 ? "before its first game" : "in game " + std::to_string(started_);
            problem_ = game + ", the rules part from it at " + player_.Divergence();
        }
        const std::vector<GameResult>& footer = player_.journal().results;
        if (problem_.empty() && options_.verify && games_.size() < footer.size())
            problem_ = "game " + std::to_string(games_.size() + 1) + " of its footer (" +
                       Describe(footer[games_.size()]) + ") never ends in the rules";
        if (!options_.verify && traceWritten_ && !trace_.Close(error)) {
            traceWritten_ = false;
            traceError_ = error;
        }
        if (!options_.verify && !traceWritten_) {
            std::fprintf(stderr, "veerbird-sim: writing the trace to '%s' failed: %s\n",
                         platform::io::ExcerptPath(options_.trace).c_str(), traceError_.c_str());
            return 1;
        }
        if (!problem_.empty()) {
            std::fprintf(stderr, "%s: %s.\n", name.c_str(), problem_.c_str());
            return 1;
        }
        if (options_.verify) {
            std::string times;
            for (const GameResult& r : games_)
                times += (times.empty() ? "" : ", ") + Seconds(r.startTime, r.shotDownTime);
            std::printf("%s: %zu game%s, each result as the rules give it%s%s\n", name.c_str(),
                        games_.size(), games_.size() == 1 ? "" : "s", times.empty() ? "" : ": ",
                        times.c_str());
        }
        return 0;
    }

  private:
    // One phase of the journal; false at its end.
    bool Step() {
        switch (player_.Next()) {
            case JournalPlayer::Phase::kJournalEnd:
                return false;
            case JournalPlayer::Phase::kCreated:
                player_.Begin(JournalPlayer::Phase::kCreated);
                game_ = std::make_unique<Game>();
                game_->Reset(FieldWidth, FieldHeight, kAmmoSpeed);
                events_.Fresh();
                return true;
            case JournalPlayer::Phase::kRender:
                player_.SkipDrawing();
                return true;
            case JournalPlayer::Phase::kMove:
                player_.Begin(JournalPlayer::Phase::kMove);
                game_->Update();
                game_->Steer();
                Moved();
                return true;
            case JournalPlayer::Phase::kFrameEnd:
                player_.EndFrame();
                return !player_.Diverged();
        }
        return false;
    }

    void Moved() {
        const long frame = player_.Frame();
        const platform::io::GameNews news = events_.Moved(*game_);
        if (news.started) {
            startFrame_ = frame;
            ++started_;
        }
        if (news.ended) Ended(GameResult{startFrame_, frame, news.startTime, news.shotDownTime});
        if (options_.verify) return;
        FormatTraceLine(*game_, static_cast<std::uint64_t>(frame), win32host::LastClockAnswer(),
                        options_.ammo, line_);
        // The first write that fails ends the replay: the rest would fail as well.
        if (traceWritten_ && !trace_.Write(line_.data(), line_.size(), traceError_))
            traceWritten_ = false;
    }

    void Ended(const GameResult& result) {
        games_.push_back(result);
        if (!options_.verify) return;
        const std::vector<GameResult>& footer = player_.journal().results;
        const std::size_t n = games_.size();
        const std::string game = "game " + std::to_string(n);
        if (n > footer.size()) {
            problem_ = game + " (" + Describe(result) + ") is not in the journal's footer, which " +
                       "lists " + std::to_string(footer.size());
        } else if (!Same(result, footer[n - 1])) {
            problem_ = game + " parts from the rules at frame " + std::to_string(result.shotFrame) +
                       ": the footer has " + Describe(footer[n - 1]) + "; the rules give " +
                       Describe(result);
        }
    }

    JournalPlayer& player_;
    const ReplayOptions& options_;
    std::unique_ptr<Game> game_;
    GameEvents events_;
    long startFrame_ = 0;
    long started_ = 0;
    std::vector<GameResult> games_;
    platform::io::OutputFile trace_;
    bool traceWritten_ = true;
    std::string traceError_;
    std::string line_;
    std::string problem_;
};

}  // namespace

bool IsReplayCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--replay") == 0 || std::strcmp(argv[i], "--verify") == 0)
            return true;
    }
    return false;
}

int ReplayMain(int argc, char** argv) {
    ReplayOptions options;
    std::string error;
    if (!ParseReplayOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "veerbird-sim: %s\n", error.c_str());
        return 2;
    }
    platform::io::Journal journal;
    if (!platform::io::LoadJournal(options.journal, journal, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    JournalPlayer player(std::move(journal));
    return Replay(player, options).Run();
}

}  // namespace sim
