// Windows has no fontconfig: the fonts folder beside the executable, which the package ships
// with the faces the game draws, then the system's own.
#include <windows.h>

#include "platform/d3dx9/text/face_finder.h"
#include "platform/io/file_system.h"
#include "platform/io/wide_text.h"

namespace platform::d3dx {

namespace {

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
    const std::string beside = platform::io::ProgramFolder();
    if (!beside.empty()) folders.push_back(beside + "\\fonts");
    const std::string system = SystemFontsFolder();
    if (!system.empty()) folders.push_back(system);
    return MakeFolderFaceFinder(request, library, std::move(folders));
}

}  // namespace platform::d3dx
