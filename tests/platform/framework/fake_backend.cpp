#include "tests/platform/framework/fake_backend.h"

namespace testing_support {

using platform::framework::WindowMessage;
using platform::framework::WindowMode;
using platform::framework::WindowRequest;

namespace {

// Something not null that no test dereferences.
int windowToken = 0;

}  // namespace

bool FakeBackend::Start(bool, std::string* error) {
    *error = platform.startError;
    platform.running = platform.startError.empty();
    return platform.running;
}

void FakeBackend::Stop() {
    platform.running = false;
    platform.windowOpen = false;
    platform.visible = false;
}

bool FakeBackend::ShowErrorBox(const std::string& caption, const std::string& text) {
    if (!platform.boxesWork) return false;
    platform.boxes.emplace_back(caption, text);
    return true;
}

bool FakeBackend::OpenWindow(const WindowRequest& request, std::string* error) {
    platform.window = request;
    *error = platform.windowError;
    platform.windowOpen = platform.windowError.empty();
    return platform.windowOpen;
}

HWND FakeBackend::Window() {
    return platform.windowOpen ? reinterpret_cast<HWND>(&windowToken) : nullptr;
}

void FakeBackend::ApplyWindowMode(const WindowMode& mode) {
    platform.modes.push_back(mode);
}

bool FakeBackend::PollMessage(WindowMessage* message) {
    if (platform.messages.empty()) return false;
    *message = platform.messages.front();
    platform.messages.pop_front();
    return true;
}

IDirect3D9* FakeBackend::CreateDirect3D() {
    return platform.makeDirect3D ? platform.makeDirect3D() : nullptr;
}

HRESULT FakeBackend::WriteCapture(IDirect3DDevice9* device, const std::string& path) {
    if (!device) return D3DERR_INVALIDCALL;
    platform.captures.push_back(path);
    return platform.captureResult;
}

bool FakeBackend::KeepReplay(const std::string& kind, const std::string& fileName,
                             const std::string& text, std::string* where, std::string*) {
    platform.replays.push_back(kind + " " + fileName + "\n" + text);
    *where = "the fake's " + kind;
    return true;
}

void FakeBackend::WaitBeforePresent(double seconds) {
    platform.waits.push_back(seconds);
    platform.clock += seconds;
}

void FakeBackend::Rest(double seconds) {
    platform.rests.push_back(seconds);
    platform.clock += seconds;
}

FakeBackend& Fake() {
    static FakeBackend backend;
    return backend;
}

void ResetFake() {
    Fake().platform = FakePlatform{};
}

}  // namespace testing_support

platform::framework::Backend& platform::framework::PlatformBackend() {
    return testing_support::Fake();
}
