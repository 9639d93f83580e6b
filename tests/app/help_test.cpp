// -help of the Windows game as a player meets it: on a pipe, in the console of the shell that
// started it, and in a message box when it was started with no console at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/framework/options.h"
#include "platform/io/media_search.h"
#include "platform/io/wide_text.h"
#include "platform/win32/types.h"

namespace {

constexpr DWORD kPatience = 30000;  // ms: Wine starts a process slowly on a loaded machine

// The game's -help, as the framework writes it for the game: the media line names the game's
// folder, not this test's.
std::string ExpectedHelp() {
    std::vector<platform::io::MediaFolder> folders = platform::io::MediaFolders();
    std::string game = VEERBIRD_EXE;
    std::replace(game.begin(), game.end(), '/', '\\');
    game.erase(game.find_last_of('\\'));
    for (platform::io::MediaFolder& folder : folders)
        if (folder.role == "beside the program") folder.path = game;
    platform::io::SetMediaFoldersForTesting(folders);
    std::string text = platform::framework::HelpText();
    platform::io::SetMediaFoldersForTesting({});
    return text;
}

std::vector<std::string> HelpLines() {
    std::vector<std::string> lines;
    std::istringstream text(ExpectedHelp());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// A process of the game with -help; the handles are closed with it.
struct Game {
    PROCESS_INFORMATION process{};

    // flags for CreateProcessW; out, when given, becomes its stdout and stderr.
    Game(DWORD flags, HANDLE out) {
        std::wstring commandLine = L"\"" + platform::io::WideFromUtf8(VEERBIRD_EXE) + L"\" -help";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (out) {
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdOutput = startup.hStdError = out;
        }
        if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, out ? TRUE : FALSE, flags,
                            nullptr, nullptr, &startup, &process))
            ADD_FAILURE() << "could not start " << VEERBIRD_EXE << ": error " << GetLastError();
    }
    ~Game() {
        if (!process.hProcess) return;
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    bool Started() const { return process.hProcess != nullptr; }
    // The exit code, or -1 when it did not end in time.
    long Wait(DWORD ms = kPatience) const {
        if (WaitForSingleObject(process.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return static_cast<long>(code);
    }
};

// The standard handles of this process set aside while a child starts with none.
struct NoStandardHandles {
    HANDLE saved[3];
    static constexpr DWORD kWhich[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    NoStandardHandles() {
        for (int i = 0; i < 3; ++i) {
            saved[i] = GetStdHandle(kWhich[i]);
            SetStdHandle(kWhich[i], nullptr);
        }
    }
    ~NoStandardHandles() {
        for (int i = 0; i < 3; ++i) SetStdHandle(kWhich[i], saved[i]);
    }
};

TEST(HelpTest, OnAPipeTheTextArrivesWhole) {
    // As `veerbird -help | more` or `veerbird -help > help.txt` hands it over.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // Room for the whole text, so the game never waits for the reader.
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 1 << 16));
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    long code = -1;
    {
        Game game(0, write);
        CloseHandle(write);
        if (game.Started()) code = game.Wait();
    }
    // The game has ended (or been ended): the pipe holds all it wrote, then reads as closed.
    std::string out;
    char buffer[4096];
    for (DWORD got = 0; ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0;)
        out.append(buffer, got);
    CloseHandle(read);
    EXPECT_EQ(code, 0);
    // Text mode: each line ends in CR LF, as a Windows file does.
    std::string expected;
    for (const std::string& line : HelpLines()) expected += line + "\r\n";
    EXPECT_EQ(out, expected);
}

TEST(HelpTest, InTheShellsConsoleTheTextShowsWhole) {
    // As from cmd or PowerShell, here from a console this test makes for itself for the while.
    // Windows starts the game with no handles and the game borrows the console; Wine hands a
    // console's handles to every child.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    // Wide enough that no line wraps, so each row of the screen is one line of text.
    const COORD size{400, 100};
    SetConsoleScreenBufferSize(console, size);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    long code = -1;
    {
        Game game(0, nullptr);
        if (game.Started()) code = game.Wait();
    }
    std::vector<std::string> rows;
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ReadConsoleOutputCharacterW(console, &row[0], static_cast<DWORD>(row.size()), COORD{0, y},
                                    &got);
        row.resize(got);
        rows.push_back(TrimRight(platform::io::Utf8FromWide(row.c_str())));
    }
    CloseHandle(console);
    FreeConsole();

    EXPECT_EQ(code, 0);
    ASSERT_GE(info.dwSize.X, size.X) << "the console would wrap the lines";
    // The text starts on a line of its own: the shell's prompt may already stand on the first.
    while (!rows.empty() && rows.front().empty()) rows.erase(rows.begin());
    const std::vector<std::string> expected = HelpLines();
    ASSERT_GE(rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows[i], TrimRight(expected[i]));
}

// The message box a process shows: a dialog window of its own, its caption and its text.
struct Box {
    HWND window = nullptr;
    std::wstring caption;
    std::wstring text;
};

BOOL CALLBACK KeepLongestStatic(HWND child, LPARAM found) {
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (std::wstring(className) != L"Static") return TRUE;
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(child, &text[0], text.size())));
    auto& box = *reinterpret_cast<Box*>(found);
    if (text.size() > box.text.size()) box.text = text;
    return TRUE;
}

BOOL CALLBACK FindBoxOf(HWND window, LPARAM found) {
    auto& [pid, box] = *reinterpret_cast<std::pair<DWORD, Box>*>(found);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    if (owner != pid || std::wstring(className) != L"#32770" || !IsWindowVisible(window))
        return TRUE;
    box.window = window;
    box.caption.assign(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    box.caption.resize(static_cast<std::size_t>(
        GetWindowTextW(window, &box.caption[0], static_cast<int>(box.caption.size()))));
    EnumChildWindows(window, &KeepLongestStatic, reinterpret_cast<LPARAM>(&box));
    return FALSE;
}

TEST(HelpTest, WithNoConsoleABoxShowsTheText) {
    // As from a shortcut, Explorer or Win+R: no handles and no console to borrow.
    long code = -1;
    std::pair<DWORD, Box> found{};
    {
        const NoStandardHandles none;
        Game game(DETACHED_PROCESS, nullptr);
        ASSERT_TRUE(game.Started());
        found.first = game.process.dwProcessId;
        for (DWORD waited = 0; !found.second.window && waited < kPatience; waited += 100) {
            if (game.Wait(100) != -1) break;  // ended without showing a box
            EnumWindows(&FindBoxOf, reinterpret_cast<LPARAM>(&found));
        }
        if (found.second.window) PostMessageW(found.second.window, WM_COMMAND, IDOK, 0);
        code = game.Wait();
    }
    const Box& box = found.second;
    ASSERT_TRUE(box.window) << "no message box appeared";
    EXPECT_EQ(platform::io::Utf8FromWide(box.caption.c_str()), "Veerbird");
    std::string text = platform::io::Utf8FromWide(box.text.c_str());
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    EXPECT_EQ(TrimRight(text), TrimRight(ExpectedHelp()));
    EXPECT_EQ(code, 0) << "the game did not end once the box was closed";
}

}  // namespace
