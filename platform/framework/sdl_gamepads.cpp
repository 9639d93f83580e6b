#include <SDL.h>

#include <algorithm>

#include "platform/framework/gamepad.h"
#include "platform/framework/sdl_input.h"

namespace platform::framework {

namespace {

GamepadState StateOf(SDL_GameController* pad) {
    auto button = [pad](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(pad, b) != 0;
    };
    GamepadState state;
    state.dpadLeft = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    state.dpadRight = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    state.dpadUp = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    state.dpadDown = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    state.south = button(SDL_CONTROLLER_BUTTON_A);
    state.start = button(SDL_CONTROLLER_BUTTON_START);
    state.leftX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.leftY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    return state;
}

SDL_JoystickID InstanceOf(SDL_GameController* pad) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

}  // namespace

void SdlGamepads::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // which is a device index here; the pad may already be open from an earlier event.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
        const bool known = std::any_of(open_.begin(), open_.end(),
                                       [id](SDL_GameController* p) { return InstanceOf(p) == id; });
        if (known) return;
        if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which))
            open_.push_back(pad);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        // which is an instance id here.
        const SDL_JoystickID id = event.cdevice.which;
        auto gone = std::find_if(open_.begin(), open_.end(),
                                 [id](SDL_GameController* p) { return InstanceOf(p) == id; });
        if (gone == open_.end()) return;
        SDL_GameControllerClose(*gone);
        open_.erase(gone);
    }
}

bool SdlGamepads::Held(int virtualKey) const {
    return std::any_of(open_.begin(), open_.end(), [virtualKey](SDL_GameController* pad) {
        return GamepadHolds(StateOf(pad), virtualKey);
    });
}

void SdlGamepads::CloseAll() {
    for (SDL_GameController* pad : open_) SDL_GameControllerClose(pad);
    open_.clear();
}

}  // namespace platform::framework
