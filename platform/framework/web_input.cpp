#include "platform/framework/web_input.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

#include "platform/framework/standard_gamepad.h"
#include "platform/framework/web_page.h"
#include "platform/framework/win32_messages.h"

namespace platform::framework {

int VirtualKeyFromCode(const char* code) {
    struct Key {
        const char* code;
        int vk;
    };
    static constexpr Key kKeys[] = {
        {"Enter", VK_RETURN},         {"NumpadEnter", VK_RETURN},
        {"Escape", VK_ESCAPE},        {"ArrowLeft", VK_LEFT},
        {"ArrowRight", VK_RIGHT},     {"ArrowUp", VK_UP},
        {"ArrowDown", VK_DOWN},       {"Space", VK_SPACE},
        {"Pause", VK_PAUSE},          {"ShiftLeft", VK_SHIFT},
        {"ShiftRight", VK_SHIFT},     {"ControlLeft", VK_CONTROL},
        {"ControlRight", VK_CONTROL}, {"AltLeft", VK_MENU},
        {"AltRight", VK_MENU},        {"F2", VK_F2},
    };
    for (const Key& k : kKeys)
        if (std::strcmp(code, k.code) == 0) return k.vk;
    return 0;
}

void WebInput::SetKey(int virtualKey, bool down) {
    if (virtualKey > 0 && virtualKey < 256) keys_[virtualKey] = down;
}

void WebInput::SetTouch(int keys) {
    // The touch controls are a pad without a stick: the direction pad and one button.
    touch_ = GamepadState{};
    touch_.dpadLeft = (keys & kTouchLeft) != 0;
    touch_.dpadRight = (keys & kTouchRight) != 0;
    touch_.dpadUp = (keys & kTouchUp) != 0;
    touch_.dpadDown = (keys & kTouchDown) != 0;
    touch_.south = (keys & kTouchEnter) != 0;
}

void WebInput::SamplePads() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int count = std::max(0, emscripten_get_num_gamepads());
    if (static_cast<int>(pads_.size()) < count) pads_.resize(static_cast<std::size_t>(count));
    for (int index = 0; index < static_cast<int>(pads_.size()); ++index) {
        Pad& pad = pads_[static_cast<std::size_t>(index)];
        EmscriptenGamepadEvent reading{};
        const bool present =
            index < count &&
            emscripten_get_gamepad_status(index, &reading) == EMSCRIPTEN_RESULT_SUCCESS &&
            reading.connected;
        // Compared in place: a pad's name is longer than a short string holds, and a frame
        // allocates nothing.
        const char* name = present ? reading.id : "";
        if (pad.name != name) {
            if (!pad.name.empty()) TellPageGamepad(pad.name, false);
            pad.name = name;
            if (!pad.name.empty()) TellPageGamepad(pad.name, true);
        }
        if (!present) {
            pad.state = GamepadState{};
            continue;
        }
        bool pressed[64] = {};
        const int buttons = std::clamp(reading.numButtons, 0, 64);
        for (int b = 0; b < buttons; ++b) pressed[b] = reading.digitalButton[b] != 0;
        pad.state = StateFromStandardLayout(pressed, buttons, reading.axis,
                                            std::clamp(reading.numAxes, 0, 64));
    }
}

bool WebInput::Held(int virtualKey) const {
    if (virtualKey > 0 && virtualKey < 256 && keys_[virtualKey]) return true;
    if (GamepadHolds(touch_, virtualKey)) return true;
    return std::any_of(pads_.begin(), pads_.end(), [virtualKey](const Pad& pad) {
        return GamepadHolds(pad.state, virtualKey);
    });
}

void WebInput::ReleaseKeyboard() {
    std::memset(keys_, 0, sizeof keys_);
}

void WebInput::ReleaseAll() {
    ReleaseKeyboard();
    touch_ = GamepadState{};
}

}  // namespace platform::framework
