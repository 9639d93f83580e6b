// The device's lifecycle: choice, creation, Reset or re-creation on a change, recovery from a
// lost device, release; each step announced to the program's callbacks in Direct3D's order.
#pragma once

#include "platform/framework/dxut.h"

namespace platform::framework {

// Creates the Direct3D object, chooses the best accepted device and creates it (created, then
// reset). Failures end the run with their exit codes.
HRESULT CreateFirstDevice(bool windowed, int suggestedWidth, int suggestedHeight);
// The same device in the other of windowed and full screen: Reset when it can, re-creation
// when it cannot. S_FALSE when no accepted device runs in the other mode.
HRESULT ToggleDeviceMode();
// A lost device comes back once the driver lets it be reset; false while it stays lost (or
// the reset ended the run).
bool RecoverLostDevice();
// Lost and destroyed announced (where owed), then the device released; the Direct3D object
// stays.
void ReleaseDevice();
// The device released and made again with the same settings, every event announced: a replay
// does so where the recorded run re-created its device.
HRESULT RecreateDevice();

}  // namespace platform::framework
