// The platform's one way to speak on stderr: errors and warnings always, each "once" kind at most
// once per cause, and notes (what only a developer wants to see) only when verbose.
#pragma once

#include <string>

#if defined(__MINGW32__)
// mingw-w64's printf is the C99 one (__USE_MINGW_ANSI_STDIO), not the system runtime's.
#define VEERBIRD_LOG_PRINTF(format_index, first_arg) \
    __attribute__((format(gnu_printf, format_index, first_arg)))
#elif defined(__GNUC__) || defined(__clang__)
#define VEERBIRD_LOG_PRINTF(format_index, first_arg) \
    __attribute__((format(printf, format_index, first_arg)))
#else
#define VEERBIRD_LOG_PRINTF(format_index, first_arg)
#endif

namespace platform::log {

// printf into a string, for the calls below: Error(Format("%s: %u bytes", name, size)).
std::string Format(const char* format, ...) VEERBIRD_LOG_PRINTF(1, 2);

// Notes are shown only when verbose: -verbose, or VEERBIRD_VERBOSE=1 in the environment.
void SetVerbose(bool verbose);
bool Verbose();

// A failure the caller reports as such: always shown.
void Error(const std::string& text);
// Something the user should know, such as a fallback taken: always shown.
void Warn(const std::string& text);
// As Warn, but at most once per cause for the whole process (a state value we do not honour,
// asked for every frame).
void WarnOnce(const std::string& cause, const std::string& text);
// A call or value of the emulated platform that a program used and we do not implement: once
// per name and text (two flags of one call are two lines), as "fixme: NAME: text".
void Fixme(const std::string& name, const std::string& text);
// An expected event worth a line to a developer (a refused Reset on the designed path, a
// library's own chatter): only when verbose.
void Note(const std::string& text);

// Forgets which causes were said, for tests that check the first saying.
void ForgetSaid();

}  // namespace platform::log
