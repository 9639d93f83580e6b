// veerbird-sim on a replay journal: the rules alone, answered from the journal as the game was.
//
//   veerbird-sim --replay FILE [--trace FILE|-] [--ammo]   the trace the game wrote (-trace)
//   veerbird-sim --verify FILE                             every result of the footer checked
#pragma once

namespace sim {

// True when the command line asks for --replay or --verify.
bool IsReplayCommand(int argc, char** argv);
// Runs it: 0 when the journal plays to its end (and, verifying, every result is the rules'),
// 1 when the rules part from it (saying at which game and frame), 2 for a bad command line or a
// journal refused (with its line).
int ReplayMain(int argc, char** argv);

}  // namespace sim
