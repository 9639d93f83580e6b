// The browser's input as the keys the game reads: the keyboard's events, the page's touch
// controls and the pads of the Gamepad API. Touch and pads go through the same mapping as the
// desktop's pads (gamepad.h).
#pragma once

#include <string>
#include <vector>

#include "platform/framework/gamepad.h"

namespace platform::framework {

// The virtual key of a KeyboardEvent.code, or 0 for keys the framework does not hear.
int VirtualKeyFromCode(const char* code);

// What the page's touch controls hold, as bits (web/touch.js sends them).
enum TouchKeys {
    kTouchLeft = 1,
    kTouchRight = 2,
    kTouchUp = 4,
    kTouchDown = 8,
    kTouchEnter = 16,
};

class WebInput {
  public:
    void SetKey(int virtualKey, bool down);
    // The touch controls' keys, kTouch* bits: the direction pad's arrows and the tap's Enter.
    void SetTouch(int keys);
    // Reads the pads once a frame, and tells the page of those that came or went.
    void SamplePads();
    // Whether any of the keyboard, the touch controls or a pad holds virtualKey now.
    bool Held(int virtualKey) const;
    // Lets go of every key of the keyboard (its releases may never reach the page).
    void ReleaseKeyboard();
    // Lets go of the keyboard and the touch controls; the pads are read again next frame.
    void ReleaseAll();

  private:
    struct Pad {
        std::string name;  // empty: no pad in this slot
        GamepadState state;
    };
    bool keys_[256] = {};
    GamepadState touch_;
    std::vector<Pad> pads_;  // by the browser's pad index
};

}  // namespace platform::framework
