// JPEG files with damaged tables and segments, each refused with the decoder's reason, beside the
// sound files they were made from, which decode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3dx9/texture/image_decode.h"
#include "platform/io/input_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFixture(const char* name) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(platform::io::ReadInputFile(
        std::string(VEERBIRD_SOURCE_DIR) + "/tests/platform/d3dx9/texture/fixtures/" + name,
        platform::kTextureFileLimit, bytes, error))
        << error;
    return bytes;
}

// A 2x2 baseline JPEG: SOI, APP0, DQT, SOF0, one DHT of DC/AC tables 0 and 1, SOS, EOI.
// Its scan's table selectors (DC << 4 | AC) for components 1-3 are at bytes 599, 601 and 603.
Bytes Fixture() {
    return ReadFixture("2x2.jpg");
}

// A 16x16 progressive JPEG (cjpeg -progressive) whose first scan, for DC, names AC table 0
// before any AC table is defined. Its second scan, the first for AC, has its selector at byte 273;
// its DC refinement scan has them at 480, 482 and 484.
Bytes Progressive() {
    return ReadFixture("16x16-progressive.jpg");
}

Bytes With(Bytes file, std::vector<std::pair<std::size_t, std::uint8_t>> changes) {
    for (const auto& change : changes) file.at(change.first) = change.second;
    return file;
}

// One Huffman table with id 3, which the fixture's scan never uses: the given counts of codes
// for lengths 1..16, then `values` value bytes.
Bytes Table(std::vector<std::uint8_t> counts, std::size_t values) {
    counts.resize(16);
    Bytes table = {0x03};
    table.insert(table.end(), counts.begin(), counts.end());
    table.insert(table.end(), values, 0);
    return table;
}

// 255 codes of length 8 and `extra` of length 9: a complete prefix code up to 257 codes.
Bytes WideTable(std::uint8_t extra, std::size_t values) {
    std::vector<std::uint8_t> counts(16);
    counts[7] = 255;
    counts[8] = extra;
    return Table(counts, values);
}

// A DHT segment around the tables; its length field counts `length` bytes when given.
Bytes Dht(const Bytes& tables, int length = -1) {
    std::size_t declared = length >= 0 ? std::size_t(length) : tables.size() + 2;
    Bytes segment = {0xFF, 0xC4, std::uint8_t(declared >> 8), std::uint8_t(declared)};
    segment.insert(segment.end(), tables.begin(), tables.end());
    return segment;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes AfterSoi(const Bytes& segment) {
    Bytes file = Fixture();
    file.insert(file.begin() + 2, segment.begin(), segment.end());
    return file;
}

Bytes BeforeEoi(const Bytes& segment) {
    Bytes file = Fixture();
    file.insert(file.end() - 2, segment.begin(), segment.end());
    return file;
}

struct JpegCase {
    const char* label;
    Bytes file;
    const char* messagePart;  // nullptr: the file decodes
    UINT width = 2;
};

TEST(JpegDecode, MalformedTablesAreRefusedAndSoundFilesDecode) {
    Bytes withFill = Fixture();
    withFill.insert(withFill.begin() + 20, {0xFF, 0xFF});  // before DQT
    withFill.insert(withFill.begin(), {0xFF, 0xFF});       // before SOI

    Bytes cutInDht = Fixture();
    cutInDht.resize(0xB4);

    // A DQT with one byte over after its table: the decoder reads on for a second table, into
    // the EOI and past the end.
    Bytes shortDqt = {0xFF, 0xDB, 0x00, 0x44, 0x00};
    shortDqt.insert(shortDqt.end(), 64, 1);
    shortDqt.push_back(0x00);

    const JpegCase cases[] = {
        {"as written", Fixture(), nullptr},
        {"0xFF fill before SOI and a marker", withFill, nullptr},
        {"a table of exactly 256 codes", AfterSoi(Dht(WideTable(1, 256))), nullptr},
        {"a bad table after EOI is never read", Concat(Fixture(), Dht(WideTable(2, 257))), nullptr},
        {"257 codes", AfterSoi(Dht(WideTable(2, 257))), "Bogus Huffman table definition"},
        {"257 codes in the second table of a segment",
         AfterSoi(Dht(Concat(Table({1}, 1), WideTable(2, 257)))), "Bogus Huffman table definition"},
        {"257 codes after the scan", BeforeEoi(Dht(WideTable(2, 257))),
         "Bogus Huffman table definition"},
        {"more values than the segment holds", AfterSoi(Dht(Table({2, 3}, 5), 2 + 17 + 4)),
         "Bogus Huffman table definition"},
        {"counts cut by the segment's end", AfterSoi(Dht(Table({1}, 1), 2 + 10)),
         "Bogus marker length"},
        {"segment past the end of the file", cutInDht, "Premature end of JPEG file"},
        {"segment length below its own field", AfterSoi(Dht({}, 1)), "Bogus marker length"},
        {"a table read on past EOI", BeforeEoi(shortDqt), "Premature end of JPEG file"},
        {"a scan decoding with a DC table never defined", With(Fixture(), {{601, 0x21}}),
         "Huffman table 0x02 was not defined"},
        {"a scan decoding with an AC table never defined", With(Fixture(), {{603, 0x13}}),
         "Huffman table 0x03 was not defined"},
        {"progressive, as written", Progressive(), nullptr, 16},
        {"progressive, selectors the scans do not use naming undefined tables",
         With(Progressive(), {{273, 0x30}, {480, 0x33}, {482, 0x33}, {484, 0x33}}), nullptr, 16},
        {"progressive, an AC scan decoding with an AC table never defined",
         With(Progressive(), {{273, 0x03}}), "Huffman table 0x03 was not defined"},
    };
    for (const JpegCase& c : cases) {
        SCOPED_TRACE(c.label);
        platform::RgbaImage image;
        std::string error;
        bool decoded =
            platform::DecodeCommonImage(c.file.data(), c.file.size(), {}, &image, &error);
        if (!c.messagePart) {
            EXPECT_TRUE(decoded) << error;
            EXPECT_EQ(image.width, c.width);
            continue;
        }
        EXPECT_FALSE(decoded);
        EXPECT_EQ(error.rfind("damaged JPEG data (", 0), 0u) << error;
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
    }
}

// Fill is 0xFF bytes before the SOI; any other byte there makes the file no JPEG, as libjpeg
// would say were it handed the file.
TEST(JpegDecode, OnlyFillMayComeBeforeTheStartMarker) {
    const Bytes before[] = {{0x00}, {0x41, 0xFF}, {0xFF, 0x00}};
    for (const Bytes& prefix : before) {
        SCOPED_TRACE(testing::PrintToString(prefix));
        const Bytes file = Concat(prefix, Fixture());
        platform::RgbaImage image;
        std::string error;
        EXPECT_FALSE(platform::DecodeCommonImage(file.data(), file.size(), {}, &image, &error));
        EXPECT_EQ(error, "not a DDS, PNG, JPEG, BMP or TGA file");
    }
}

}  // namespace
