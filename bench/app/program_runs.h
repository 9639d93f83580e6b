// Runs the built game as a child process and reports what it cost.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    bool started = false;     // false: fork or exec failed (output says why)
    int exitCode = -1;        // the exit status, or 128 + signal when a signal ended it
    double wallSeconds = 0;   // from fork to the child's end
    double cpuSeconds = 0;    // user + system time of the child
    long maxResidentKiB = 0;  // the child's peak resident set
    std::string output;       // its stdout and stderr, together
};

// Runs program with args in folder dir and waits for it.
ChildRun RunProgram(const std::string& program, const std::string& dir,
                    const std::vector<std::string>& args);

}  // namespace bench
