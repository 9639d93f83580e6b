#include "platform/io/journal_recorder.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace platform::io {

void JournalRecorder::Kept::Clear() {
    // clear() keeps the buffers: a game after the first allocates only to outgrow them.
    frames.clear();
    results.clear();
    longest = -1.0;
}

JournalRecorder::JournalRecorder(Keep keep, std::string program)
    : keep_(keep), program_(std::move(program)) {
    lineDraws_ = win32host::RandDraws();
    if (keep_ == Keep::kWholeRun) {
        current_.start = JournalStart{JournalStart::kFresh, 0, lineDraws_};
        unwritten_ = JournalHeader(program_, current_.start);
        keeping_ = true;
    }
}

JournalRecorder::~JournalRecorder() {
    Detach();
}

void JournalRecorder::Attach() {
    win32host::SetAnswerObserver(this);
    attached_ = true;
}

void JournalRecorder::Detach() {
    if (!attached_) return;
    attached_ = false;
    win32host::SetAnswerObserver(nullptr);
}

void JournalRecorder::Mark(JournalItem::Kind kind) {
    JournalItem item;
    item.kind = kind;
    items_.push_back(item);
}

void JournalRecorder::ClockAnswered(DWORD ms) {
    JournalItem item;
    item.kind = JournalItem::kClock;
    item.ms = ms;
    items_.push_back(item);
    clock_ = ms;
}

void JournalRecorder::KeyAnswered(int virtualKey, bool held) {
    JournalItem item;
    item.kind = JournalItem::kKey;
    item.virtualKey = virtualKey;
    item.held = held;
    items_.push_back(item);
}

void JournalRecorder::Created() {
    Mark(JournalItem::kCreated);
    // A new device brings a new game on its title screen: the one in play is gone.
    if (playing_) {
        playing_ = false;
        tail_ = 0;
    }
}

void JournalRecorder::Move(long frame) {
    frame_ = frame;
    Mark(JournalItem::kMove);
}

void JournalRecorder::Render() {
    Mark(JournalItem::kRender);
}

void JournalRecorder::EndFrame() {
    if (keeping_) {
        const bool wholeRun = keep_ == Keep::kWholeRun;
        std::string& out = wholeRun ? unwritten_ : current_.frames;
        const bool first = wholeRun ? !numberedOne_ : current_.frames.empty();
        DWORD previous = lineClock_;
        AppendFrameLine(out, frame_, first || frame_ % kFrameNumberEvery == 0, items_, previous);
        numberedOne_ = true;
        if (!wholeRun && !playing_ && ++tail_ >= kTailFrames) keeping_ = false;
    }
    items_.clear();
    lineClock_ = clock_;
    lineDraws_ = win32host::RandDraws();
}

void JournalRecorder::Moved(const GameNews& news) {
    if (news.started) {
        bool kept = true;
        if (keep_ == Keep::kGames) {
            if (news.clean) {
                Close();
                current_.start = JournalStart{JournalStart::kLaunch, lineClock_, lineDraws_};
                keeping_ = true;
            } else {
                // Played on from the game before: kept with it, or not at all.
                kept = keeping_;
            }
        }
        playing_ = kept;
        tail_ = 0;
        gameStart_ = frame_;
    }
    if (news.ended && playing_) {
        playing_ = false;
        tail_ = 0;
        current_.results.push_back(
            GameResult{gameStart_, frame_, news.startTime, news.shotDownTime});
        // The score as the result screen shows it: the difference in double precision.
        const double time =
            static_cast<double>(news.shotDownTime) - static_cast<double>(news.startTime);
        if (time > current_.longest) current_.longest = time;
    }
}

void JournalRecorder::Close() {
    if (current_.longest > best_.longest) std::swap(current_, best_);
    current_.Clear();
    keeping_ = false;
}

std::string JournalRecorder::EndingOf(const Kept& kept) {
    std::string text = "end\n";
    for (const GameResult& result : kept.results) text += JournalResultLine(result);
    return text;
}

std::string JournalRecorder::Ending() const {
    return EndingOf(current_);
}

bool JournalRecorder::GameJournal(Which which, std::string& out) const {
    // The last game, if finished and longer, is the best already.
    const Kept& best = current_.longest > best_.longest ? current_ : best_;
    const Kept& kept = which == Which::kLast ? current_ : best;
    if (kept.frames.empty() || (which == Which::kBest && kept.longest < 0)) return false;
    out = JournalHeader(program_, kept.start) + kept.frames + EndingOf(kept);
    return true;
}

}  // namespace platform::io
