// A piece of work run in a forked child, so that a crash, a hang or a runaway allocation fails
// the case that caused it, with the time and the peak memory it took.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ChildRun {
    std::string failure;     // why the child did not finish normally, or "" when it did
    int signal = 0;          // the signal that ended it, or 0
    int exitCode = -1;       // its exit code when it exited
    std::string messages;    // what it wrote on stderr
    std::string report;      // what it wrote to the report descriptor
    double seconds = 0;      // wall time, fork to exit
    double cpuSeconds = 0;   // user and system time of the child's whole life
    long peakGrowthKiB = 0;  // its peak resident size above this process's resident size at fork
};

// Runs work(reportFd) in a child whose stderr is captured. The child exits 0 when work returns
// true; it is ended by SIGALRM after timeoutSeconds. addressSpace > 0 caps its address space
// that many bytes above what it holds at the start, so allocations beyond fail.
ChildRun RunInChild(const std::function<bool(int reportFd)>& work, unsigned timeoutSeconds,
                    long addressSpace = 0);

// A program to run as a child: what it is given, and what differs from this process for it.
struct Program {
    std::vector<std::string> args;         // the first is the program's path
    std::vector<std::string> environment;  // NAME=VALUE set, or NAME alone unset
    std::string directory;                 // its working folder; "" keeps this process's
    std::string output;                    // a file for its standard output; "" sends it back
    long fileSizeLimit = -1;  // >= 0: no file it writes grows past this; the write fails instead
};

// Runs program as RunInChild runs work: its messages come back in messages, its standard output
// in report (unless program.output names a file), its exit code in exitCode (127 when it could
// not be started).
ChildRun RunProgram(const Program& program, unsigned timeoutSeconds, long addressSpace = 0);

// Writes all of bytes to fd; false when it could not.
bool WriteAll(int fd, const void* bytes, std::size_t size);

}  // namespace testing_support
