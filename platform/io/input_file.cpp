#include "platform/io/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/io/file_system.h"

namespace platform::io {
namespace {

std::string TooLarge(std::uint64_t limit) {
    return "larger than the " + DescribeSize(limit) + " a file of this kind may be";
}

// Opens path for reading if it is a regular file of at most limit bytes; -1 with the reason
// otherwise. Never blocks: a pipe with no writer opens at once, and fstat then refuses it.
int OpenInput(const std::string& path, std::uint64_t limit, FileStatus& info, std::string& error) {
    Descriptor file(OpenPath(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_BINARY));
    if (file.get() < 0) {
        const int cause = errno;
        // Windows refuses to open a directory at all; say what it is, as elsewhere.
        if (StatPath(path, info) == 0 && !S_ISREG(info.st_mode)) {
            error = std::string("is ") + KindOf(info.st_mode) + ", not a file";
            return -1;
        }
        error = std::string("cannot open: ") + std::strerror(cause);
        return -1;
    }
    if (StatDescriptor(file.get(), info) != 0) {
        error = std::string("cannot read: ") + std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::string("is ") + KindOf(info.st_mode) + ", not a file";
        return -1;
    }
    const auto declared = static_cast<std::uint64_t>(info.st_size);
    if (declared > limit) {
        error = "is " + DescribeSize(declared) + ", " + TooLarge(limit);
        return -1;
    }
    return file.Release();
}

}  // namespace

std::string DescribeSize(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double value = static_cast<double>(bytes);
    int unit = -1;
    // 1023.96 MiB would print as 1024.0 MiB: move up once the shown figure would reach 1024.
    while (value >= 1023.95 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // Whole numbers read better as such: "384 MiB", not "384.0 MiB".
    if (value == static_cast<double>(static_cast<std::uint64_t>(value)))
        std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

bool CheckInputFile(const std::string& path, std::uint64_t limit, std::string& error) {
    FileStatus info{};
    return Descriptor(OpenInput(path, limit, info, error)).get() >= 0;
}

bool ReadInputFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
    bytes.clear();
    FileStatus info{};
    Descriptor file(OpenInput(path, limit, info, error));
    if (file.get() < 0) return false;
    const auto declared = static_cast<std::uint64_t>(info.st_size);
    try {
        // The size can change under us: read what is there, up to one byte past the limit.
        bytes.resize(static_cast<std::size_t>(declared) + 1);
        std::size_t have = 0;
        for (;;) {
            if (have == bytes.size()) {
                if (have > limit) {
                    bytes.clear();
                    error = "grew while being read, " + TooLarge(limit);
                    return false;
                }
                bytes.resize(static_cast<std::size_t>(
                    std::min<std::uint64_t>(limit + 1, std::uint64_t{have} * 2 + 4096)));
            }
            const ssize_t got = ::read(file.get(), bytes.data() + have, bytes.size() - have);
            if (got < 0) {
                if (errno == EINTR) continue;
                const int cause = errno;
                bytes.clear();
                error = std::string("cannot read: ") + std::strerror(cause);
                return false;
            }
            if (got == 0) break;
            have += static_cast<std::size_t>(got);
        }
        bytes.resize(have);
        FileIdentity identity;
        if (IdentityOf(file.get(), info, identity)) RememberInput(identity);
    } catch (const std::bad_alloc&) {
        bytes = std::vector<std::uint8_t>();
        error = "does not fit in memory (" + DescribeSize(declared) + ")";
        return false;
    }
    return true;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool InputFile::Open(const std::string& path, std::uint64_t limit, std::string& error) {
    if (fd_ >= 0) ::close(fd_);
    FileStatus info{};
    fd_ = OpenInput(path, limit, info, error);
    if (fd_ < 0) return false;
    size_ = static_cast<std::uint64_t>(info.st_size);
    FileIdentity identity;
    if (IdentityOf(fd_, info, identity)) RememberInput(identity);
    return true;
}

bool InputFile::ReadAt(std::uint64_t offset, void* out, std::size_t count, std::string& error) {
    // Input files are held to a few hundred MiB: a long reaches any offset in them.
    if (fd_ < 0 || offset > size_ || count > size_ - offset ||
        ::lseek(fd_, static_cast<long>(offset), SEEK_SET) != static_cast<long>(offset)) {
        error = "cannot read: the file ends before what it declares";
        return false;
    }
    auto* at = static_cast<std::uint8_t*>(out);
    while (count > 0) {
        const auto got =
            ::read(fd_, at, static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        // Shorter than fstat said: it shrank while being read.
        if (got == 0) {
            error = "cannot read: the file shrank while being read";
            return false;
        }
        at += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace platform::io
