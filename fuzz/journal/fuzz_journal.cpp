// Each input is a whole replay journal; it must be taken or refused with its line, never crash.
// A journal taken has every frame line parse again as it is played, one a frame, and writes
// back (AppendFrameLine, numbered as the recorder numbers lines) to the same answers.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/io/journal.h"

namespace {

using platform::io::JournalItem;

// The items a line written from items reads back as: a key not held is written only where the
// frame asks for one key twice.
bool SameAnswers(const std::vector<JournalItem>& a, const std::vector<JournalItem>& b) {
    auto written = [](const std::vector<JournalItem>& items) {
        std::vector<JournalItem> out;
        for (const JournalItem& item : items)
            if (item.kind != JournalItem::kKey || item.held) out.push_back(item);
        return out;
    };
    const std::vector<JournalItem> x = written(a), y = written(b);
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].kind != y[i].kind || x[i].ms != y[i].ms || x[i].virtualKey != y[i].virtualKey)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    platform::io::Journal journal;
    std::string error;
    if (!platform::io::ParseJournal(std::string(reinterpret_cast<const char*>(data), size),
                                    "fuzz.journal", journal, error)) {
        // A refusal hands nothing back and says where.
        if (!journal.text.empty() || error.rfind("fuzz.journal:", 0) != 0) std::abort();
        return 0;
    }
    platform::io::JournalLines lines(journal);
    std::vector<JournalItem> items;
    std::string rewritten = platform::io::JournalHeader(journal.program, journal.start);
    DWORD previous = journal.start.clock;
    long frame = 0;
    long expected = journal.firstFrame;
    std::vector<std::vector<JournalItem>> played;
    while (lines.Next(frame, items)) {
        if (frame != expected++) std::abort();
        played.push_back(items);
        // Numbered as the recorder numbers them, so that unnumbered lines are written too.
        const bool numbered =
            frame == journal.firstFrame || frame % platform::io::kFrameNumberEvery == 0;
        platform::io::AppendFrameLine(rewritten, frame, numbered, items, previous);
    }
    if (expected != journal.lastFrame + 1) std::abort();
    rewritten += "end\n";
    platform::io::Journal again;
    if (!platform::io::ParseJournal(rewritten, "again", again, error)) std::abort();
    platform::io::JournalLines linesAgain(again);
    for (const std::vector<JournalItem>& original : played) {
        if (!linesAgain.Next(frame, items) || !SameAnswers(original, items)) std::abort();
    }
    return 0;
}
