// A folder of a test's own for its fixtures (files, pipes, links), removed with all it holds.
#pragma once

#include <string>

namespace testing_support {

class TempFolder {
  public:
    // A new folder under /tmp; an empty path() when none could be made.
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of name inside the folder.
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes as the file name and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

  private:
    std::string path_;
};

}  // namespace testing_support
