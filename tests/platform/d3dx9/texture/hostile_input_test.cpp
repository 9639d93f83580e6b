// Hostile texture files: size bombs, absurd headers, cut files and paths that are not files. Each
// is loaded in a child process, so that a crash, a hang or a runaway allocation shows as such, and
// must be refused with one line naming the file, within a bounded time and peak memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/texture/image_decode.h"
#include "platform/io/input_file.h"
#include "platform/io/wide_text.h"
#include "tests/platform/d3dx9/texture/child_load.h"
#include "tests/platform/d3dx9/texture/dds_builder.h"
#include "tests/platform/d3dx9/texture/image_builders.h"

namespace {

using testing_support::Bytes;
using testing_support::LoadInChild;
using testing_support::Outcome;

// Work allowed for one refusal: the issue asks for well under a second; a refusal takes
// milliseconds even under the sanitizers, so this only trips on real work.
constexpr double kMostCpuSeconds = 0.5;
// Peak memory a refusal may add to the process: far below any image it was talked into.
constexpr long kMostGrowthKiB = 200 * 1024;

std::string Fixture(const char* folder, const char* name) {
    return std::string(VEERBIRD_SOURCE_DIR) + "/tests/platform/d3dx9/texture/" + folder + "/" +
           name;
}

Bytes ReadFixture(const char* folder, const char* name) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(platform::io::ReadInputFile(Fixture(folder, name), platform::kTextureFileLimit,
                                            bytes, error))
        << error;
    return bytes;
}

void PutLittle(Bytes& bytes, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The JPEG fixture with its frame header claiming width x height.
Bytes JpegDeclaring(std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = ReadFixture("fixtures", "2x2.jpg");
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xC0) continue;
        jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
        jpeg[i + 6] = static_cast<std::uint8_t>(height);
        jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
        jpeg[i + 8] = static_cast<std::uint8_t>(width);
        break;
    }
    return jpeg;
}

// The progressive fixture with its first scan (DC, which any coefficients can take again) sent
// `copies` more times: each costs libjpeg a pass over the image.
Bytes ProgressiveWithRepeatedScan(int copies) {
    Bytes jpeg = ReadFixture("fixtures", "16x16-progressive.jpg");
    std::size_t sos = 0;
    while (sos + 1 < jpeg.size() && !(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) ++sos;
    std::size_t end = sos + 2 + (std::size_t{jpeg[sos + 2]} << 8 | jpeg[sos + 3]);
    while (end + 1 < jpeg.size() &&
           !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] & 0xF8) != 0xD0))
        ++end;
    Bytes scan(jpeg.begin() + static_cast<long>(sos), jpeg.begin() + static_cast<long>(end));
    for (int i = 0; i < copies; ++i)
        jpeg.insert(jpeg.begin() + static_cast<long>(end), scan.begin(), scan.end());
    return jpeg;
}

Bytes BmpDeclaring(std::int32_t width, std::int32_t height) {
    Bytes bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutLittle(bmp, 2, 54, 4);
    PutLittle(bmp, 10, 54, 4);
    PutLittle(bmp, 14, 40, 4);
    PutLittle(bmp, 18, static_cast<std::uint32_t>(width), 4);
    PutLittle(bmp, 22, static_cast<std::uint32_t>(height), 4);
    PutLittle(bmp, 26, 1, 2);
    PutLittle(bmp, 28, 24, 2);
    return bmp;
}

// A run-length TGA header for width x height 32-bit pixels, then one run of 128.
Bytes RleTgaDeclaring(std::uint16_t width, std::uint16_t height) {
    Bytes tga(18, 0);
    tga[2] = 10;
    PutLittle(tga, 12, width, 2);
    PutLittle(tga, 14, height, 2);
    tga[16] = 32;
    tga[17] = 8;
    tga.insert(tga.end(), {0xFF, 1, 2, 3, 4});
    return tga;
}

const testing_support::DdsPixelFormat kArgb = {
    testing_support::kPfRgb | testing_support::kPfAlphaPixels,
    0,
    32,
    {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};

class HostileTextureInput : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/veerbird-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (unlink(it->c_str()) != 0) rmdir(it->c_str());
        rmdir(dir_.c_str());
    }

    std::string Path(const std::string& name) {
        made_.push_back(dir_ + "/" + name);
        return made_.back();
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = Path(name);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (!file) return path;
        if (!bytes.empty()) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        }
        std::fclose(file);
        return path;
    }

    std::string dir_;
    std::vector<std::string> made_;
};

