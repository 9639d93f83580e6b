// Windows has no fontconfig: the fonts folder beside the executable, which the package ships
// with the faces the game draws, then the system's own.
#include <windows.h>

#include "platform/d3dx9/text/face_finder.h"
#include "platform/io/wide_text.h"

namespace platform::d3dx {

namespace {

std::string ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return platform::io::Utf8FromWide(
        (slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash)).c_str());
}

std::string SystemFontsFolder() {
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return platform::io::Utf8FromWide((std::wstring(windows, length) + L"\\Fonts").c_str());
}

}  // namespace

std::unique_ptr<FaceFinder> FaceFinder::Create(const FontRequest& request, FT_Library library,
                                               std::string*) {
    std::vector<std::string> folders;
    const std::string beside = ExecutableFolder();
    if (!beside.empty()) folders.push_back(beside + "\\fonts");
    const std::string system = SystemFontsFolder();
    if (!system.empty()) folders.push_back(system);
    return MakeFolderFaceFinder(request, library, std::move(folders));
}

}  // namespace platform::d3dx
