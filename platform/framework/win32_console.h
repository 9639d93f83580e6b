// A Windows GUI program's standard streams. It starts with none unless what started it handed it
// some (a pipe, a file); from cmd or PowerShell it borrows their console.
#pragma once

namespace platform::framework {

// Where stdout goes once ConnectStandardStreams has run.
enum class StandardOutput {
    kNowhere,        // started from a shortcut, Explorer or Win+R: only windows reach the player
    kHandedOver,     // a pipe, a file or a console handed over at start
    kParentConsole,  // the console of the program that started this one, borrowed late
};

// Gives stdout and stderr somewhere to go: the handles the program was started with, or else
// the console of its parent. Once, at the start of main, before the first line is written.
void ConnectStandardStreams();

// What the last ConnectStandardStreams found (kNowhere before it).
StandardOutput StandardOutputTarget();

}  // namespace platform::framework
