// The clock, key state and rand behind win32.h, steered through host.h.
#include <array>
#include <chrono>
#include <cstdlib>

#include "platform/win32/host.h"
#include "platform/win32/win32.h"

namespace {

#ifdef _WIN32
// The system's millisecond clock, which counts from boot.
struct Clock {
    using time_point = DWORD;
    static time_point now() { return (timeGetTime)(); }
};
#else
using Clock = std::chrono::steady_clock;
#endif

// Everything the stand-ins keep: one instance for the process, used on the main-loop thread.
struct HostState {
    win32host::ClockSource clockSource = nullptr;
    void* clockContext = nullptr;
    bool fixedTime = false;
    DWORD fixedMs = 0;
    win32host::KeySource keySource = nullptr;
    void* keyContext = nullptr;
    std::array<bool, 256> keysHeld{};
    win32host::AnswerObserver* observer = nullptr;
    DWORD lastClock = 0;
    std::uint64_t randDraws = 0;
#ifndef _WIN32
    std::uint32_t randState = 1;
#endif
};

HostState& State() {
    static HostState state;
    return state;
}

Clock::time_point& ProgramStart() {
    static Clock::time_point start = Clock::now();
    return start;
}

// Takes the start reading during static initialisation, so the count starts with the program
// and not with the first call.
[[maybe_unused]] const Clock::time_point kStartedAt = ProgramStart();

}  // namespace

namespace {

DWORD ClockReading(const HostState& state) {
    if (state.fixedTime) return state.fixedMs;
    if (state.clockSource != nullptr) return state.clockSource(state.clockContext);
#ifdef _WIN32
    // Unsigned arithmetic wraps after 2^32 ms, as the system clock does.
    return Clock::now() - ProgramStart();
#else
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ProgramStart());
    // Wraps after 2^32 ms, as the system clock does.
    return static_cast<DWORD>(static_cast<std::uint64_t>(elapsed.count()));
#endif
}

}  // namespace

DWORD timeGetTime() {
    HostState& state = State();
    const DWORD ms = ClockReading(state);
    state.lastClock = ms;
    if (state.observer != nullptr) state.observer->ClockAnswered(ms);
    return ms;
}

SHORT GetAsyncKeyState(int virtualKey) {
    const HostState& state = State();
    bool held = false;
    if (state.keySource != nullptr) {
        held = state.keySource(virtualKey, state.keyContext);
    } else if (virtualKey >= 0 && virtualKey < static_cast<int>(state.keysHeld.size())) {
        held = state.keysHeld[static_cast<std::size_t>(virtualKey)];
    }
    if (state.observer != nullptr) state.observer->KeyAnswered(virtualKey, held);
    return held ? static_cast<SHORT>(INT16_MIN) : static_cast<SHORT>(0);
}

namespace crt {

int rand() {
    HostState& state = State();
    ++state.randDraws;
#ifdef _WIN32
    return std::rand();
#else
    state.randState = state.randState * 214013u + 2531011u;
    return static_cast<int>((state.randState >> 16) & 0x7FFFu);
#endif
}

}  // namespace crt

namespace win32host {

void SetClockSource(ClockSource source, void* context) {
    HostState& state = State();
    state.clockSource = source;
    state.clockContext = context;
    state.fixedTime = false;
}

void SetFixedTime(DWORD ms) {
    HostState& state = State();
    state.fixedTime = true;
    state.fixedMs = ms;
}

void SetKeySource(KeySource isHeld, void* context) {
    HostState& state = State();
    state.keySource = isHeld;
    state.keyContext = context;
}

void SetKeyHeld(int virtualKey, bool held) {
    HostState& state = State();
    if (virtualKey >= 0 && virtualKey < static_cast<int>(state.keysHeld.size())) {
        state.keysHeld[static_cast<std::size_t>(virtualKey)] = held;
    }
}

void ReleaseAllKeys() {
    State().keysHeld.fill(false);
}

void SetAnswerObserver(AnswerObserver* observer) {
    State().observer = observer;
}

DWORD LastClockAnswer() {
    return State().lastClock;
}

void RestartClock() {
    ProgramStart() = Clock::now();
}

void ResetRand() {
#ifdef _WIN32
    std::srand(1);
#else
    State().randState = 1;
#endif
    State().randDraws = 0;
}

std::uint64_t RandDraws() {
    return State().randDraws;
}

void SkipRand(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) crt::rand();
}

}  // namespace win32host
