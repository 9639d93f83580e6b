#include "platform/io/text_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace platform::io {

TextOutput::~TextOutput() {
    std::string ignored;
    Close(ignored);
}

bool TextOutput::Open(const std::string& path, std::string& error) {
    std::string ignored;
    Close(ignored);
    if (path == "-") {
        fd_ = 1;
        ownsFd_ = false;
        return true;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 &&
        !S_ISREG(info.st_mode)
#ifdef S_ISCHR
        // A device such as /dev/null takes output as a file does.
        && !S_ISCHR(info.st_mode)
#endif
    ) {
        error = S_ISDIR(info.st_mode) ? "is a directory, not a file" : "is not a regular file";
        return false;
    }
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_BINARY, 0644);
    if (fd < 0) {
        error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
#if defined(F_GETFL) && defined(F_SETFL)
    // Opened without waiting; written with, so that a slow reader is waited for, not lost.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#endif
    fd_ = fd;
    ownsFd_ = true;
    return true;
}

bool TextOutput::Write(std::string_view text, std::string& error) {
    if (fd_ < 0) {
        error = "not open";
        return false;
    }
    while (!text.empty()) {
        const auto wrote = ::write(fd_, text.data(), static_cast<unsigned>(text.size()));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error = std::string("cannot write: ") + (wrote < 0 ? std::strerror(errno) : "no room");
            std::string ignored;
            Close(ignored);
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

bool TextOutput::Close(std::string& error) {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    if (!ownsFd_) return true;
    // The close is the last write: a full disk or a network folder may only tell it then.
    if (::close(fd) != 0) {
        error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteTextFile(const std::string& path, std::string_view text, std::string& error) {
    TextOutput out;
    return out.Open(path, error) && out.Write(text, error) && out.Close(error);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
#ifdef _WIN32
    // Windows' stat has no file numbers: compare the full paths, as Windows does, in any case.
    char fullA[4096], fullB[4096];
    if (!_fullpath(fullA, a.c_str(), sizeof fullA) || !_fullpath(fullB, b.c_str(), sizeof fullB))
        return a == b;
    return _stricmp(fullA, fullB) == 0;
#else
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

}  // namespace platform::io
