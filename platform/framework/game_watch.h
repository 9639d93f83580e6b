// The program's own view of its rules, for the replay journal's results and for -trace: which
// frames start and end a game, and the state of a frame as one trace line. The framework knows
// no rules; a game links a watch in (app/game_watch.cpp). Without one, journals carry no
// results and -trace is refused.
#pragma once

#include <string>

#include "platform/io/journal_recorder.h"
#include "platform/win32/types.h"

namespace platform::framework {

class GameWatch {
  public:
    virtual ~GameWatch() = default;
    // After the device-created callback: a new game on its title screen.
    virtual void Created() = 0;
    // After each frame move.
    virtual io::GameNews Moved() = 0;
    // The trace line of the frame just moved (newline included), with the clock it saw.
    virtual void TraceLine(long frame, DWORD clock, std::string& line) = 0;
};

// The program's watch, set once before DXUTInit (a static object of the program does it); null
// takes it away.
void SetGameWatch(GameWatch* watch);

}  // namespace platform::framework
