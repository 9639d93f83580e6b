// The host's side of the framework: what main and the tests hand it before wWinMain runs.
// Program code uses dxut.h only.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace platform::framework {

// The arguments DXUTInit parses (program name excluded); main sets them from argv.
void SetCommandLine(const std::vector<std::string>& args);
// The same from a Windows-style wide command line (blanks separate, double quotes group).
void SetCommandLine(const wchar_t* commandLine);
// The wide command line main hands to wWinMain, quoted where an argument holds a blank.
std::wstring JoinCommandLine(const std::vector<std::string>& args);

// Where DXUTCreateDevice gets its Direct3D object; null restores Direct3DCreate9. The factory
// hands over one reference. Kept until DXUTShutdown.
using Direct3DFactory = IDirect3D9* (*)(void* context);
void SetDirect3DFactory(Direct3DFactory factory, void* context);

// What one pass of the main loop leaves: whether the run goes on, and how long the caller may
// rest before the next pass (a minimised window or a lost device need no busy loop).
struct FrameStep {
    bool running;
    double restSeconds;
};
// One pass of the main loop: the waiting window messages, then frame move, frame render and
// present. Never sleeps nor waits for the next frame, so a browser can call it from its
// animation frame; DXUTMainLoop repeats it and rests as asked. Not running once the run ends
// or before a device exists.
FrameStep RunFrameStep();

// Frame-move calls made since DXUTInit: the frame number of -keys and -capture.
long FrameMoveCount();
// True while the framework, not the driver, holds presents to the display's rate.
bool PresentsPaced();
// Whether the player's input (a -keys script, else the back-end's keys, touches and pads) holds
// the key now. Asked past the replay journal, which neither records the answer nor gives it:
// for the page's test hook, which reads keys between frames.
bool InputHoldsKey(int virtualKey);

}  // namespace platform::framework
