// Replay journals: every answer the platform gave the game (clock readings and key states), in
// the order the game asked, one frame a line, with the device's creation and the drawing of
// each frame around them. Text, so that a person can read it, attach it and edit it.
//
//   veerbird-journal 1
//   program Veerbird 1.0.0 linux
//   start fresh clock 0 rand 0
//   0 *39.:/
//   E/
//   ...
//   60 16.L/.
//   17./.
//   ...
//   end
//   game frames=6-1268 start=139 shotdown=20345
//
// The start line says where a replay begins. "fresh": a program from its start, the first line
// opening with the device's creation. "launch": one game cut from a longer run; a replay makes a
// fresh program, holds Enter for one frame on its title screen with the clock at `clock`, and
// goes on with the first line, the frame that reset the game. `rand` counts the draws the run
// had made before its first line.
//
// Each line is the next frame. It may begin with its frame number and a blank (the first line
// does, and every 60th frame's, so that a reader finds its way); ANSWERS follow, without blanks:
//   a clock reading: the milliseconds since the previous reading (the start line's clock before
//     the first), in decimal, or '.' for none; two numbers in a row are parted by ','. The sum
//     wraps at 2^32 as the clock does;
//   a key held: E L R U D for Enter, Left, Right, Up, Down, [XX] for any other (XX its
//     virtual-key code in hex). A key asked for and not held is not written: every key the
//     program asks for is up unless the next answer is that key. Where a frame asks for one key
//     twice, each answer is written, an up one as e l r u d or (XX);
//   the phases: '*' the device was created (its callbacks' answers follow), ':' the frame move,
//     '/' the frame drawn. A line starts with the frame move unless it starts with a mark; a
//     drawing before the move is a repaint, one after it the frame's own.
// After "end", one line per game finished: its first and last frames and its times as the
// rules keep them (milliseconds, as floats). Lines starting with '#' are comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace platform::io {

constexpr int kJournalVersion = 1;
// Hours of play at 60 frames a second; a 10-minute game is about 0.6 MiB.
constexpr std::uint64_t kJournalFileLimit = std::uint64_t{64} << 20;
// A real frame line is a few tens of characters.
constexpr std::size_t kJournalLineLimit = 4096;

struct JournalStart {
    enum Kind { kFresh, kLaunch };
    Kind kind = kFresh;
    DWORD clock = 0;              // the reading the first delta counts from
    std::uint64_t randDraws = 0;  // draws of rand made before the first line
};

struct GameResult {
    long startFrame = 0;  // the frame that reset the game
    long shotFrame = 0;   // the frame whose step shot the bird down
    float startTime = 0.0f;
    float shotDownTime = 0.0f;
};

// One answer or phase mark of a frame line.
struct JournalItem {
    enum Kind : std::uint8_t { kClock, kKey, kCreated, kMove, kRender };
    Kind kind = kClock;
    bool held = false;   // kKey
    int virtualKey = 0;  // kKey
    DWORD ms = 0;        // kClock: the reading itself
};

// Every kFrameNumberEvery-th frame's line carries its number.
constexpr long kFrameNumberEvery = 60;
// The last frame a journal may hold: the frame count after it still fits a 32-bit long.
constexpr long kJournalLastFrame = 0x7FFFFFFE;

// The text of each line, for the recorder.
std::string JournalHeader(const std::string& program, const JournalStart& start);
std::string JournalResultLine(const GameResult& result);
// Appends the line of frame (newline included) with its items, the marks explicit; previous is
// the reading before the frame's first, and becomes its last. numbered writes the frame's
// number.
void AppendFrameLine(std::string& text, long frame, bool numbered,
                     const std::vector<JournalItem>& items, DWORD& previous);

// A journal read whole and checked: its header, start and results, and where its frame lines
// are. The frames are parsed again, one at a time, as they are played.
struct Journal {
    std::string name;  // for messages: the path as given
    std::string text;
    std::string program;
    JournalStart start;
    std::vector<GameResult> results;
    std::size_t framesAt = 0;   // offset of the first frame line
    std::size_t firstLine = 0;  // its line number
    long firstFrame = 0;
    long lastFrame = -1;
};

// Checks text whole and fills out. False with "NAME:LINE: what is wrong" in error.
bool ParseJournal(std::string text, const std::string& name, Journal& out, std::string& error);
// Reads the regular file at path (at most kJournalFileLimit bytes) and parses it.
bool LoadJournal(const std::string& path, Journal& out, std::string& error);

// Reads the frame lines of a journal in order, one at a time.
class JournalLines {
  public:
    explicit JournalLines(const Journal& journal);
    // The next frame line into items (marks made explicit: every line has its kMove); false
    // after the last. The journal was checked whole, so lines parse.
    bool Next(long& frame, std::vector<JournalItem>& items);
    std::size_t LineNumber() const { return lineNumber_; }

  private:
    const Journal& journal_;
    std::size_t at_;
    std::size_t lineNumber_;
    long next_;  // the frame of the next line
    DWORD clock_;
};

}  // namespace platform::io
