#include "platform/io/file_system.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <direct.h>
#include <io.h>

#include "platform/io/wide_text.h"
#endif

namespace platform::io {

int OpenPath(const std::string& path, int flags, int mode) {
#ifdef _WIN32
    return ::_wopen(WideFromUtf8(path).c_str(), flags, mode);
#else
    return ::open(path.c_str(), flags, mode);
#endif
}

int StatPath(const std::string& path, FileStatus& status) {
#ifdef _WIN32
    // Windows' stat fails on a folder named with a separator at its end, except a drive's root.
    std::wstring wide = WideFromUtf8(path);
    while (wide.size() > 1 && (wide.back() == L'\\' || wide.back() == L'/') &&
           !(wide.size() == 3 && wide[1] == L':'))
        wide.pop_back();
    return ::_wstat64(wide.c_str(), &status);
#else
    return ::stat(path.c_str(), &status);
#endif
}

int MakeFolderPath(const std::string& path) {
#ifdef _WIN32
    return ::_wmkdir(WideFromUtf8(path).c_str());
#else
    return ::mkdir(path.c_str(), 0700);
#endif
}

int StatDescriptor(int fd, FileStatus& status) {
#ifdef _WIN32
    return ::_fstat64(fd, &status);
#else
    return ::fstat(fd, &status);
#endif
}

std::string ProgramFolder() {
#if defined(_WIN32)
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return "";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? "" : Utf8FromWide(path.substr(0, slash).c_str());
#elif defined(__EMSCRIPTEN__)
    return "";
#else
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string program(path, static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? "" : program.substr(0, slash == 0 ? 1 : slash);
#endif
}

const char* KindOf(unsigned mode) {
    if (S_ISDIR(mode)) return "a directory";
#ifdef S_ISFIFO
    if (S_ISFIFO(mode)) return "a named pipe";
#endif
#ifdef S_ISSOCK
    if (S_ISSOCK(mode)) return "a socket";
#endif
    if (S_ISCHR(mode)) return "a character device";
#ifdef S_ISBLK
    if (S_ISBLK(mode)) return "a block device";
#endif
    return "not a regular file";
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int Descriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool IdentityOf(int fd, const FileStatus& status, FileIdentity& identity) {
#ifdef _WIN32
    // Windows' stat has no file numbers: the volume's serial and the file's index say the same.
    (void)status;
    BY_HANDLE_FILE_INFORMATION info{};
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    identity.changed = (std::int64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                       info.ftLastWriteTime.dwLowDateTime;
#else
    (void)fd;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    identity.changed = std::int64_t{status.st_ctim.tv_sec} * 1000000000 + status.st_ctim.tv_nsec;
#endif
    return true;
}

namespace {

struct Inputs {
    std::mutex lock;
    std::vector<FileIdentity> files;
};

Inputs& ReadSoFar() {
    static Inputs inputs;
    return inputs;
}

}  // namespace

void RememberInput(const FileIdentity& identity) {
    Inputs& inputs = ReadSoFar();
    std::lock_guard<std::mutex> hold(inputs.lock);
    if (std::find(inputs.files.begin(), inputs.files.end(), identity) == inputs.files.end())
        inputs.files.push_back(identity);
}

bool IsRememberedInput(const FileIdentity& identity) {
    Inputs& inputs = ReadSoFar();
    std::lock_guard<std::mutex> hold(inputs.lock);
    return std::find(inputs.files.begin(), inputs.files.end(), identity) != inputs.files.end();
}

}  // namespace platform::io
