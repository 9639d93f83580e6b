// An X server of one's own for the tests and benchmarks that need a real window: Xvfb on a
// display number it picks itself (never a fixed one), and, when asked, a window manager on it.
#pragma once

#include <sys/types.h>
#include <string>

namespace xserver {

// Whether the programs are on PATH: Xvfb, and the window manager Start runs (openbox).
bool XvfbInstalled();
bool WindowManagerInstalled();

class XServer {
  public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb with one screen of width x height at 24 bits and, with windowManager, the
    // window manager, returning once it manages the screen. False with a reason in *why.
    bool Start(int width, int height, bool windowManager, std::string* why);
    // ":N", for DISPLAY.
    const std::string& Display() const { return display_; }

  private:
    bool StartWindowManager(std::string* why);

    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::string display_;
};

}  // namespace xserver
