// The one way every program writes a file the player names (captures, PNGs, traces): opened
// without blocking, refused when it is something a program should not write to, and every write
// checked as it happens, so a bad output ends a run at once with its reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::io {

class OutputFile {
  public:
    OutputFile() = default;
    // A file still open here was not finished: closed, and removed when it is a regular file.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens path for writing without blocking. "-" is standard output; otherwise the path must
    // be a regular file (created, or emptied once it passes), a terminal, a named pipe that a
    // program is reading or the null device. Anything else (a directory, a pipe nobody reads, any
    // other device, a socket), a file this process has read (ReadInputFile, by any of its
    // names; a file made by this open is new, so never one of them) or a path that cannot be
    // created is refused: false with a reason in error (naming no file), and nothing
    // on disk is changed.
    bool Open(const std::string& path, std::string& error);
    // Queues size bytes, writing whenever a buffer's worth is waiting. False with the reason at
    // the first failed write (a full disk, a file size limit, a pipe closed), and for every call
    // after it.
    bool Write(const void* bytes, std::size_t size, std::string& error);
    // Writes what is queued and closes, checked: a full disk may only tell at the close. On
    // failure a regular file is removed, so no cut file passes for a whole one.
    bool Close(std::string& error);

  private:
    bool Flush(std::string& error);
    bool Put(const char* bytes, std::size_t size, std::string& error);
    void Abandon();

    int fd_ = -1;
    bool ownsDescriptor_ = false;  // false for standard output
    bool regular_ = false;         // a regular file, removed when not finished
    std::string path_;
    std::string failure_;  // the first failed write's reason
    std::vector<char> queued_;
};

}  // namespace platform::io
