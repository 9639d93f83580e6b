#include "platform/log/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace platform::log {
namespace {

struct State {
    std::mutex mutex;  // the drivers' threads may report too
    std::set<std::string> said;
    int verbose = -1;  // -1: not decided yet, from the environment on first use
};

State& Shared() {
    static State state;
    return state;
}

void Line(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool FirstTime(const std::string& cause) {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.said.insert(cause).second;
}

}  // namespace

std::string Format(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

void SetVerbose(bool verbose) {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.verbose = verbose ? 1 : 0;
}

bool Verbose() {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.verbose < 0) {
        const char* setting = std::getenv("VEERBIRD_VERBOSE");
        s.verbose = setting && *setting && std::strcmp(setting, "0") != 0 ? 1 : 0;
    }
    return s.verbose == 1;
}

void Error(const std::string& text) {
    Line(text);
}

void Warn(const std::string& text) {
    Line(text);
}

void WarnOnce(const std::string& cause, const std::string& text) {
    if (FirstTime(cause)) Line(text);
}

void Fixme(const std::string& name, const std::string& text) {
    const std::string line = "fixme: " + name + ": " + text;
    if (FirstTime(line)) Line(line);
}

void Note(const std::string& text) {
    if (Verbose()) Line(text);
}

void ForgetSaid() {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.said.clear();
}

}  // namespace platform::log
