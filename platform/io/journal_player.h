// Plays a replay journal back: the clock and key answers the recorded run got, phase by phase,
// through timeGetTime and GetAsyncKeyState (platform/win32/host.h), and the first place where
// the program asks something else than the run did.
#pragma once

#include <string>
#include <vector>

#include "platform/io/journal.h"

namespace platform::io {

class JournalPlayer {
  public:
    // What a frame does next, in the journal's order.
    enum class Phase { kCreated, kMove, kRender, kFrameEnd, kJournalEnd };

    // Takes a journal that ParseJournal or LoadJournal checked.
    explicit JournalPlayer(Journal journal);
    JournalPlayer(const JournalPlayer&) = delete;
    JournalPlayer& operator=(const JournalPlayer&) = delete;
    ~JournalPlayer();

    const Journal& journal() const { return journal_; }
    // The frame a replay moves first: the journal's first, or for a game cut from a run the
    // title frame before it, which the player makes up (Enter held, every reading the start's).
    long FirstFrame() const { return firstFrame_; }

    // Puts rand where the recorded run had it and answers timeGetTime and GetAsyncKeyState,
    // until Detach (or the player's end).
    void Attach();
    void Detach();

    long Frame() const { return frame_; }
    // What the current frame does next. Answers of the phase before that the program did not
    // ask for make a divergence.
    Phase Next();
    // The program starts phase now: a divergence unless the journal does too.
    void Begin(Phase phase);
    // Drops the next phase, a drawing the program does not show (a repaint, a hidden window).
    void SkipDrawing();
    // The frame is done (answers left make a divergence); on to the next line.
    void EndFrame();

    DWORD Clock();
    bool Key(int virtualKey);

    bool Diverged() const { return !divergence_.empty(); }
    // "frame N (line L): what the program did, and what the journal has", once diverged.
    const std::string& Divergence() const { return divergence_; }

  private:
    void Load();
    void Diverge(const std::string& what);
    std::string Describe(std::size_t at) const;

    Journal journal_;
    JournalLines lines_;
    std::vector<JournalItem> items_;
    std::size_t pos_ = 0;
    long firstFrame_ = 0;
    long frame_ = 0;
    bool prelude_ = false;  // the made-up title frame of a cut game
    bool atEnd_ = false;
    bool attached_ = false;
    DWORD clock_ = 0;
    std::string divergence_;
};

}  // namespace platform::io
