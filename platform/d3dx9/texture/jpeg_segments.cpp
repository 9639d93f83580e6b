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
                        std::string* error) {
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
        at += 17 + codes;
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
        if (code == kDht &&
            !CheckHuffmanTables(data + walk.pos + 2, length - 2, walk.pos + 2, error))
            return false;
        walk.pos += length;
        inScan = code == kSos;
    }
}

}  // namespace platform
