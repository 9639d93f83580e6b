#include "bench/app/program_runs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace bench {

namespace {

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

}  // namespace

ChildRun RunProgram(const std::string& program, const std::string& dir,
                    const std::vector<std::string>& args) {
    ChildRun run;
    char outputPath[] = "/tmp/veerbird-bench-XXXXXX";
    const int output = mkstemp(outputPath);
    if (output < 0) {
        run.output = "cannot make a temporary file for the child's output";
        return run;
    }
    unlink(outputPath);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(output);
        run.output = "fork failed";
        return run;
    }
    if (pid == 0) {
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0) {
            std::fprintf(stderr, "cannot enter %s\n", dir.c_str());
            _exit(126);
        }
        execv(program.c_str(), argv.data());
        std::fprintf(stderr, "cannot run %s\n", program.c_str());
        _exit(127);
    }

    int status = 0;
    rusage usage{};
    const pid_t waited = wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    run.output = ReadAll(output);
    close(output);
    if (waited != pid) {
        run.output += "wait4 failed\n";
        return run;
    }
    run.started =
        !(WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127));
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.wallSeconds = std::chrono::duration<double>(end - start).count();
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.maxResidentKiB = usage.ru_maxrss;
    return run;
}

}  // namespace bench
