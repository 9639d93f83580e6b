// A walk over a JPEG's marker segments, reading them the way stb_image does, so the files it would
// overrun its Huffman tables on are refused before it sees them.
#include <cstdio>
#include <string>

#include "platform/d3dx9/texture/image_decode.h"

namespace platform {
namespace {

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kDht = 0xC4;
constexpr std::size_t kMostHuffmanCodes = 256;

// Which Huffman tables (DC 0-3, AC 0-3) have been defined so far, and whether the frame is
// progressive, which decides the tables a scan decodes with.
struct Tables {
    bool defined[2][4] = {};
    bool progressive = false;
};

bool IsRestart(std::uint8_t code) {
    return code >= 0xD0 && code <= 0xD7;
}

// The segments stb_image reads; on any other marker it stops with its own error, so the walk
// stops there too.
bool DecoderReadsSegment(std::uint8_t code) {
    return (code >= 0xC0 && code <= 0xC2) || code == kDht || code == 0xDB || code == 0xDD ||
           code == kSos || code == 0xDC || (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
}

struct Walk {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    // The next marker code: stray bytes before it and its 0xFF fill are skipped, as the decoder
    // tolerates. False at the end of the file.
    bool NextMarker(std::uint8_t* code) {
        while (pos < size && data[pos] != 0xFF) ++pos;
        while (pos < size && data[pos] == 0xFF) ++pos;
        if (pos >= size) return false;
        *code = data[pos++];
        return true;
    }

    // The first marker after a scan's entropy-coded data, in which 0xFF 0x00 is a data byte and
    // restart markers are part of the scan.
    bool MarkerAfterScan(std::uint8_t* code) {
        while (NextMarker(code))
            if (*code != 0x00 && !IsRestart(*code)) return true;
        return false;
    }
};

std::string Damaged(const std::string& what) {
    return "damaged JPEG data (" + what + ")";
}

// The tables of one DHT segment: class/id byte, 16 code counts by length, then the values.
bool CheckHuffmanTables(const std::uint8_t* tables, std::size_t length, std::size_t offset,
                        Tables* state, std::string* error) {
    for (std::size_t at = 0; at < length;) {
        std::string where = "Huffman table at byte " + std::to_string(offset + at);
        if (length - at < 17) {
            *error = Damaged(where + " runs past its segment");
            return false;
        }
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += tables[at + i];
        if (codes > kMostHuffmanCodes) {
            *error = Damaged(where + " declares " + std::to_string(codes) + " codes, more than " +
                             std::to_string(kMostHuffmanCodes));
            return false;
        }
        if (codes > length - at - 17) {
            *error = Damaged(where + " has " + std::to_string(codes) +
                             " values running past its segment");
            return false;
        }
        int tableClass = tables[at] >> 4, id = tables[at] & 15;
        if (tableClass <= 1 && id <= 3) state->defined[tableClass][id] = true;
        at += 17 + codes;
    }
    return true;
}

// A scan may decode only with tables defined before it: the decoder would read the unset memory
// of any other. Headers the decoder refuses itself are left to it.
bool CheckScanTables(const std::uint8_t* header, std::size_t length, std::size_t offset,
                     const Tables& state, std::string* error) {
    std::size_t components = length > 0 ? header[0] : 0;
    if (components < 1 || components > 4 || length != 4 + 2 * components) return true;
    int spectralStart = header[1 + 2 * components];
    int approximationHigh = header[3 + 2 * components] >> 4;
    // Progressive DC scans use only DC tables (refinements none), AC scans only AC tables.
    bool usesDc = !state.progressive || (spectralStart == 0 && approximationHigh == 0);
    bool usesAc = !state.progressive || spectralStart > 0;
    for (std::size_t i = 0; i < components; ++i) {
        int ids[2] = {header[2 + 2 * i] >> 4, header[2 + 2 * i] & 15};
        bool uses[2] = {usesDc, usesAc};
        for (int tableClass = 0; tableClass < 2; ++tableClass) {
            int id = ids[tableClass];
            if (!uses[tableClass] || id > 3 || state.defined[tableClass][id]) continue;
            *error = Damaged("scan at byte " + std::to_string(offset) + " decodes with " +
                             (tableClass ? "AC" : "DC") + " Huffman table " + std::to_string(id) +
                             ", never defined");
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    if (size == 0 || data[0] != 0xFF) return false;
    while (pos < size && data[pos] == 0xFF) ++pos;
    return pos < size && data[pos] == kSoi;
}

bool CheckJpegSegments(const std::uint8_t* data, std::size_t size, std::string* error) {
    if (!IsJpeg(data, size)) return true;
    Walk walk{data, size};
    Tables tables;
    std::uint8_t code = 0;
    walk.NextMarker(&code);  // SOI
    for (bool inScan = false;;) {
        bool found = inScan ? walk.MarkerAfterScan(&code) : walk.NextMarker(&code);
        if (!found || code == kEoi || !DecoderReadsSegment(code)) return true;
        std::size_t marker = walk.pos - 2;
        std::size_t rest = size - walk.pos;
        std::size_t length = rest < 2 ? 0 : std::size_t{data[walk.pos]} << 8 | data[walk.pos + 1];
        char name[8];
        std::snprintf(name, sizeof name, "0xFF%02X", code);
        std::string where = std::string("segment ") + name + " at byte " + std::to_string(marker);
        if (rest < 2 || length > rest) {
            *error = Damaged(where + " runs past the end of the file");
            return false;
        }
        if (length < 2) {
            *error = Damaged(where + " declares length " + std::to_string(length) +
                             ", shorter than its length field");
            return false;
        }
        const std::uint8_t* body = data + walk.pos + 2;
        if (code == kDht && !CheckHuffmanTables(body, length - 2, walk.pos + 2, &tables, error))
            return false;
        if (code == kSos && !CheckScanTables(body, length - 2, marker, tables, error)) return false;
        if (code >= 0xC0 && code <= 0xC2) tables.progressive = code == 0xC2;
        walk.pos += length;
        inScan = code == kSos;
    }
}

}  // namespace platform
