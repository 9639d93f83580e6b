#include "platform/io/output_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/io/file_system.h"

#ifdef _WIN32
#include <io.h>

#include "platform/io/wide_text.h"
#endif

namespace platform::io {

namespace {

// Large enough that a trace of short lines costs few system calls, small enough that a failing
// disk is noticed within a moment of writing.
constexpr std::size_t kQueueBytes = std::size_t{64} << 10;

std::string WriteFailure(int cause) {
    return std::string("cannot write: ") + std::strerror(cause);
}

bool IsNullDevice(const FileStatus& status) {
#ifdef _WIN32
    (void)status;
    return false;  // NUL is a terminal to isatty there
#else
    FileStatus null{};
    return S_ISCHR(status.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           null.st_rdev == status.st_rdev;
#endif
}

bool IsPipe(const FileStatus& status) {
#ifdef S_ISFIFO
    return S_ISFIFO(status.st_mode);
#else
    (void)status;
    return false;
#endif
}

// Why open refused path, in the words the reader uses for what is not a file.
std::string WhyNotOpened(const std::string& path, int cause) {
    FileStatus status{};
    if (StatPath(path, status) == 0) {
        // A pipe opened without blocking refuses a writer while nobody reads it.
        if (IsPipe(status)) return "is a named pipe that no program is reading";
        if (!S_ISREG(status.st_mode))
            return std::string("is ") + KindOf(status.st_mode) + ", not a file";
    }
    return std::string("cannot create: ") + std::strerror(cause);
}

// Opens path to write without blocking, making it when it is missing; created says whether this
// call made it. No O_TRUNC: a file refused after the open must keep what it holds.
int OpenToWrite(const std::string& path, bool& created) {
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_BINARY;
    int fd = OpenPath(path, kFlags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
    if (created || errno != EEXIST) return fd;
    fd = OpenPath(path, kFlags);
    // A symbolic link to nowhere still makes its file.
    if (fd < 0 && errno == ENOENT) fd = OpenPath(path, kFlags | O_CREAT, 0666);
    return fd;
}

int Truncate(int fd) {
#ifdef _WIN32
    return ::_chsize_s(fd, 0) == 0 ? 0 : -1;
#else
    return ::ftruncate(fd, 0);
#endif
}

// Once the output is known to be one that is read, writes wait for the reader again.
void Block(int fd) {
#ifndef _WIN32
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#else
    (void)fd;
#endif
}

void RemoveIfRegular(const std::string& path) {
    // A device or a pipe that took the place of the file is not ours to remove.
    FileStatus status{};
#ifdef _WIN32
    if (StatPath(path, status) == 0 && S_ISREG(status.st_mode))
        ::_wremove(WideFromUtf8(path).c_str());
#else
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) std::remove(path.c_str());
#endif
}

}  // namespace

OutputFile::~OutputFile() {
    Abandon();
}

void OutputFile::Abandon() {
    if (fd_ < 0) return;
    if (ownsDescriptor_) ::close(fd_);
    fd_ = -1;
    if (regular_) RemoveIfRegular(path_);
    regular_ = false;
}

bool OutputFile::Open(const std::string& path, std::string& error) {
    Abandon();
    failure_.clear();
    queued_.clear();
    if (path == "-") {
        std::fflush(stdout);  // what the program printed before comes first
        fd_ = STDOUT_FILENO;
        ownsDescriptor_ = false;
        path_ = path;
        return true;
    }
    if (path.empty()) {
        error = "no file name";
        return false;
    }
#ifdef __EMSCRIPTEN__
    // Node's file system, under the simulator built for it, opens a pipe only by waiting.
    FileStatus before{};
    if (StatPath(path, before) == 0 && IsPipe(before)) {
        error = "is a named pipe, which this build cannot open without waiting";
        return false;
    }
#endif
    bool created = false;
    Descriptor file(OpenToWrite(path, created));
    if (file.get() < 0) {
        error = WhyNotOpened(path, errno);
        return false;
    }
    FileStatus status{};
    if (StatDescriptor(file.get(), status) != 0) {
        error = WriteFailure(errno);
        return false;
    }
    bool regular = false;
    if (S_ISREG(status.st_mode)) {
        FileIdentity identity;
        if (!created && IdentityOf(file.get(), status, identity) && IsRememberedInput(identity)) {
            error = "is a file this run reads; it is left as it was";
            return false;
        }
        if (status.st_size > 0 && Truncate(file.get()) != 0) {
            error = std::string("cannot empty it: ") + std::strerror(errno);
            return false;
        }
        regular = true;
    } else if (::isatty(file.get()) || IsNullDevice(status) || IsPipe(status)) {
        Block(file.get());
    } else {
        error = std::string("is ") + KindOf(status.st_mode) + ", not a file";
        return false;
    }
    fd_ = file.Release();
    ownsDescriptor_ = true;
    regular_ = regular;
    path_ = path;
    return true;
}

bool OutputFile::Write(const void* bytes, std::size_t size, std::string& error) {
    if (fd_ < 0 || !failure_.empty()) {
        error = failure_.empty() ? "not open" : failure_;
        return false;
    }
    const auto* at = static_cast<const char*>(bytes);
    if (queued_.size() + size > kQueueBytes && !Flush(error)) return false;
    if (size >= kQueueBytes) return Put(at, size, error);  // large enough to go out as it is
    queued_.insert(queued_.end(), at, at + size);
    return true;
}

bool OutputFile::Flush(std::string& error) {
    const bool written = Put(queued_.data(), queued_.size(), error);
    queued_.clear();
    return written;
}

bool OutputFile::Put(const char* at, std::size_t size, std::string& error) {
    while (size > 0) {
        // Windows' write takes an unsigned count; no single call need be larger.
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        const auto put = ::write(fd_, at, chunk);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            failure_ = WriteFailure(put < 0 ? errno : ENOSPC);
            error = failure_;
            return false;
        }
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool OutputFile::Close(std::string& error) {
    if (fd_ < 0) {
        error = failure_.empty() ? "not open" : failure_;
        return false;
    }
    bool ok = failure_.empty() ? Flush(error) : (error = failure_, false);
    if (ownsDescriptor_ && ::close(fd_) != 0 && ok) {
        ok = false;
        error = WriteFailure(errno);
    }
    fd_ = -1;
    if (!ok && regular_) RemoveIfRegular(path_);
    regular_ = false;
    return ok;
}

}  // namespace platform::io
