#include <gtest/gtest.h>

#include <cstring>

#include "platform/framework/sdl_input.h"

namespace {

using platform::framework::TranslateEvent;
using platform::framework::WindowMessage;

SDL_Event Key(bool down, SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE,
              bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event Window(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

TEST(MessagesTest, KeysBecomeWin32KeyMessages) {
    struct Case {
        const char* label;
        SDL_Event event;
        UINT message;
        WPARAM key;
        LPARAM setBits;    // must be set
        LPARAM clearBits;  // must be clear
    };
    const Case cases[] = {
        {"Enter down", Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN), WM_KEYDOWN, VK_RETURN, 1,
         kKeyAltBit | kKeyWasDownBit | kKeyReleasedBit},
        {"Alt+Enter", Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), WM_SYSKEYDOWN,
         VK_RETURN, kKeyAltBit, kKeyWasDownBit},
        {"keypad Enter", Key(true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), WM_KEYDOWN, VK_RETURN,
         kKeyExtendedBit, 0},
        {"Left up", Key(false, SDLK_LEFT, SDL_SCANCODE_LEFT), WM_KEYUP, VK_LEFT,
         kKeyWasDownBit | kKeyReleasedBit | kKeyExtendedBit, 0},
        {"held Up repeats", Key(true, SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, true), WM_KEYDOWN, VK_UP,
         kKeyWasDownBit, kKeyReleasedBit},
        {"Escape", Key(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), WM_KEYDOWN, VK_ESCAPE, 0, 0},
        {"Pause", Key(true, SDLK_PAUSE, SDL_SCANCODE_PAUSE), WM_KEYDOWN, VK_PAUSE, 0, 0},
        {"letter", Key(true, SDLK_q, SDL_SCANCODE_Q), WM_KEYDOWN, 'Q', 0, 0},
        {"F5", Key(true, SDLK_F5, SDL_SCANCODE_F5), WM_KEYDOWN, VK_F1 + 4, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<WindowMessage> out = TranslateEvent(c.event, 800, 600);
        ASSERT_FALSE(out.empty()) << c.label;
        EXPECT_EQ(out[0].message, c.message) << c.label;
        EXPECT_EQ(out[0].wParam, c.key) << c.label;
        EXPECT_EQ(out[0].lParam & c.setBits, c.setBits) << c.label;
        EXPECT_EQ(out[0].lParam & c.clearBits, 0) << c.label;
        EXPECT_EQ(LOWORD(out[0].lParam), 1) << c.label << ": repeat count";
    }
}

TEST(MessagesTest, EnterAndEscapeAlsoGiveTheirCharacters) {
    std::vector<WindowMessage> out =
        TranslateEvent(Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN), 0, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].message, WM_CHAR);
    EXPECT_EQ(out[1].wParam, static_cast<WPARAM>('\r'));
    // With Alt held Windows makes no character of it.
    EXPECT_EQ(TranslateEvent(Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT), 0, 0).size(),
              1u);
}

TEST(MessagesTest, TextInputBecomesOneCharacterPerCodePoint) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "a\xEC\x83\x88");  // "a" and U+C0C8
    std::vector<WindowMessage> out = TranslateEvent(e, 0, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(out[1].wParam, static_cast<WPARAM>(0xC0C8));
}

TEST(MessagesTest, WindowEventsBecomeWindowMessages) {
    struct Case {
        Uint8 event;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Case cases[] = {
        {SDL_WINDOWEVENT_MINIMIZED, WM_SIZE, SIZE_MINIMIZED, 0},
        {SDL_WINDOWEVENT_RESTORED, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)},
        {SDL_WINDOWEVENT_SIZE_CHANGED, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)},
        {SDL_WINDOWEVENT_MAXIMIZED, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(800, 600)},
        {SDL_WINDOWEVENT_FOCUS_GAINED, WM_ACTIVATEAPP, TRUE, 0},
        {SDL_WINDOWEVENT_EXPOSED, WM_PAINT, 0, 0},
        {SDL_WINDOWEVENT_CLOSE, WM_CLOSE, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<WindowMessage> out = TranslateEvent(Window(c.event), 800, 600);
        ASSERT_FALSE(out.empty()) << int(c.event);
        EXPECT_EQ(out[0].message, c.message) << int(c.event);
        EXPECT_EQ(out[0].wParam, c.wParam) << int(c.event);
        EXPECT_EQ(out[0].lParam, c.lParam) << int(c.event);
    }
    EXPECT_TRUE(TranslateEvent(Window(SDL_WINDOWEVENT_MOVED), 800, 600).empty());
}

}  // namespace
