#include "platform/io/journal_player.h"

#include <cstdio>

#include "platform/win32/host.h"
#include "platform/win32/win32.h"

namespace platform::io {

namespace {

std::string KeyName(int virtualKey) {
    switch (virtualKey) {
        case VK_RETURN:
            return "Enter";
        case VK_LEFT:
            return "Left";
        case VK_RIGHT:
            return "Right";
        case VK_UP:
            return "Up";
        case VK_DOWN:
            return "Down";
        default: {
            char text[16];
            std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(virtualKey) & 0xFFu);
            return text;
        }
    }
}

const char* PhaseName(JournalPlayer::Phase phase) {
    switch (phase) {
        case JournalPlayer::Phase::kCreated:
            return "the device's creation";
        case JournalPlayer::Phase::kMove:
            return "the frame move";
        case JournalPlayer::Phase::kRender:
            return "the frame drawn";
        case JournalPlayer::Phase::kFrameEnd:
            return "the end of the frame";
        case JournalPlayer::Phase::kJournalEnd:
            return "the end of the journal";
    }
    return "?";
}

JournalPlayer::Phase PhaseOf(JournalItem::Kind kind) {
    switch (kind) {
        case JournalItem::kCreated:
            return JournalPlayer::Phase::kCreated;
        case JournalItem::kMove:
            return JournalPlayer::Phase::kMove;
        case JournalItem::kRender:
            return JournalPlayer::Phase::kRender;
        default:
            return JournalPlayer::Phase::kFrameEnd;
    }
}

bool IsMark(const JournalItem& item) {
    return item.kind == JournalItem::kCreated || item.kind == JournalItem::kMove ||
           item.kind == JournalItem::kRender;
}

DWORD ClockSource(void* player) {
    return static_cast<JournalPlayer*>(player)->Clock();
}

bool KeySource(int virtualKey, void* player) {
    return static_cast<JournalPlayer*>(player)->Key(virtualKey);
}

}  // namespace

JournalPlayer::JournalPlayer(Journal journal) : journal_(std::move(journal)), lines_(journal_) {
    clock_ = journal_.start.clock;
    if (journal_.start.kind == JournalStart::kLaunch) {
        // A fresh program brought to the game's launch: made, then one title frame.
        prelude_ = true;
        firstFrame_ = journal_.firstFrame - 1;
        frame_ = firstFrame_;
        JournalItem mark;
        mark.kind = JournalItem::kCreated;
        items_.push_back(mark);
        mark.kind = JournalItem::kMove;
        items_.push_back(mark);
    } else {
        Load();
        firstFrame_ = frame_;
    }
}

JournalPlayer::~JournalPlayer() {
    Detach();
}

void JournalPlayer::Load() {
    pos_ = 0;
    if (!lines_.Next(frame_, items_)) {
        items_.clear();
        atEnd_ = true;
    }
}

void JournalPlayer::Attach() {
    win32host::ResetRand();
    win32host::SkipRand(journal_.start.randDraws);
    win32host::SetClockSource(&ClockSource, this);
    win32host::SetKeySource(&KeySource, this);
    attached_ = true;
}

void JournalPlayer::Detach() {
    if (!attached_) return;
    attached_ = false;
    win32host::SetClockSource(nullptr, nullptr);
    win32host::SetKeySource(nullptr, nullptr);
}

std::string JournalPlayer::Describe(std::size_t at) const {
    if (atEnd_) return "its end";
    if (at >= items_.size()) return PhaseName(Phase::kFrameEnd);
    const JournalItem& item = items_[at];
    if (item.kind == JournalItem::kClock) return "a clock reading";
    if (item.kind == JournalItem::kKey)
        return "the key " + KeyName(item.virtualKey) + (item.held ? " held" : " up");
    return PhaseName(PhaseOf(item.kind));
}

void JournalPlayer::Diverge(const std::string& what) {
    if (Diverged()) return;
    const std::string where = prelude_ ? "the title frame made up before the journal's first"
                                       : "line " + std::to_string(lines_.LineNumber());
    divergence_ = "frame " + std::to_string(frame_) + " (" + where + "): " + what;
}

JournalPlayer::Phase JournalPlayer::Next() {
    if (atEnd_) return Phase::kJournalEnd;
    if (pos_ >= items_.size()) return Phase::kFrameEnd;
    if (!IsMark(items_[pos_]) && !Diverged())
        Diverge("the program asked no more, where the journal has " + Describe(pos_));
    while (pos_ < items_.size() && !IsMark(items_[pos_])) ++pos_;
    return pos_ < items_.size() ? PhaseOf(items_[pos_].kind) : Phase::kFrameEnd;
}

void JournalPlayer::Begin(Phase phase) {
    const Phase next = Next();
    if (next != phase) {
        Diverge(std::string("the program began ") + PhaseName(phase) + ", where the journal has " +
                PhaseName(next));
        return;
    }
    ++pos_;
}

void JournalPlayer::SkipDrawing() {
    if (Next() != Phase::kRender) return;
    ++pos_;
    while (pos_ < items_.size() && !IsMark(items_[pos_])) ++pos_;
}

void JournalPlayer::EndFrame() {
    if (atEnd_) return;
    const Phase next = Next();
    if (next != Phase::kFrameEnd)
        Diverge(std::string("the frame ended, where the journal has ") + PhaseName(next));
    if (Diverged()) return;
    prelude_ = false;
    Load();
}

DWORD JournalPlayer::Clock() {
    if (Diverged()) return clock_;
    if (prelude_) return clock_;
    if (pos_ < items_.size() && items_[pos_].kind == JournalItem::kClock) {
        clock_ = items_[pos_++].ms;
        return clock_;
    }
    Diverge("the program read the clock, where the journal has " + Describe(pos_));
    return clock_;
}

bool JournalPlayer::Key(int virtualKey) {
    if (Diverged()) return false;
    if (prelude_) return virtualKey == VK_RETURN;
    // A key not written was up.
    if (pos_ < items_.size() && items_[pos_].kind == JournalItem::kKey &&
        items_[pos_].virtualKey == virtualKey)
        return items_[pos_++].held;
    return false;
}

}  // namespace platform::io
