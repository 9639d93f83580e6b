// Records the replay journal of a run as it is played: every answer of timeGetTime and
// GetAsyncKeyState through host.h's observer, the phases the framework runs, and the games'
// starts and ends that the program's rules report. Nothing is allocated per frame beyond the
// amortised growth of the text kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/io/journal.h"
#include "platform/win32/host.h"

namespace platform::io {

// What one frame move did to the game, as its rules tell.
struct GameNews {
    bool started = false;  // the move reset the field and started play
    // ... and a fresh program brought to its launch plays the game the same from here: the step
    // before the reset is not read, or reads as a never-stepped game's does.
    bool clean = false;
    bool ended = false;  // the move shot the bird down; the times are the rules' own
    float startTime = 0.0f;
    float shotDownTime = 0.0f;
};

class JournalRecorder final : public win32host::AnswerObserver {
  public:
    enum class Keep {
        kWholeRun,  // everything from the program's start, taken out as it comes (-record)
        kGames,     // the last game and the best, each a journal of its own, in memory
    };
    // Frames a kept game goes on after it has left play (its result on screen) before it is
    // closed; the frames between games are not kept.
    static constexpr long kTailFrames = 240;

    // program: "NAME VERSION BUILD" for the header.
    JournalRecorder(Keep keep, std::string program);
    ~JournalRecorder();
    JournalRecorder(const JournalRecorder&) = delete;
    JournalRecorder& operator=(const JournalRecorder&) = delete;

    // Becomes host.h's answer observer, until Detach (or the recorder's end).
    void Attach();
    void Detach();

    // The framework's phases, as they happen.
    void Created();
    void Move(long frame);
    void Render();
    void EndFrame();

    // The rules' news of the frame just moved.
    void Moved(const GameNews& news);

    // kWholeRun: the text not yet taken, the header first and then each frame as it ends; the
    // caller writes it out and clears it.
    std::string& Unwritten() { return unwritten_; }
    // kWholeRun: the end line and the results, for the end of the run.
    std::string Ending() const;

    // kGames: the journal of the last game (in play, or the last played) or of the best (the
    // longest finished); false when there is none.
    enum class Which { kLast, kBest };
    bool GameJournal(Which which, std::string& out) const;
    // kGames: the last game is the longest finished so far, the best.
    bool LastIsBest() const { return current_.longest > best_.longest; }
    // kGames: the bytes of frames kept, the last game's and the best's.
    std::size_t KeptBytes() const { return current_.frames.size() + best_.frames.size(); }

    void ClockAnswered(DWORD ms) override;
    void KeyAnswered(int virtualKey, bool held) override;

  private:
    struct Kept {
        JournalStart start;
        std::string frames;
        std::vector<GameResult> results;
        double longest = -1.0;  // ms of its longest game; -1 without one
        void Clear();
    };

    void Mark(JournalItem::Kind kind);
    void Close();
    static std::string EndingOf(const Kept& kept);

    Keep keep_;
    std::string program_;
    bool attached_ = false;
    std::vector<JournalItem> items_;  // the answers and marks of the frame being recorded
    bool numberedOne_ = false;        // kWholeRun: the first frame's line was written
    long frame_ = 0;
    DWORD clock_ = 0;              // the last reading
    DWORD lineClock_ = 0;          // the last reading before the frame being recorded
    std::uint64_t lineDraws_ = 0;  // rand's draws before it
    Kept current_;
    Kept best_;
    bool keeping_ = false;  // current_ takes frames
    bool playing_ = false;
    long gameStart_ = 0;
    long tail_ = 0;
    std::string unwritten_;
};

}  // namespace platform::io
