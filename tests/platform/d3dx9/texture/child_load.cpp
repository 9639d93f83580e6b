#include "tests/platform/d3dx9/texture/child_load.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/d3dx9.h"

namespace testing_support {
namespace {

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

}  // namespace

Outcome LoadInChild(const std::string& path, long addressSpace) {
    int messages[2], results[2];
    if (pipe(messages) != 0 || pipe(results) != 0) return {};
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(messages[0]);
        close(results[0]);
        dup2(messages[1], STDERR_FILENO);
        alarm(30);  // a hang ends as SIGALRM
        if (addressSpace > 0) {
            long pages = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max =
                static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + addressSpace);
            setrlimit(RLIMIT_AS, &limit);
        }
        platform::RecordingDevice* device = platform::CreateRecordingDevice();
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        IDirect3DTexture9* texture = nullptr;
        std::wstring wide(path.begin(), path.end());
        HRESULT hr = D3DXCreateTextureFromFileW(device, wide.c_str(), &texture);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        char record[96];
        int length = std::snprintf(record, sizeof record, "%ld %d %ld", static_cast<long>(hr),
                                   texture != nullptr, after.ru_maxrss - before.ru_maxrss);
        ssize_t written = write(results[1], record, static_cast<std::size_t>(length));
        _exit(written == length ? 0 : 1);
    }
    close(messages[1]);
    close(results[1]);
    Outcome outcome;
    outcome.message = ReadAll(messages[0]);
    std::string record = ReadAll(results[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return outcome;
    outcome.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    long hr = 0, left = 0;
    if (std::sscanf(record.c_str(), "%ld %ld %ld", &hr, &left, &outcome.growthKiB) == 3) {
        outcome.hr = static_cast<HRESULT>(hr);
        outcome.textureLeft = left != 0;
    }
    return outcome;
}

}  // namespace testing_support
