#include "platform/framework/xinput_pads.h"

#include <algorithm>

namespace platform::framework {

namespace {

using XInputGetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

bool Pressed(const XINPUT_GAMEPAD& pad, WORD button) {
    return (pad.wButtons & button) != 0;
}

}  // namespace

XInputReader LoadXInputReader(std::initializer_list<const wchar_t*> libraries) {
    for (const wchar_t* name : libraries) {
        // From the system's folder only, never a file of that name beside the game; kept loaded
        // for the life of the process, as the reader may be called until its end.
        HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!library) continue;
        FARPROC found = GetProcAddress(library, "XInputGetState");
        if (!found) {
            FreeLibrary(library);
            continue;
        }
        // Through a function type without arguments, which every function pointer converts to.
        const auto getState =
            reinterpret_cast<XInputGetStateFunction>(reinterpret_cast<void (*)()>(found));
        return [getState](DWORD slot, XINPUT_STATE* state) { return getState(slot, state); };
    }
    return {};
}

GamepadState GamepadFromXInput(const XINPUT_GAMEPAD& pad) {
    GamepadState state;
    state.dpadLeft = Pressed(pad, XINPUT_GAMEPAD_DPAD_LEFT);
    state.dpadRight = Pressed(pad, XINPUT_GAMEPAD_DPAD_RIGHT);
    state.dpadUp = Pressed(pad, XINPUT_GAMEPAD_DPAD_UP);
    state.dpadDown = Pressed(pad, XINPUT_GAMEPAD_DPAD_DOWN);
    state.south = Pressed(pad, XINPUT_GAMEPAD_A);
    state.start = Pressed(pad, XINPUT_GAMEPAD_START);
    state.leftX = pad.sThumbLX;
    state.leftY = -static_cast<int>(pad.sThumbLY);
    return state;
}

void XInputPads::Poll(double now) {
    if (!reader_) return;
    for (DWORD i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (!slot.connected && now < slot.nextRead) continue;
        XINPUT_STATE state{};
        slot.connected = reader_(i, &state) == ERROR_SUCCESS;
        slot.state = slot.connected ? GamepadFromXInput(state.Gamepad) : GamepadState{};
        if (!slot.connected) slot.nextRead = now + kEmptySlotInterval;
    }
}

bool XInputPads::Held(int virtualKey) const {
    return std::any_of(slots_.begin(), slots_.end(), [virtualKey](const Slot& slot) {
        return GamepadHolds(slot.state, virtualKey);
    });
}

}  // namespace platform::framework
