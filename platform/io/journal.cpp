#include "platform/io/journal.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/io/input_file.h"
#include "platform/io/wide_text.h"
#include "platform/win32/win32.h"

namespace platform::io {

namespace {

constexpr const char* kMagic = "veerbird-journal";

struct KeyLetter {
    int virtualKey;
    char up;
    char held;
};

constexpr KeyLetter kKeyLetters[] = {
    {VK_RETURN, 'e', 'E'}, {VK_LEFT, 'l', 'L'}, {VK_RIGHT, 'r', 'R'},
    {VK_UP, 'u', 'U'},     {VK_DOWN, 'd', 'D'},
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A whole number without sign, at most max; false on anything else.
bool ParseWhole(std::string_view word, std::uint64_t max, std::uint64_t& value) {
    if (word.empty()) return false;
    std::uint64_t v = 0;
    for (char c : word) {
        if (!IsDigit(c)) return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ') ++end;
        if (end > i) words.push_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

std::string Quoted(std::string_view text) {
    return "'" + Excerpt(text, 40) + "'";
}

// The answers of one frame line, marks made explicit. False with what is wrong in what.
bool ParseAnswers(std::string_view text, DWORD& clock, std::vector<JournalItem>& items,
                  std::string& what) {
    items.clear();
    bool moved = false;
    bool drawnAfterMove = false;
    auto mark = [&](JournalItem::Kind kind) {
        JournalItem item;
        item.kind = kind;
        items.push_back(item);
    };
    if (text.empty() || (text[0] != '*' && text[0] != '/' && text[0] != ':')) {
        mark(JournalItem::kMove);
        moved = true;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '*') {
            if (moved) {
                what = "'*' (the device made) after the frame move: it belongs to the next frame";
                return false;
            }
            mark(JournalItem::kCreated);
            ++i;
        } else if (c == ':') {
            if (moved) {
                what = "a second frame move (':') in one frame";
                return false;
            }
            mark(JournalItem::kMove);
            moved = true;
            ++i;
        } else if (c == '/') {
            if (drawnAfterMove) {
                what = "the frame drawn twice after its move ('/')";
                return false;
            }
            drawnAfterMove = moved;
            mark(JournalItem::kRender);
            ++i;
        } else if (c == '.' || IsDigit(c)) {
            std::uint64_t delta = 0;
            std::size_t end = i + 1;
            if (c != '.') {
                while (end < text.size() && IsDigit(text[end])) ++end;
                if (!ParseWhole(text.substr(i, end - i), UINT32_MAX, delta)) {
                    what = "clock step " + Quoted(text.substr(i, end - i)) +
                           " is more than 4294967295 ms";
                    return false;
                }
                // A ',' parts this number from the next one.
                if (end < text.size() && text[end] == ',') {
                    if (end + 1 >= text.size() || !IsDigit(text[end + 1])) {
                        what = "',' parts two clock steps, but no number follows it";
                        return false;
                    }
                    ++end;
                }
            }
            clock = static_cast<DWORD>(clock + delta);
            JournalItem item;
            item.kind = JournalItem::kClock;
            item.ms = clock;
            items.push_back(item);
            i = end;
        } else if (c == '-') {
            std::size_t end = i + 1;
            while (end < text.size() && IsDigit(text[end])) ++end;
            what = "the clock goes back (" + Quoted(text.substr(i, end - i)) +
                   "): its readings never decrease";
            return false;
        } else if (c == '(' || c == '[') {
            const char close = c == '(' ? ')' : ']';
            const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0 || i + 3 >= text.size() || text[i + 3] != close) {
                what = std::string("a key as ") + c + "XX" + close +
                       " takes two hex digits: " + Quoted(text.substr(i, 4));
                return false;
            }
            JournalItem item;
            item.kind = JournalItem::kKey;
            item.virtualKey = high * 16 + low;
            item.held = c == '[';
            items.push_back(item);
            i += 4;
        } else {
            const KeyLetter* letter = nullptr;
            for (const KeyLetter& k : kKeyLetters) {
                if (c == k.up || c == k.held) letter = &k;
            }
            if (letter == nullptr) {
                what = "unexpected " + Quoted(text.substr(i, 1)) +
                       " (answers are clock steps, the keys E L R U D, and the marks * : /)";
                return false;
            }
            JournalItem item;
            item.kind = JournalItem::kKey;
            item.virtualKey = letter->virtualKey;
            item.held = c == letter->held;
            items.push_back(item);
            ++i;
        }
    }
    if (!moved) {
        what = "no frame move (':' after the device's creation or a repaint)";
        return false;
    }
    return true;
}

// A frame line's number, when it has one (digits, then a blank or the line's end), and its
// answers.
bool SplitFrameLine(std::string_view line, bool& numbered, long& frame, std::string_view& answers,
                    std::string& what) {
    std::size_t digits = 0;
    while (digits < line.size() && IsDigit(line[digits])) ++digits;
    numbered = digits > 0 && (digits == line.size() || line[digits] == ' ');
    if (!numbered) {
        answers = line;
        return true;
    }
    std::uint64_t value = 0;
    if (!ParseWhole(line.substr(0, digits), kJournalLastFrame, value)) {
        what = "frame number " + Quoted(line.substr(0, digits)) + " is too large";
        return false;
    }
    frame = static_cast<long>(value);
    answers = digits == line.size() ? std::string_view() : line.substr(digits + 1);
    return true;
}

bool ParseStart(std::string_view line, JournalStart& start) {
    const std::vector<std::string_view> w = Words(line);
    if (w.size() != 6 || w[0] != "start" || w[2] != "clock" || w[4] != "rand") return false;
    if (w[1] == "fresh") {
        start.kind = JournalStart::kFresh;
    } else if (w[1] == "launch") {
        start.kind = JournalStart::kLaunch;
    } else {
        return false;
    }
    std::uint64_t clock = 0;
    if (!ParseWhole(w[3], UINT32_MAX, clock) || !ParseWhole(w[5], UINT64_MAX, start.randDraws))
        return false;
    start.clock = static_cast<DWORD>(clock);
    return true;
}

bool ParseTime(std::string_view text, float& value) {
    const std::string copy(text);
    if (copy.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(copy.c_str(), &end);
    if (*end != '\0' || !std::isfinite(parsed)) return false;
    value = static_cast<float>(parsed);
    return std::isfinite(value);
}

bool ParseResult(std::string_view line, GameResult& result) {
    const std::vector<std::string_view> w = Words(line);
    if (w.size() != 4 || w[0] != "game") return false;
    bool frames = false, start = false, shot = false;
    for (std::size_t i = 1; i < w.size(); ++i) {
        const std::size_t equals = w[i].find('=');
        if (equals == std::string_view::npos) return false;
        const std::string_view key = w[i].substr(0, equals);
        const std::string_view value = w[i].substr(equals + 1);
        if (key == "frames") {
            const std::size_t dash = value.find('-');
            std::uint64_t first = 0, last = 0;
            if (dash == std::string_view::npos ||
                !ParseWhole(value.substr(0, dash), 0x7FFFFFFF, first) ||
                !ParseWhole(value.substr(dash + 1), 0x7FFFFFFF, last))
                return false;
            result.startFrame = static_cast<long>(first);
            result.shotFrame = static_cast<long>(last);
            frames = true;
        } else if (key == "start") {
            start = ParseTime(value, result.startTime);
        } else if (key == "shotdown") {
            shot = ParseTime(value, result.shotDownTime);
        } else {
            return false;
        }
    }
    return frames && start && shot;
}

std::string FormatFloat(float value) {
    char text[32];
    // 9 significant digits bring every float back exactly.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Walks the lines of a text: each without its end of line (and a '\r' before it).
class LineReader {
  public:
    explicit LineReader(const std::string& text, std::size_t at = 0, std::size_t number = 0)
        : text_(text), at_(at), number_(number) {}
    bool Next(std::string_view& line, bool& cutShort) {
        if (at_ >= text_.size()) return false;
        ++number_;
        std::size_t end = text_.find('\n', at_);
        cutShort = end == std::string::npos;
        if (cutShort) end = text_.size();
        line = std::string_view(text_).substr(at_, end - at_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lineAt_ = at_;
        at_ = end + 1;
        return true;
    }
    std::size_t Number() const { return number_; }
    std::size_t LineAt() const { return lineAt_; }  // where the last line read starts
    std::size_t At() const { return at_; }          // where the next one starts

  private:
    const std::string& text_;
    std::size_t at_;
    std::size_t number_;
    std::size_t lineAt_ = 0;
};

}  // namespace

std::string JournalHeader(const std::string& program, const JournalStart& start) {
    char startLine[96];
    std::snprintf(startLine, sizeof startLine, "start %s clock %" PRIu32 " rand %" PRIu64 "\n",
                  start.kind == JournalStart::kFresh ? "fresh" : "launch",
                  static_cast<std::uint32_t>(start.clock), start.randDraws);
    return std::string(kMagic) + " " + std::to_string(kJournalVersion) + "\nprogram " + program +
           "\n" + startLine;
}

std::string JournalResultLine(const GameResult& result) {
    return "game frames=" + std::to_string(result.startFrame) + "-" +
           std::to_string(result.shotFrame) + " start=" + FormatFloat(result.startTime) +
           " shotdown=" + FormatFloat(result.shotDownTime) + "\n";
}

namespace {

// Whether the first item after the first that a line writes is a mark (a key not held is not
// written unless every key is).
bool NextWrittenIsMark(const std::vector<JournalItem>& items, bool explicitUp) {
    for (std::size_t j = 1; j < items.size(); ++j) {
        const JournalItem& next = items[j];
        if (next.kind == JournalItem::kKey && !next.held && !explicitUp) continue;
        return next.kind != JournalItem::kClock && next.kind != JournalItem::kKey;
    }
    return false;
}

}  // namespace

void AppendFrameLine(std::string& text, long frame, bool numbered,
                     const std::vector<JournalItem>& items, DWORD& previous) {
    // A key asked twice in the frame: every key answer written, or the player could not tell
    // which of the two an answer is.
    bool explicitUp = false;
    std::uint32_t asked[8] = {};  // a bit per virtual key
    for (const JournalItem& item : items) {
        if (item.kind != JournalItem::kKey) continue;
        const unsigned vk = static_cast<unsigned>(item.virtualKey) & 0xFFu;
        if (asked[vk / 32] & (1u << (vk % 32))) explicitUp = true;
        asked[vk / 32] |= 1u << (vk % 32);
    }
    if (numbered) {
        char number[24];
        std::snprintf(number, sizeof number, "%ld ", frame);
        text += number;
    }
    const std::size_t answersStart = text.size();
    bool afterNumber = false;  // the text ends in a clock step, which a next one must part from
    for (std::size_t i = 0; i < items.size(); ++i) {
        const JournalItem& item = items[i];
        switch (item.kind) {
            case JournalItem::kCreated:
                text += '*';
                break;
            case JournalItem::kRender:
                text += '/';
                break;
            case JournalItem::kMove:
                // Implied at the start of a line, unless a mark is what is written next.
                if (i != 0 || NextWrittenIsMark(items, explicitUp)) text += ':';
                break;
            case JournalItem::kClock: {
                const DWORD delta = item.ms - previous;  // wraps as the clock does
                previous = item.ms;
                if (delta == 0) {
                    text += '.';
                } else {
                    if (afterNumber) text += ',';
                    char digits[12];
                    std::snprintf(digits, sizeof digits, "%" PRIu32,
                                  static_cast<std::uint32_t>(delta));
                    text += digits;
                    afterNumber = true;
                    continue;
                }
                break;
            }
            case JournalItem::kKey: {
                // Not written: what was written before it still ends in its number.
                if (!item.held && !explicitUp) continue;
                const KeyLetter* letter = nullptr;
                for (const KeyLetter& k : kKeyLetters) {
                    if (k.virtualKey == item.virtualKey) letter = &k;
                }
                if (letter != nullptr) {
                    text += item.held ? letter->held : letter->up;
                } else {
                    char code[8];
                    std::snprintf(code, sizeof code, item.held ? "[%02x]" : "(%02x)",
                                  static_cast<unsigned>(item.virtualKey) & 0xFFu);
                    text += code;
                }
                break;
            }
        }
        afterNumber = false;
    }
    // Answers of digits alone would read as a frame number: the move made explicit.
    if (!numbered && text.size() > answersStart &&
        text.find_first_not_of("0123456789", answersStart) == std::string::npos)
        text.insert(answersStart, 1, ':');
    text += '\n';
}

bool ParseJournal(std::string text, const std::string& name, Journal& out, std::string& error) {
    out = Journal();
    Journal journal;
    journal.name = name;
    journal.text = std::move(text);
    auto fail = [&](std::size_t lineNumber, const std::string& what) {
        error = name + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    if (journal.text.empty()) return fail(1, "empty: not a Veerbird replay journal");

    enum class Part { kMagic, kProgram, kStart, kFrames, kResults } part = Part::kMagic;
    LineReader lines(journal.text);
    std::string_view line;
    bool cutShort = false;
    std::vector<JournalItem> items;
    std::string what;
    DWORD clock = 0;
    bool ended = false;
    while (lines.Next(line, cutShort)) {
        const std::size_t number = lines.Number();
        if (line.size() > kJournalLineLimit)
            return fail(number, "longer than the " + std::to_string(kJournalLineLimit) +
                                    " characters a line may have");
        if (cutShort) return fail(number, "cut short: the last line has no end");
        if (!line.empty() && line[0] == '#') continue;
        switch (part) {
            case Part::kMagic: {
                const std::vector<std::string_view> w = Words(line);
                if (w.size() != 2 || w[0] != kMagic)
                    return fail(number, "not a Veerbird replay journal (it begins " + Quoted(line) +
                                            ", not '" + kMagic + " 1')");
                std::uint64_t version = 0;
                if (!ParseWhole(w[1], 1000000, version))
                    return fail(number, "journal version " + Quoted(w[1]) + " is not a number");
                if (version != kJournalVersion)
                    return fail(number, "journal version " + std::to_string(version) +
                                            "; this program reads version " +
                                            std::to_string(kJournalVersion));
                part = Part::kProgram;
                break;
            }
            case Part::kProgram:
                if (line.substr(0, 8) != "program " || line.size() == 8)
                    return fail(number, "expected 'program NAME VERSION', not " + Quoted(line));
                journal.program = std::string(line.substr(8));
                part = Part::kStart;
                break;
            case Part::kStart:
                if (!ParseStart(line, journal.start))
                    return fail(number, "expected 'start fresh|launch clock MS rand DRAWS', not " +
                                            Quoted(line));
                clock = journal.start.clock;
                part = Part::kFrames;
                break;
            case Part::kFrames: {
                if (line == "end") {
                    if (journal.lastFrame < journal.firstFrame)
                        return fail(number, "no frames before 'end'");
                    ended = true;
                    part = Part::kResults;
                    break;
                }
                const bool first = journal.lastFrame < journal.firstFrame;
                if (!first && journal.lastFrame >= kJournalLastFrame)
                    return fail(number, "a frame after frame " + std::to_string(journal.lastFrame) +
                                            ", the last a journal may have");
                bool numbered = false;
                long frame = journal.lastFrame + 1;
                std::string_view answers;
                if (!SplitFrameLine(line, numbered, frame, answers, what) ||
                    !ParseAnswers(answers, clock, items, what))
                    return fail(number, what);
                if (first && !numbered)
                    return fail(number, "the first frame's line begins with its number");
                if (first) {
                    journal.framesAt = lines.LineAt();
                    journal.firstLine = number;
                    journal.firstFrame = frame;
                    if (journal.start.kind == JournalStart::kFresh &&
                        items[0].kind != JournalItem::kCreated)
                        return fail(number,
                                    "a fresh run's first frame opens with the device's "
                                    "creation ('*')");
                    if (journal.start.kind == JournalStart::kLaunch && frame == 0)
                        return fail(number, "a launched game's first frame comes after frame 0");
                } else if (frame != journal.lastFrame + 1) {
                    return fail(number, "frame " + std::to_string(frame) + " after frame " +
                                            std::to_string(journal.lastFrame) +
                                            ": frames come one a line, in order");
                }
                journal.lastFrame = frame;
                break;
            }
            case Part::kResults: {
                GameResult result;
                if (!ParseResult(line, result))
                    return fail(number,
                                "expected 'game frames=FIRST-LAST start=MS shotdown=MS', not " +
                                    Quoted(line));
                if (result.startFrame < journal.firstFrame ||
                    result.shotFrame < result.startFrame || result.shotFrame > journal.lastFrame)
                    return fail(number, "the game's frames " + std::to_string(result.startFrame) +
                                            "-" + std::to_string(result.shotFrame) +
                                            " are not within the journal's frames " +
                                            std::to_string(journal.firstFrame) + "-" +
                                            std::to_string(journal.lastFrame));
                journal.results.push_back(result);
                break;
            }
        }
    }
    if (!ended) {
        const char* missing = part == Part::kFrames    ? "its frames stop before the 'end' line"
                              : part == Part::kStart   ? "no 'start' line"
                              : part == Part::kProgram ? "no 'program' line"
                                                       : "no 'veerbird-journal 1' line";
        return fail(lines.Number(), std::string("cut short: ") + missing);
    }
    out = std::move(journal);
    return true;
}

bool LoadJournal(const std::string& path, Journal& out, std::string& error) {
    out = Journal();
    std::vector<std::uint8_t> bytes;
    if (!ReadInputFile(path, kJournalFileLimit, bytes, error)) {
        error = ExcerptPath(path) + ": " + error;
        return false;
    }
    return ParseJournal(std::string(bytes.begin(), bytes.end()), ExcerptPath(path), out, error);
}

JournalLines::JournalLines(const Journal& journal)
    : journal_(journal),
      at_(journal.framesAt),
      lineNumber_(journal.firstLine - 1),
      next_(journal.firstFrame),
      clock_(journal.start.clock) {}

bool JournalLines::Next(long& frame, std::vector<JournalItem>& items) {
    LineReader lines(journal_.text, at_, lineNumber_);
    std::string_view line;
    bool cutShort = false;
    std::string what;
    while (lines.Next(line, cutShort)) {
        at_ = lines.At();
        lineNumber_ = lines.Number();
        if (!line.empty() && line[0] == '#') continue;
        if (line == "end") return false;
        bool numbered = false;
        frame = next_++;
        std::string_view answers;
        return SplitFrameLine(line, numbered, frame, answers, what) &&
               ParseAnswers(answers, clock_, items, what);
    }
    return false;
}

}  // namespace platform::io
