// The one way every loader and script reader takes a file from outside: regular files only, with
// a size limit checked before reading, so a pipe, a device or a huge file is refused at once
// instead of hanging the program or filling its memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::io {

// Key scripts are lines of text, and the longest real one is a few kilobytes. Each loader sets
// the limit of its own files beside it (kTextureFileLimit, kMeshFileLimit).
constexpr std::uint64_t kScriptFileLimit = std::uint64_t{4} << 20;

// Reads the regular file at path whole into bytes. False with a message in error (naming no
// file: the caller does) when the path is missing, is not a regular file (a directory, a pipe, a
// device, a socket), is larger than limit bytes, cannot be read or does not fit in memory.
// Never blocks on a pipe or a device and never reads more than limit + 1 bytes. A file read is
// remembered, so that no output of the process replaces it (OutputFile).
bool ReadInputFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error);

// The checks ReadInputFile makes, without reading: true when path is a regular file of at most
// limit bytes that can be opened, else false with the reason in error. For files another
// library reads (fontconfig's configuration, font files), so that it is never handed a pipe
// or a device.
bool CheckInputFile(const std::string& path, std::uint64_t limit, std::string& error);

// A regular file opened with ReadInputFile's checks, for a reader that takes it in pieces and
// holds no more of it than the piece at hand.
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens path; false with a message in error (naming no file) as ReadInputFile gives it.
    // The file is remembered as ReadInputFile's are.
    bool Open(const std::string& path, std::uint64_t limit, std::string& error);
    // The file's size when it was opened.
    std::uint64_t Size() const { return size_; }
    // Reads the count bytes at offset into out; false with a message in error when they lie
    // past the size, or the file shrank or cannot be read.
    bool ReadAt(std::uint64_t offset, void* out, std::size_t count, std::string& error);

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// A byte count as a person reads it: "512 bytes", "3.0 KiB", "384 MiB", "3.0 GiB".
std::string DescribeSize(std::uint64_t bytes);

}  // namespace platform::io
