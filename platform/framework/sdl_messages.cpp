#include "platform/framework/sdl_input.h"

#include "platform/framework/options.h"
#include "platform/io/wide_text.h"

namespace platform::framework {

namespace {

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_MBUTTON = 0x0010;

int VirtualKeyFromScancode(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return VK_RETURN;
        case SDL_SCANCODE_ESCAPE:
            return VK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE:
            return VK_BACK;
        case SDL_SCANCODE_TAB:
            return VK_TAB;
        case SDL_SCANCODE_SPACE:
            return VK_SPACE;
        case SDL_SCANCODE_PAUSE:
            return VK_PAUSE;
        case SDL_SCANCODE_LEFT:
            return VK_LEFT;
        case SDL_SCANCODE_RIGHT:
            return VK_RIGHT;
        case SDL_SCANCODE_UP:
            return VK_UP;
        case SDL_SCANCODE_DOWN:
            return VK_DOWN;
        case SDL_SCANCODE_PAGEUP:
            return VK_PRIOR;
        case SDL_SCANCODE_PAGEDOWN:
            return VK_NEXT;
        case SDL_SCANCODE_HOME:
            return VK_HOME;
        case SDL_SCANCODE_END:
            return VK_END;
        case SDL_SCANCODE_INSERT:
            return VK_INSERT;
        case SDL_SCANCODE_DELETE:
            return VK_DELETE;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return VK_SHIFT;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return VK_CONTROL;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return VK_MENU;
        default:
            break;
    }
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return VK_F1 + (code - SDL_SCANCODE_F1);
    return 0;
}

// Keys that Windows reports with the extended-key flag.
bool IsExtended(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_PAGEUP:
        case SDL_SCANCODE_PAGEDOWN:
        case SDL_SCANCODE_HOME:
        case SDL_SCANCODE_END:
        case SDL_SCANCODE_INSERT:
        case SDL_SCANCODE_DELETE:
            return true;
        default:
            return false;
    }
}

// The character TranslateMessage makes of a key that produces no text event.
WPARAM ControlCharacter(int vk) {
    switch (vk) {
        case VK_RETURN:
            return '\r';
        case VK_ESCAPE:
            return 0x1B;
        case VK_BACK:
            return 0x08;
        case VK_TAB:
            return '\t';
        default:
            return 0;
    }
}

void AppendKey(const SDL_KeyboardEvent& key, std::vector<WindowMessage>* out) {
    const int vk = VirtualKeyFromSdl(key.keysym);
    if (vk == 0) return;
    const bool down = key.type == SDL_KEYDOWN;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
    LPARAM lParam = 1 | ((static_cast<LPARAM>(key.keysym.scancode) & 0xFF) << 16);
    if (IsExtended(key.keysym.scancode)) lParam |= kKeyExtendedBit;
    if (alt && (down || vk != VK_MENU)) lParam |= kKeyAltBit;
    if (!down) lParam |= kKeyWasDownBit | kKeyReleasedBit;
    if (down && key.repeat) lParam |= kKeyWasDownBit;
    UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    out->push_back({message, static_cast<WPARAM>(vk), lParam});
    if (down && !alt && ControlCharacter(vk) != 0)
        out->push_back({WM_CHAR, ControlCharacter(vk), lParam});
}

void AppendText(const char* utf8, std::vector<WindowMessage>* out) {
    for (wchar_t c : platform::io::WideFromUtf8(utf8))
        out->push_back({WM_CHAR, static_cast<WPARAM>(c), 1});
}

WPARAM MouseButtons(Uint32 state) {
    WPARAM buttons = 0;
    if (state & SDL_BUTTON_LMASK) buttons |= MK_LBUTTON;
    if (state & SDL_BUTTON_RMASK) buttons |= MK_RBUTTON;
    if (state & SDL_BUTTON_MMASK) buttons |= MK_MBUTTON;
    return buttons;
}

void AppendWindow(const SDL_WindowEvent& window, int width, int height,
                  std::vector<WindowMessage>* out) {
    const LPARAM size = MAKELPARAM(width, height);
    switch (window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            out->push_back({WM_SIZE, SIZE_RESTORED, size});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            out->push_back({WM_SIZE, SIZE_MINIMIZED, 0});
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            out->push_back({WM_SIZE, SIZE_MAXIMIZED, size});
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out->push_back({WM_ACTIVATEAPP, TRUE, 0});
            out->push_back({WM_SETFOCUS, 0, 0});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out->push_back({WM_KILLFOCUS, 0, 0});
            out->push_back({WM_ACTIVATEAPP, FALSE, 0});
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            out->push_back({WM_PAINT, 0, 0});
            break;
        case SDL_WINDOWEVENT_CLOSE:
            out->push_back({WM_CLOSE, 0, 0});
            break;
        default:
            break;
    }
}

}  // namespace

int VirtualKeyFromSdl(const SDL_Keysym& key) {
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + (key.sym - SDLK_a);
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9) return '0' + (key.sym - SDLK_0);
    return VirtualKeyFromScancode(key.scancode);
}

std::vector<WindowMessage> TranslateEvent(const SDL_Event& event, int windowWidth,
                                          int windowHeight) {
    std::vector<WindowMessage> out;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            AppendKey(event.key, &out);
            break;
        case SDL_TEXTINPUT:
            AppendText(event.text.text, &out);
            break;
        case SDL_WINDOWEVENT:
            AppendWindow(event.window, windowWidth, windowHeight, &out);
            break;
        case SDL_MOUSEMOTION:
            out.push_back({WM_MOUSEMOVE, MouseButtons(event.motion.state),
                           MAKELPARAM(event.motion.x, event.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            UINT message = 0;
            if (event.button.button == SDL_BUTTON_LEFT)
                message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (event.button.button == SDL_BUTTON_RIGHT)
                message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (event.button.button == SDL_BUTTON_MIDDLE)
                message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            if (message != 0)
                out.push_back({message, MouseButtons(SDL_GetMouseState(nullptr, nullptr)),
                               MAKELPARAM(event.button.x, event.button.y)});
            break;
        }
        // The display server or a signal asks the program to end, as closing the window does.
        case SDL_QUIT:
            out.push_back({WM_CLOSE, 0, 0});
            break;
        default:
            break;
    }
    return out;
}

}  // namespace platform::framework
