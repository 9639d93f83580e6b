#include "tools/xserver/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/framework/x11_window_manager.h"

namespace xserver {

namespace {

constexpr const char* kWindowManager = "openbox";

bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

bool Why(std::string* why, const std::string& text) {
    *why = text;
    return false;
}

void End(pid_t* pid) {
    if (*pid <= 0) return;
    kill(*pid, SIGTERM);
    waitpid(*pid, nullptr, 0);
    *pid = -1;
}

}  // namespace

bool XvfbInstalled() {
    return OnPath("Xvfb");
}

bool WindowManagerInstalled() {
    return OnPath(kWindowManager);
}

XServer::~XServer() {
    End(&windowManager_);
    End(&server_);
}

bool XServer::Start(int width, int height, bool windowManager, std::string* why) {
    int ready[2];
    if (pipe(ready) != 0) return Why(why, "no pipe");
    server_ = fork();
    if (server_ == 0) {
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        // -noreset: the server otherwise resets when its last client leaves, and a run that
        // connects during the reset finds no display.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    if (server_ < 0) {
        close(ready[0]);
        return Why(why, "no fork");
    }
    // Xvfb writes its display number once it accepts clients; nothing when it fails.
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) return Why(why, "Xvfb did not start");
    display_ = ":" + number;
    return !windowManager || StartWindowManager(why);
}

bool XServer::StartWindowManager(std::string* why) {
    windowManager_ = fork();
    if (windowManager_ == 0) {
        setenv("DISPLAY", display_.c_str(), 1);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execlp(kWindowManager, kWindowManager, "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (windowManager_ < 0) return Why(why, "no fork");
    ::Display* display = XOpenDisplay(display_.c_str());
    if (!display) return Why(why, "cannot connect to " + display_);
    bool managed = false;
    for (int i = 0; i < 200 && !managed; ++i) {
        managed = platform::framework::WindowManagerAnnounced(display);
        if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int status = 0;
        if (waitpid(windowManager_, &status, WNOHANG) == windowManager_) {
            windowManager_ = -1;
            break;
        }
    }
    XCloseDisplay(display);
    if (!managed) return Why(why, std::string(kWindowManager) + " did not take the screen");
    return true;
}

}  // namespace xserver
