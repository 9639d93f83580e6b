// Key scripts: which keys are held in which frame, for replayable runs without a keyboard.
//
// Format, one entry a line: "FRAME KEYS". '#' starts a comment that runs to the end of the
// line; blank lines are ignored. FRAME is a whole number greater than the previous line's;
// KEYS is "-" (no key) or one or more of Enter, Left, Right, Up, Down (any case), separated by
// spaces or '+'. The keys of a line are held from its frame until the frame of the next line;
// before the first line nothing is held. A UTF-8 byte-order mark at the start is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::io {

// A set of the five scriptable keys, as a small bit set (no allocation).
class KeySet {
  public:
    // True when virtualKey (VK_RETURN, VK_LEFT, VK_RIGHT, VK_UP or VK_DOWN) is in the set.
    bool Holds(int virtualKey) const;
    // Adds virtualKey; false (and no change) when it is not one of the five keys.
    bool Add(int virtualKey);
    bool Empty() const { return bits_ == 0; }
    bool operator==(const KeySet& other) const { return bits_ == other.bits_; }
    bool operator!=(const KeySet& other) const { return bits_ != other.bits_; }

  private:
    std::uint8_t bits_ = 0;
};

struct KeyScript {
    struct Entry {
        std::uint64_t frame;
        KeySet keys;
    };
    // In rising frame order, as the lines came.
    std::vector<Entry> entries;

    // The keys held in frame: those of the last entry at or before it (none before the first).
    KeySet KeysAt(std::uint64_t frame) const;
};

// Parses text into out. On failure returns false, leaves out empty and sets error to one line
// "FILE:LINE: what is wrong", with fileName as FILE and LINE counted from 1.
bool ParseKeyScript(const std::string& text, const std::string& fileName, KeyScript& out,
                    std::string& error);

// Reads the file at path (a regular file of at most kScriptFileLimit bytes) and parses it; a file
// that cannot be taken gives "PATH: reason".
bool LoadKeyScript(const std::string& path, KeyScript& out, std::string& error);

}  // namespace platform::io
