// What the readers and writers of platform/io share: opening by UTF-8 path (wide on Windows, so
// any name the player can type opens), naming what a path is, finding the program's own folder,
// and remembering which files this process has read, so that no output replaces one of them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

// Flags that not every system has, as no-ops there.
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace platform::io {

#ifdef _WIN32
using FileStatus = struct _stat64;
#else
using FileStatus = struct stat;
#endif

// open(2) and stat(2) of a UTF-8 path; on Windows, of its wide form.
int OpenPath(const std::string& path, int flags, int mode = 0);
int StatPath(const std::string& path, FileStatus& status);
int StatDescriptor(int fd, FileStatus& status);
// mkdir(2) of a UTF-8 path, for the player alone where the system has modes.
int MakeFolderPath(const std::string& path);

// The folder of the running program (UTF-8), or "" where it cannot be known (the browser).
std::string ProgramFolder();

// What a path that is not a regular file is, for a message: "a directory", "a named pipe"...
const char* KindOf(unsigned mode);

// Closes its descriptor when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over; this one closes nothing.
    int Release();

  private:
    int fd_;
};

// Which file an open descriptor is: the same numbers for every link or path to one file. The
// time of its last change tells a file from a later one that took a deleted file's number.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::int64_t changed = 0;  // nanoseconds, or Windows' 100-nanosecond ticks
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && file == other.file && changed == other.changed;
    }
};
bool IdentityOf(int fd, const FileStatus& status, FileIdentity& identity);

// The files ReadInputFile has read in this process.
void RememberInput(const FileIdentity& identity);
bool IsRememberedInput(const FileIdentity& identity);

}  // namespace platform::io
