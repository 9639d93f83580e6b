// XInput pads as the keys the game reads (gamepad.h), for the Win32 back-end: up to four pads,
// read once a frame through a reader that the back-end loads from the system and a test replaces.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>

#include "platform/framework/gamepad.h"
#include "platform/win32/types.h"

#include <xinput.h>

namespace platform::framework {

// XInputGetState's contract: a slot (0 to XUSER_MAX_COUNT - 1) in, that pad's state out;
// ERROR_SUCCESS, or ERROR_DEVICE_NOT_CONNECTED for an empty slot.
using XInputReader = std::function<DWORD(DWORD slot, XINPUT_STATE* state)>;

// XInputGetState from the first of libraries in the system's folder that loads and has it
// (xinput1_4.dll, then xinput9_1_0.dll unless told otherwise); empty when none does, and the
// game runs without pads.
XInputReader LoadXInputReader(std::initializer_list<const wchar_t*> libraries = {
                                  L"xinput1_4.dll", L"xinput9_1_0.dll"});

// A pad's XInput state as the controls the game maps. XInput's stick y points up, ours down.
GamepadState GamepadFromXInput(const XINPUT_GAMEPAD& pad);

class XInputPads {
  public:
    // How long an empty slot waits before it is read again: reading one is slow on Windows.
    static constexpr double kEmptySlotInterval = 1.0;

    // An empty reader: no XInput on this system, so no pad ever holds a key.
    explicit XInputPads(XInputReader reader = {}) : reader_(std::move(reader)) {}

    // Reads every pad plugged in, and the empty slots once per kEmptySlotInterval; once a frame.
    // now is the back-end's clock in seconds. A pad unplugged holds nothing from this call on.
    void Poll(double now);
    // Whether a pad, as the last Poll read it, holds the key of virtualKey.
    bool Held(int virtualKey) const;

  private:
    struct Slot {
        bool connected = false;
        double nextRead = 0.0;  // when an empty slot is read again
        GamepadState state;
    };

    XInputReader reader_;
    std::array<Slot, XUSER_MAX_COUNT> slots_{};
};

}  // namespace platform::framework
