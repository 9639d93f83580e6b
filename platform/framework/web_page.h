// What the browser back-end asks of the page around the canvas (web/page.js), and what the
// page's entry asks of the back-end.
#pragma once

#include <string>

namespace platform::framework {

// A failure's own text, where the desktop shows a message box: the page keeps it for the
// browser's console and tells the player, in the player's words, when the run ends.
void ShowPageError(const std::string& text);
void SetPageTitle(const std::string& title);
// True when the page steps frames itself through veerbird_step (its test hook), instead of
// the animation frame.
bool PageStepsByHand();
// The first frame of a run is on the canvas: the page's loading display gives way to it.
void TellPageFrameShown();
// Puts the page's stage (the canvas with its controls) in full screen, or back in the page.
void SetPageFullScreen(bool fullScreen);
// A gamepad came (connected) or went, named as the browser names it.
void TellPageGamepad(const std::string& name, bool connected);
// After the main loop's end: shuts the framework down, as the desktop's main does after
// wWinMain, and tells the page the exit code.
void EndProgram();
// Hands the page a replay journal of the run's "best" or "last" game, which it keeps for the
// player (web/replay.js).
void KeepReplayInPage(const std::string& kind, const std::string& text);

// Whether a run's main loop goes on from the browser's frames (it started, and has not ended).
bool RunGoesOn();

}  // namespace platform::framework
