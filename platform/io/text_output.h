// Text files the programs write as they run (replay journals, traces): opened without waiting
// (a named pipe with no reader is refused at once), only a regular file or a new one, and every
// write checked, the close included, so that a full disk is reported and never passes as
// written.
#pragma once

#include <string>
#include <string_view>

namespace platform::io {

class TextOutput {
  public:
    TextOutput() = default;
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // Creates or empties the file at path ("-": standard output). False with a reason in error
    // (naming no file: the caller does).
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }
    // Writes text whole; false with a reason once a write fails (the output then stays closed).
    bool Write(std::string_view text, std::string& error);
    // Closes the file; false when its last writes failed.
    bool Close(std::string& error);

  private:
    int fd_ = -1;
    bool ownsFd_ = false;
};

// Writes text as the whole of the file at path, as TextOutput does.
bool WriteTextFile(const std::string& path, std::string_view text, std::string& error);

// True when both paths name one file that exists (an output must not overwrite an input).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform::io
