// What the browser back-end asks of the page around the canvas (web/index.html).
#pragma once

#include <string>

namespace platform::framework {

// Shows text in the page's message element, where the desktop shows a message box.
void ShowPageMessage(const std::string& text);
void SetPageTitle(const std::string& title);
// True when the page steps frames itself through veerbird_step (its test hook), instead of
// the animation frame.
bool PageStepsByHand();
// After the main loop's end: shuts the framework down, as the desktop's main does after
// wWinMain, and tells the page the exit code.
void EndProgram();
// Hands the page a replay journal of the run's "best" or "last" game, which it keeps for the
// player (web/replay.js).
void KeepReplayInPage(const std::string& kind, const std::string& text);

}  // namespace platform::framework
