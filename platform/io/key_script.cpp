#include "platform/io/key_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/io/input_file.h"
#include "platform/io/wide_text.h"
#include "platform/win32/win32.h"

namespace platform::io {

namespace {

struct KeyName {
    const char* name;
    int virtualKey;
};

constexpr KeyName kKeyNames[] = {
    {"enter", VK_RETURN}, {"left", VK_LEFT}, {"right", VK_RIGHT}, {"up", VK_UP}, {"down", VK_DOWN},
};

int BitOf(int virtualKey) {
    for (std::size_t i = 0; i < std::size(kKeyNames); ++i) {
        if (kKeyNames[i].virtualKey == virtualKey) return static_cast<int>(i);
    }
    return -1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A whole number without sign; false on anything else or on overflow.
bool ParseFrame(const std::string& word, std::uint64_t& frame) {
    if (word.empty()) return false;
    std::uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    frame = value;
    return true;
}

// Parses the KEYS part of a line (comment already removed, leading blanks skipped).
bool ParseKeys(const std::string& text, KeySet& keys, std::string& what) {
    if (text.empty()) {
        what = "missing keys after the frame number (use - for none)";
        return false;
    }
    std::vector<std::string> words;
    std::size_t i = 0;
    bool sawPlus = false;  // a '+' since the last word
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '+') {
            if (sawPlus || words.empty()) {
                what = "'+' without a key on each side";
                return false;
            }
            sawPlus = true;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != '+') ++end;
        words.push_back(text.substr(i, end - i));
        i = end;
        sawPlus = false;
    }
    if (sawPlus) {
        what = "'+' without a key on each side";
        return false;
    }
    if (words.size() == 1 && words[0] == "-") return true;
    for (const std::string& word : words) {
        if (word == "-") {
            what = "'-' (no key) cannot be combined with keys";
            return false;
        }
        const std::string lower = Lower(word);
        const KeyName* found = nullptr;
        for (const KeyName& key : kKeyNames) {
            if (lower == key.name) found = &key;
        }
        if (found == nullptr) {
            what = "unknown key '" + Excerpt(word) +
                   "' (keys are Enter, Left, Right, Up, Down, or - for none)";
            return false;
        }
        keys.Add(found->virtualKey);
    }
    return true;
}

}  // namespace

bool KeySet::Holds(int virtualKey) const {
    const int bit = BitOf(virtualKey);
    return bit >= 0 && (bits_ & (1u << bit)) != 0;
}

bool KeySet::Add(int virtualKey) {
    const int bit = BitOf(virtualKey);
    if (bit < 0) return false;
    bits_ = static_cast<std::uint8_t>(bits_ | (1u << bit));
    return true;
}

KeySet KeyScript::KeysAt(std::uint64_t frame) const {
    auto after = std::upper_bound(entries.begin(), entries.end(), frame,
                                  [](std::uint64_t f, const Entry& e) { return f < e.frame; });
    if (after == entries.begin()) return KeySet{};
    return std::prev(after)->keys;
}

bool ParseKeyScript(const std::string& text, const std::string& fileName, KeyScript& out,
                    std::string& error) {
    out.entries.clear();
    KeyScript parsed;
    // Notepad begins a UTF-8 file with a byte-order mark; it is no part of the first line.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    std::size_t lineStart = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    for (std::size_t lineNumber = 1; lineStart <= text.size(); ++lineNumber) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        if (first == line.size()) continue;

        auto fail = [&](const std::string& what) {
            error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        std::size_t frameEnd = first;
        while (frameEnd < line.size() && !IsBlank(line[frameEnd])) ++frameEnd;
        const std::string frameWord = line.substr(first, frameEnd - first);
        KeyScript::Entry entry{0, KeySet{}};
        if (!ParseFrame(frameWord, entry.frame)) {
            return fail("frame number '" + Excerpt(frameWord) + "' is not a whole number");
        }
        if (!parsed.entries.empty() && entry.frame <= parsed.entries.back().frame) {
            return fail("frame " + Excerpt(frameWord) + " does not come after frame " +
                        std::to_string(parsed.entries.back().frame) + " of the line before");
        }
        std::size_t keysStart = frameEnd;
        while (keysStart < line.size() && IsBlank(line[keysStart])) ++keysStart;
        std::string what;
        if (!ParseKeys(line.substr(keysStart), entry.keys, what)) return fail(what);
        parsed.entries.push_back(entry);
    }
    out = std::move(parsed);
    return true;
}

bool LoadKeyScript(const std::string& path, KeyScript& out, std::string& error) {
    out.entries.clear();
    std::vector<std::uint8_t> bytes;
    if (!ReadInputFile(path, kScriptFileLimit, bytes, error)) {
        error = ExcerptPath(path) + ": " + error;
        return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    return ParseKeyScript(text, ExcerptPath(path), out, error);
}

}  // namespace platform::io
