// A back-end for the framework's core with no window, no display and no GPU: messages the test
// queues, keys it holds, a clock it moves, and a record of what the core asked of it.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/backend.h"

namespace testing_support {

struct FakePlatform {
    // Set by the test.
    bool display = false;  // HasDisplay
    bool boxesWork = true;
    std::string startError;                     // non-empty: Start fails with it
    std::string windowError;                    // non-empty: OpenWindow fails with it
    std::function<IDirect3D9*()> makeDirect3D;  // null: no Direct3D
    HRESULT captureResult = S_OK;
    std::deque<platform::framework::WindowMessage> messages;
    std::set<int> held;
    double clock = 100.0;  // Seconds(); Rest and WaitBeforePresent move it as waiting would

    // What the core did.
    bool running = false;  // started and not stopped since
    bool windowOpen = false;
    bool visible = false;
    platform::framework::WindowRequest window;
    std::vector<platform::framework::WindowMode> modes;
    std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
    std::vector<std::string> captures;                       // paths asked for
    std::vector<std::string> replays;  // replay journals kept: "KIND FILE_NAME\nTEXT"
    bool framesReadAsked = false;      // by the last DeviceReady
    std::vector<double> rests;
    std::vector<double> waits;
};

class FakeBackend final : public platform::framework::Backend {
  public:
    FakePlatform platform;

    bool Start(bool headless, std::string* error) override;
    void Stop() override;
    bool HasDisplay() override { return platform.display; }
    bool ShowErrorBox(const std::string& caption, const std::string& text) override;
    bool OpenWindow(const platform::framework::WindowRequest& request, std::string* error) override;
    HWND Window() override;
    void RevealWindow() override { platform.visible = true; }
    void ConcealWindow() override { platform.visible = false; }
    void ApplyWindowMode(const platform::framework::WindowMode& mode) override;
    bool PollMessage(platform::framework::WindowMessage* message) override;
    bool KeyHeld(int virtualKey) override { return platform.held.count(virtualKey) != 0; }
    IDirect3D9* CreateDirect3D() override;
    std::string NoDirect3DText() override { return "No fake Direct3D."; }
    std::string ReferenceDeviceNote() override { return "Fake reference device."; }
    platform::framework::DisplayTiming Timing() override { return {}; }
    void DeviceReady(IDirect3DDevice9* /*device*/, bool framesRead) override {
        platform.framesReadAsked = framesRead;
    }
    HRESULT WriteCapture(IDirect3DDevice9* device, const std::string& path) override;
    bool KeepReplay(const std::string& kind, const std::string& fileName, const std::string& text,
                    std::string* where, std::string* error) override;
    double Seconds() override { return platform.clock; }
    void WaitBeforePresent(double seconds) override;
    void Rest(double seconds) override;
};

// The back-end of the core's tests; its platform starts afresh with Reset.
FakeBackend& Fake();
void ResetFake();

}  // namespace testing_support