TEST_F(HostileTextureInput, EachIsRefusedWithALineInBoundedTimeAndMemory) {
    using testing_support::MakeDds;
    using testing_support::PutDword;
    Bytes hugeMips = MakeDds(2, 2, 1, kArgb, Bytes(16));
    PutDword(hugeMips, testing_support::kOffsetFlags, 0x21007);
    PutDword(hugeMips, testing_support::kOffsetMipCount, 0xFFFFFFFF);
    Bytes pngRows = testing_support::Noise(64 * (64 * 4 + 1), 9);
    for (std::size_t row = 0; row < 64; ++row) pngRows[row * (64 * 4 + 1)] = 0;  // filter 0
    Bytes png = testing_support::MakeRawPng(64, 64, pngRows);
    Bytes progressive =
        testing_support::MakeJpeg(64, 64, 3, testing_support::Noise(64 * 64 * 3), true);

    std::string directory = Path("folder.dds");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    std::string fifo = Path("pipe.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string zeros = Path("zeros.dds");
    ASSERT_EQ(symlink("/dev/zero", zeros.c_str()), 0);
    std::string sparse = Path("sparse.dds");
    {
        int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);  // 3 GiB that take no disk
        close(fd);
    }

    struct Case {
        const char* label;
        std::string path;
        const char* messagePart;
    };
    const Case cases[] = {
        // stb_image reserved the IDAT's declared length before reading it.
        {"PNG of 98 bytes with an IDAT declaring 2 GiB",
         Fixture("regress", "idat-declaring-2gib-in-98.png"), "damaged PNG data"},
        // A deflate stream of 1-bit codes for 258-byte copies, for a 900x890 1-bit image.
        {"PNG of 98 bytes whose IDAT inflates 1032 times",
         Fixture("regress", "deflate-copies-900x890-in-98.png"), "damaged PNG data"},
        {"PNG declaring 8192x8192 in a hundred bytes",
         Write("huge.png", testing_support::MakeRawPng(8192, 8192, Bytes(64))),
         "PNG data too short for its 8192x8192 image"},
        // Enough bytes for 4096x4096 at one bit a pixel, not at the 32 bits it declares.
        {"PNG declaring 4096x4096 RGBA in 2 KiB",
         Write("deep.png", testing_support::MakeRawPng(4096, 4096, testing_support::Noise(2048))),
         "PNG data too short for its 4096x4096 image"},
        {"PNG declaring 16384x16384",
         Write("huger.png", testing_support::MakeRawPng(16384, 16384, Bytes(64))),
         "PNG image size 16384x16384 out of range (1 to 8192 per side)"},
        {"PNG cut in its IDAT",
         Write("cut.png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2))),
         "damaged PNG data (file truncated)"},
        {"JPEG declaring 8192x8192 in a few hundred bytes",
         Write("huge.jpg", JpegDeclaring(8192, 8192)),
         "JPEG data too short for its 8192x8192 image"},
        {"JPEG declaring 65000x65000", Write("huger.jpg", JpegDeclaring(65000, 65000)),
         "JPEG image size 65000x65000 out of range"},
        {"progressive JPEG of 150 scans", Write("scans.jpg", ProgressiveWithRepeatedScan(150)),
         "JPEG has more than 100 scans"},
        {"progressive JPEG cut in its scans",
         Write("cut.jpg",
               Bytes(progressive.begin(),
                     progressive.begin() + static_cast<long>(progressive.size() * 2 / 3))),
         "damaged JPEG data (Premature end of JPEG file)"},
        {"DDS declaring 4294967295x4294967295",
         Write("huge.dds", MakeDds(0xFFFFFFFF, 0xFFFFFFFF, 1, kArgb, Bytes(64))), "out of range"},
        {"DDS declaring 8192x8192 in 192 bytes",
         Write("short.dds", MakeDds(8192, 8192, 1, kArgb, Bytes(64))), "too short"},
        {"DDS declaring 4294967295 mip levels", Write("mips.dds", hugeMips),
         "mip level 1 truncated"},
        {"DDS with its header cut",
         Write("header.dds", Bytes(hugeMips.begin(), hugeMips.begin() + 90)),
         "DDS header truncated"},
        {"BMP declaring 8192x8192 in 54 bytes", Write("huge.bmp", BmpDeclaring(8192, -8192)),
         "BMP data too short for its 8192x8192 image"},
        {"run-length TGA declaring 8192x8192 in 23 bytes",
         Write("huge.tga", RleTgaDeclaring(8192, 8192)),
         "TGA data too short for its 8192x8192 image"},
        {"an empty file", Write("empty.dds", {}), "not a DDS, PNG, JPEG, BMP or TGA file"},
        {"a directory", directory, "is a directory"},
        {"a named pipe with no writer", fifo, "is a named pipe"},
        {"a link to /dev/zero", zeros, "is a character device"},
        {"a sparse file of 3 GiB", sparse, "is 3 GiB, larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome outcome = LoadInChild(c.path);
        ASSERT_TRUE(outcome.exited)
            << "child ended by signal " << outcome.signal << "; stderr: " << outcome.message;
        EXPECT_EQ(outcome.hr, D3DXERR_INVALIDDATA);
        EXPECT_FALSE(outcome.textureLeft);
        EXPECT_NE(outcome.message.find(platform::io::ExcerptPath(c.path)), std::string::npos)
            << outcome.message;
        EXPECT_NE(outcome.message.find(c.messagePart), std::string::npos) << outcome.message;
        EXPECT_EQ(outcome.message.find('\n'), outcome.message.size() - 1) << outcome.message;
        EXPECT_LT(outcome.cpuSeconds, kMostCpuSeconds);
        EXPECT_LT(outcome.growthKiB, kMostGrowthKiB);
        std::printf("  %-50s %6.3f s CPU, %6ld KiB peak growth\n", c.label, outcome.cpuSeconds,
                    outcome.growthKiB);
    }
}

TEST_F(HostileTextureInput, TheMeasureSeesASoundLargeLoad) {
    // Without this the bounds above could pass on a measure that reads zero.
    Outcome outcome = LoadInChild(Write("large.png", testing_support::MakePlainPng(2048)));
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << ": " << outcome.message;
    EXPECT_EQ(outcome.hr, D3D_OK) << outcome.message;
    EXPECT_GT(outcome.growthKiB, 32 * 1024);
}

}  // namespace
