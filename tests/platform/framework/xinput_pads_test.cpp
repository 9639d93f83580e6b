// The Win32 back-end's pads: XInput states from a fake reader become the game's keys.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "platform/framework/win32_messages.h"
#include "platform/framework/xinput_pads.h"

namespace {

using platform::framework::LoadXInputReader;
using platform::framework::XInputPads;

// Four slots the test plugs pads into, and how often each was read.
struct FakeXInput {
    std::array<bool, XUSER_MAX_COUNT> plugged{};
    std::array<XINPUT_GAMEPAD, XUSER_MAX_COUNT> pads{};
    std::array<int, XUSER_MAX_COUNT> reads{};

    platform::framework::XInputReader Reader() {
        return [this](DWORD slot, XINPUT_STATE* state) -> DWORD {
            if (slot >= XUSER_MAX_COUNT) return ERROR_BAD_ARGUMENTS;
            ++reads[slot];
            if (!plugged[slot]) return ERROR_DEVICE_NOT_CONNECTED;
            state->Gamepad = pads[slot];
            return ERROR_SUCCESS;
        };
    }
};

// Keys as letters, in the order Left Right Up Down Enter: "L.U.." holds Left and Up.
std::string HeldKeys(const XInputPads& pads) {
    const std::pair<int, char> keys[] = {
        {VK_LEFT, 'L'}, {VK_RIGHT, 'R'}, {VK_UP, 'U'}, {VK_DOWN, 'D'}, {VK_RETURN, 'E'}};
    std::string held;
    for (const auto& [key, letter] : keys) held += pads.Held(key) ? letter : '.';
    return held;
}

XINPUT_GAMEPAD Pad(WORD buttons, SHORT x = 0, SHORT y = 0) {
    XINPUT_GAMEPAD pad{};
    pad.wButtons = buttons;
    pad.sThumbLX = x;
    pad.sThumbLY = y;
    return pad;
}

TEST(XInputPadsTest, ButtonsAndTheLeftStickHoldTheGamesKeys) {
    struct Case {
        const char* label;
        XINPUT_GAMEPAD pad;
        const char* held;
    };
    const Case cases[] = {
        {"at rest", Pad(0), "....."},
        {"d-pad left", Pad(XINPUT_GAMEPAD_DPAD_LEFT), "L...."},
        {"d-pad right", Pad(XINPUT_GAMEPAD_DPAD_RIGHT), ".R..."},
        {"d-pad up", Pad(XINPUT_GAMEPAD_DPAD_UP), "..U.."},
        {"d-pad down", Pad(XINPUT_GAMEPAD_DPAD_DOWN), "...D."},
        {"d-pad down and right", Pad(XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_RIGHT),
         ".R.D."},
        {"A", Pad(XINPUT_GAMEPAD_A), "....E"},
        {"Start", Pad(XINPUT_GAMEPAD_START), "....E"},
        {"B, X, Y, Back, shoulders and thumbs",
         Pad(XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_Y | XINPUT_GAMEPAD_BACK |
             XINPUT_GAMEPAD_LEFT_SHOULDER | XINPUT_GAMEPAD_RIGHT_SHOULDER |
             XINPUT_GAMEPAD_LEFT_THUMB | XINPUT_GAMEPAD_RIGHT_THUMB),
         "....."},
        // XInput's stick y grows upwards.
        {"stick fully up", Pad(0, 0, 32767), "..U.."},
        {"stick fully down", Pad(0, 0, -32768), "...D."},
        {"stick fully left", Pad(0, -32768, 0), "L...."},
        {"stick fully right", Pad(0, 32767, 0), ".R..."},
        {"stick up-left", Pad(0, -20000, 20000), "L.U.."},
        {"stick at the dead zone", Pad(0, 8000, -8000), "....."},
        {"stick just past it", Pad(0, 8001, -8001), ".R.D."},
        {"stick drifting", Pad(0, -3000, 7999), "....."},
        {"stick right, d-pad left", Pad(XINPUT_GAMEPAD_DPAD_LEFT, 30000, 0), "LR..."},
    };
    for (const Case& c : cases) {
        FakeXInput xinput;
        xinput.plugged[0] = true;
        xinput.pads[0] = c.pad;
        XInputPads pads(xinput.Reader());
        pads.Poll(10.0);
        EXPECT_EQ(HeldKeys(pads), c.held) << c.label;
    }
}

TEST(XInputPadsTest, AnyPadInAnySlotHoldsAKey) {
    FakeXInput xinput;
    xinput.plugged[1] = xinput.plugged[3] = true;
    xinput.pads[1] = Pad(XINPUT_GAMEPAD_DPAD_UP);
    xinput.pads[3] = Pad(XINPUT_GAMEPAD_START, -32768, 0);
    XInputPads pads(xinput.Reader());
    pads.Poll(10.0);
    EXPECT_EQ(HeldKeys(pads), "L.U.E");
}

TEST(XInputPadsTest, KeysFollowThePadFromFrameToFrame) {
    FakeXInput xinput;
    xinput.plugged[0] = true;
    XInputPads pads(xinput.Reader());
    struct Frame {
        const char* label;
        XINPUT_GAMEPAD pad;
        const char* held;
    };
    const Frame frames[] = {{"A pressed", Pad(XINPUT_GAMEPAD_A), "....E"},
                            {"A let go, stick left", Pad(0, -20000, 0), "L...."},
                            {"stick back to rest", Pad(0), "....."}};
    double now = 10.0;
    for (const Frame& f : frames) {
        xinput.pads[0] = f.pad;
        pads.Poll(now += 0.016);
        EXPECT_EQ(HeldKeys(pads), f.held) << f.label;
    }
}

TEST(XInputPadsTest, AnUnpluggedPadLeavesNoKeyHeld) {
    FakeXInput xinput;
    xinput.plugged[2] = true;
    xinput.pads[2] = Pad(XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_A, 0, 32767);
    XInputPads pads(xinput.Reader());
    pads.Poll(10.0);
    ASSERT_EQ(HeldKeys(pads), "L.U.E");
    // Unplugged while held: XInput says only that the slot is empty.
    xinput.plugged[2] = false;
    pads.Poll(10.016);
    EXPECT_EQ(HeldKeys(pads), ".....");
}

TEST(XInputPadsTest, APadPluggedInWhilePlayingIsFoundWithinTheInterval) {
    FakeXInput xinput;
    XInputPads pads(xinput.Reader());
    pads.Poll(10.0);
    EXPECT_EQ(xinput.reads, (std::array<int, XUSER_MAX_COUNT>{1, 1, 1, 1}));

    xinput.plugged[1] = true;
    xinput.pads[1] = Pad(XINPUT_GAMEPAD_START);
    // Empty slots are not read every frame.
    pads.Poll(10.5);
    EXPECT_EQ(HeldKeys(pads), ".....");
    EXPECT_EQ(xinput.reads, (std::array<int, XUSER_MAX_COUNT>{1, 1, 1, 1}));

    pads.Poll(10.0 + XInputPads::kEmptySlotInterval);
    EXPECT_EQ(HeldKeys(pads), "....E");
    // A pad plugged in is read every frame.
    pads.Poll(11.016);
    pads.Poll(11.032);
    EXPECT_EQ(xinput.reads, (std::array<int, XUSER_MAX_COUNT>{2, 4, 2, 2}));
}

TEST(XInputPadsTest, WithoutXInputNoKeyIsHeld) {
    const auto reader = LoadXInputReader({L"veerbird-no-such-xinput.dll"});
    EXPECT_FALSE(reader);
    XInputPads pads(reader);
    pads.Poll(10.0);
    EXPECT_EQ(HeldKeys(pads), ".....");
}

TEST(XInputPadsTest, AnXInputBesideTheGameIsNeverLoaded) {
    // The system's XInput copied beside this program under a name of its own: the usual search
    // finds it there, the game's must not. The game's goes first, as a library already loaded
    // would be found by its name alone.
    wchar_t system[MAX_PATH] = {};
    wchar_t program[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    std::wstring beside = program;
    beside.erase(beside.find_last_of(L'\\') + 1);
    beside += L"veerbird-beside-xinput.dll";
    ASSERT_TRUE(
        CopyFileW((std::wstring(system) + L"\\xinput1_4.dll").c_str(), beside.c_str(), FALSE));
    const bool loaded = static_cast<bool>(LoadXInputReader({L"veerbird-beside-xinput.dll"}));
    HMODULE usual = LoadLibraryW(L"veerbird-beside-xinput.dll");
    if (usual) FreeLibrary(usual);
    DeleteFileW(beside.c_str());  // fails, harmlessly, while the game's reader holds it
    EXPECT_FALSE(loaded) << "XInput was loaded from beside the program";
    EXPECT_TRUE(usual) << "the copy beside the program does not load at all: this shows nothing";
}

TEST(XInputPadsTest, TheSystemsXInputLoadsFromEitherLibrary) {
    // Windows 8 and later have both; the second is the fallback for older systems.
    for (const wchar_t* library : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
        const auto reader = LoadXInputReader({L"veerbird-no-such-xinput.dll", library});
        ASSERT_TRUE(reader) << "no XInputGetState in " << library;
        XINPUT_STATE state{};
        const DWORD result = reader(0, &state);
        EXPECT_TRUE(result == ERROR_SUCCESS || result == ERROR_DEVICE_NOT_CONNECTED) << result;
    }
}

}  // namespace
