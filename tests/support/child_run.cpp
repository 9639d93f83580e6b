#include "tests/support/child_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace testing_support {
namespace {

std::string Drain(int fd) {
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// Pages this process has mapped and holds resident, from /proc.
void Pages(long* mapped, long* resident) {
    std::ifstream statm("/proc/self/statm");
    *mapped = 0;
    *resident = 0;
    statm >> *mapped >> *resident;
}

void CapAddressSpace(long extra) {
    long mapped = 0, resident = 0;
    Pages(&mapped, &resident);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped * ::sysconf(_SC_PAGESIZE) + extra);
    ::setrlimit(RLIMIT_AS, &limit);
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

bool WriteAll(int fd, const void* bytes, std::size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

ChildRun RunInChild(const std::function<bool(int reportFd)>& work, unsigned timeoutSeconds,
                    long addressSpace) {
    ChildRun run;
    int messages[2];
    int report[2];
    if (::pipe(messages) != 0) {
        run.failure = "no pipe";
        return run;
    }
    if (::pipe(report) != 0) {
        ::close(messages[0]);
        ::close(messages[1]);
        run.failure = "no pipe";
        return run;
    }
    // The child starts with what this process holds now, not with its peak so far.
    long mapped = 0, resident = 0;
    Pages(&mapped, &resident);
    const long residentKiB = resident * (::sysconf(_SC_PAGESIZE) / 1024);
    const auto start = std::chrono::steady_clock::now();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(messages[1], STDERR_FILENO);
        ::close(messages[0]);
        ::close(report[0]);
        ::alarm(timeoutSeconds);  // a hang ends as SIGALRM
        if (addressSpace > 0) CapAddressSpace(addressSpace);
        ::_exit(work(report[1]) ? 0 : 1);
    }
    ::close(messages[1]);
    ::close(report[1]);
    if (child < 0) {
        ::close(messages[0]);
        ::close(report[0]);
        run.failure = "no child process";
        return run;
    }
    // The report is small; the messages may not be, so they are read first, to the end.
    run.messages = Drain(messages[0]);
    run.report = Drain(report[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.peakGrowthKiB = usage.ru_maxrss - residentKiB;
    if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
        run.failure = std::string("killed by signal ") + ::strsignal(WTERMSIG(status));
    } else if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    if (run.failure.empty() && run.exitCode != 0) {
        run.failure = "the child exited with " + std::to_string(WEXITSTATUS(status));
    }
    return run;
}

ChildRun RunProgram(const Program& program, unsigned timeoutSeconds, long addressSpace) {
    return RunInChild(
        [&](int reportFd) {
            const int out = program.output.empty() ? reportFd
                                                   : ::open(program.output.c_str(),
                                                            O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(127);
            if (!program.directory.empty() && ::chdir(program.directory.c_str()) != 0) ::_exit(127);
            for (const std::string& setting : program.environment) {
                const std::size_t equals = setting.find('=');
                if (equals == std::string::npos) {
                    ::unsetenv(setting.c_str());
                } else {
                    ::setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
                }
            }
            if (program.fileSizeLimit >= 0) {
                const rlimit limit{static_cast<rlim_t>(program.fileSizeLimit),
                                   static_cast<rlim_t>(program.fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
            }
            std::vector<char*> argv;
            for (const std::string& arg : program.args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
            return false;
        },
        timeoutSeconds, addressSpace);
}

}  // namespace testing_support
