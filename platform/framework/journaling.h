// The replay journal in the framework: every run records one (-record:FILE, or by default the
// last and the best game in memory, kept where the platform keeps the player's files), or plays
// one back (-replay:FILE); and -trace writes the game's state after every frame. The core calls
// these at the points of the frame where the game asks the platform.
#pragma once

#include <memory>
#include <string>

#include "platform/io/journal_player.h"
#include "platform/io/journal_recorder.h"
#include "platform/io/output_file.h"

namespace platform::framework {

struct JournalState {
    std::unique_ptr<io::JournalRecorder> recorder;
    std::unique_ptr<io::JournalPlayer> player;
    // The run's outputs; null once one has failed (and said so).
    std::unique_ptr<io::OutputFile> record;  // -record's file
    std::unique_ptr<io::OutputFile> trace;
    std::string traceLine;
    bool keepsGames = false;  // the default's best game kept where the platform keeps files
    std::string copyName;     // the file name of this run's best game
};

// From DXUTInit, once the options are parsed. False when a journal or an output cannot be
// used: the run has then failed, with the reason.
bool StartJournaling();
// Before and after the device-created callback.
void JournalDeviceCreating();
void JournalDeviceCreated();
// Before the frame move: a replay's device re-created where the run's was. False when the run
// ends here (the replay parted from the game).
bool JournalBeforeMove();
void JournalMove(long frame);
// After the frame move: the rules' news for the journal, the trace line.
void JournalMoved(long frame);
// Whether the frame is to be drawn: a replay draws the frames the run drew.
bool JournalDrawsFrame();
// The frame is drawn now (a repaint before the move too), or it is not drawn after all.
void JournalDrawing();
void JournalNotDrawn();
// The frame is done; a replay ends the run after its last frame.
void JournalFrameEnd();
// True while a journal is played back: nothing may re-create the device then.
bool Replaying();
// The player's key: keeps the best game of the run now.
void KeepBestGameNow();
// From DXUTShutdown: the journal file finished, the best game kept, outputs closed.
void FinishJournaling();

}  // namespace platform::framework
