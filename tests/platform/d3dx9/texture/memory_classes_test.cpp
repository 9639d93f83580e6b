// What a texture costs to load: the game's Skies.dds is refused beyond 4096 pixels a side before
// anything is decoded, and every image path within the limits loads in the memory of its
// texture and one image of the file's size (plus libjpeg's coefficients for a progressive
// file): each case is made here, loaded in a child whose address space is capped at that, and
// must end with its result and message. The same holds for veerbird-texinfo, whose verdict is
// the game's and which takes larger files only with --beyond-limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "tests/platform/d3dx9/texture/child_load.h"
#include "tests/platform/d3dx9/texture/dds_builder.h"
#include "tests/platform/d3dx9/texture/image_builders.h"
#include "tests/support/child_run.h"
#include "tests/support/sanitizers.h"

namespace {

using testing_support::Bytes;

constexpr long kMiB = 1 << 20;
// An A8R8G8B8 texture of 4096 a side with its chain, one RGBA image of that size, and room for
// what is not pixels (row buffers, tables, the device).
constexpr long kTexture4096 = 4096L * 4096 * 4 * 4 / 3;
constexpr long kImage4096 = 4096L * 4096 * 4;
constexpr long kTexture8192 = 4 * kTexture4096;
constexpr long kImage8192 = 4 * kImage4096;
constexpr long kSlack = 16 * kMiB;
// What veerbird-texinfo maps before it loads anything (its code and libraries), generously.
constexpr long kProgram = 32 * kMiB;
// A refusal reads a header: next to nothing.
constexpr long kRefusal = 32 * kMiB;

constexpr const char* kGameLimit =
    "out of range (1 to 4096 per side, the game's limit for Skies.dds)";

void PutLittle(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Write(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// A DDS header and levels of `dataBytes` zeros, which take no disk: a sparse file.
void WriteSparseDds(const std::string& path, UINT side, UINT levels,
                    const testing_support::DdsPixelFormat& pf, std::uint64_t dataBytes) {
    Write(path, testing_support::MakeDds(side, side, levels, pf, {}));
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(128 + dataBytes)), 0);
}

// A 24-bit BMP of side x side black pixels, stored sparse.
void WriteSparseBmp(const std::string& path, std::uint32_t side) {
    Bytes header(54, 0);
    header[0] = 'B';
    header[1] = 'M';
    const std::uint64_t rowBytes = (std::uint64_t{side} * 3 + 3) / 4 * 4;
    PutLittle(header, 2, static_cast<std::uint32_t>(54 + rowBytes * side));
    PutLittle(header, 10, 54);
    PutLittle(header, 14, 40);
    PutLittle(header, 18, side);
    PutLittle(header, 22, side);
    header[26] = 1;   // planes
    header[28] = 24;  // bits a pixel
    Write(path, header);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(54 + rowBytes * side)), 0);
}

const testing_support::DdsPixelFormat kArgb = {
    testing_support::kPfRgb | testing_support::kPfAlphaPixels,
    0,
    32,
    {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};

std::uint64_t ChainBytes(std::uint64_t side, std::uint64_t bytesPerPixel) {
    std::uint64_t total = 0;
    for (;; side /= 2) {
        total += side * side * bytesPerPixel;
        if (side == 1) return total;
    }
}

// A CMYK progressive JPEG of smooth gradients: libjpeg keeps all its coefficients until the
// last scan.
Bytes CmykProgressiveJpeg(unsigned side) {
    std::vector<std::uint8_t> samples(std::size_t{side} * side * 4);
    for (std::size_t y = 0; y < side; ++y)
        for (std::size_t x = 0; x < side; ++x) {
            std::uint8_t* p = &samples[(y * side + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / side);
            p[1] = static_cast<std::uint8_t>(y * 255 / side);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = 200;
        }
    return testing_support::MakeJpeg(side, side, 4, samples, true, 75);
}

// The small CMYK progressive JPEG with its frame header claiming side x side.
Bytes CmykJpegDeclaring(std::uint16_t side) {
    Bytes jpeg = CmykProgressiveJpeg(16);
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || (jpeg[i + 1] & 0xFC) != 0xC0) continue;  // SOF0 to SOF3
        for (std::size_t at : {i + 5, i + 7}) {
            jpeg[at] = static_cast<std::uint8_t>(side >> 8);
            jpeg[at + 1] = static_cast<std::uint8_t>(side);
        }
        break;
    }
    return jpeg;
}

// A one-level DXT1 whose blocks are all of the transparent kind (c0 <= c1, index 3): the
// texture becomes A8R8G8B8, whose made levels keep the holes.
Bytes Dxt1WithHoles(UINT side) {
    Bytes blocks(std::size_t{side / 4} * (side / 4) * 8);
    for (std::size_t i = 0; i < blocks.size(); i += 8) {
        PutLittle(blocks, i, 0xFFFF0000u);  // c0 = black, c1 = white
        PutLittle(blocks, i + 4, 0xFFFFFFFFu);
    }
    return testing_support::MakeDds(side, side, 1, testing_support::FourCC(D3DFMT_DXT1), blocks);
}

enum class Loader {
    kGame,                 // D3DXCreateTextureFromFileW(L"Skies.dds") in the file's folder
    kTexinfo,              // veerbird-texinfo FILE
    kTexinfoPng,           // veerbird-texinfo FILE --png OUT
    kTexinfoBeyondLimits,  // veerbird-texinfo FILE --beyond-limits
};

struct CostCase {
    const char* label;
    std::function<void(const std::string& path)> make;
    Loader loader;
    long budget;          // address space the load may take, in bytes
    const char* message;  // part of the refusal, or null when it loads
};

// veerbird-texinfo in a child whose address space is capped at `budget` in all: its exit
// code, its stderr, and its report.
testing_support::ChildRun RunTexinfo(const std::vector<std::string>& args, long budget) {
    return testing_support::RunInChild(
        [&](int reportFd) {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(budget);
            ::setrlimit(RLIMIT_AS, &limit);
            ::dup2(reportFd, STDOUT_FILENO);
            std::vector<char*> argv = {const_cast<char*>(VEERBIRD_TEXINFO_PATH)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(VEERBIRD_TEXINFO_PATH, argv.data());
            std::perror("execv");
            return false;
        },
        60);
}

TEST(TextureCost, EachClassEndsWithItsVerdictWithinItsMemory) {
#ifdef VEERBIRD_ASAN
    GTEST_SKIP() << "AddressSanitizer's shadow memory leaves no room under an address-space cap";
#endif
    char pattern[] = "/tmp/veerbird-cost-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const long oneImage = kTexture4096 + kImage4096 + kSlack;
    const CostCase cases[] = {
        // Over the game's limit: refused from the header, whatever the format.
        {"1-bit PNG of 8191x8191 as Skies.dds",
         [](const std::string& p) { Write(p, testing_support::MakeOneBitPng(8191)); },
         Loader::kGame, kRefusal, kGameLimit},
        {"A8R8G8B8 DDS of 8191x8191 as Skies.dds",
         [](const std::string& p) { WriteSparseDds(p, 8191, 1, kArgb, 8191ull * 8191 * 4); },
         Loader::kGame, kRefusal, kGameLimit},
        {"one-level DXT1 of 8192x8192 as Skies.dds",
         [](const std::string& p) {
             WriteSparseDds(p, 8192, 1, testing_support::FourCC(D3DFMT_DXT1), 8192ull * 8192 / 2);
         },
         Loader::kGame, kRefusal, kGameLimit},
        {"CMYK progressive JPEG of 8192x8192 as Skies.dds",
         [](const std::string& p) { Write(p, CmykJpegDeclaring(8192)); }, Loader::kGame, kRefusal,
         kGameLimit},
        // Read no further than its header.
        {"24-bit BMP of 8191x8191 (192 MiB) as Skies.dds",
         [](const std::string& p) { WriteSparseBmp(p, 8191); }, Loader::kGame, kRefusal,
         kGameLimit},
        {"veerbird-texinfo: the game's verdict on the 1-bit PNG",
         [](const std::string& p) { Write(p, testing_support::MakeOneBitPng(8191)); },
         Loader::kTexinfo, kProgram + kRefusal, kGameLimit},
        // Within it: the texture and one image of the file's size at most.
        {"1-bit PNG of 4095x4095, resampled, as Skies.dds",
         [](const std::string& p) { Write(p, testing_support::MakeOneBitPng(4095)); },
         Loader::kGame, oneImage, nullptr},
        {"A8R8G8B8 DDS of 4095x4095, resampled, as Skies.dds",
         [](const std::string& p) { WriteSparseDds(p, 4095, 1, kArgb, 4095ull * 4095 * 4); },
         Loader::kGame, oneImage, nullptr},
        {"24-bit BMP of 4095x4095, resampled, as Skies.dds",
         [](const std::string& p) { WriteSparseBmp(p, 4095); }, Loader::kGame, oneImage, nullptr},
        {"veerbird-texinfo: DXT1 of 4096x4096 with holes",
         [](const std::string& p) { Write(p, Dxt1WithHoles(4096)); }, Loader::kTexinfo,
         kProgram + oneImage, nullptr},
        // Stored levels go from the file to the texture: the file is never held whole.
        {"veerbird-texinfo: A8R8G8B8 DDS of 4096x4096 with its chain",
         [](const std::string& p) { WriteSparseDds(p, 4096, 13, kArgb, ChainBytes(4096, 4)); },
         Loader::kTexinfo, kProgram + kTexture4096 + kSlack, nullptr},
        // Decoded once for both the texture and the picture.
        {"veerbird-texinfo --png: CMYK progressive JPEG of 4096x4096",
         [](const std::string& p) { Write(p, CmykProgressiveJpeg(4096)); }, Loader::kTexinfoPng,
         kProgram + 2 * kImage4096 + kImage4096 + kSlack, nullptr},
        {"veerbird-texinfo --beyond-limits: 1-bit PNG of 8191x8191",
         [](const std::string& p) { Write(p, testing_support::MakeOneBitPng(8191)); },
         Loader::kTexinfoBeyondLimits, kProgram + kTexture8192 + kImage8192 + kSlack, nullptr},
    };
    int index = 0;
    for (const CostCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string folder = dir + "/" + std::to_string(index++);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string file = folder + "/Skies.dds";
        c.make(file);
        if (c.loader == Loader::kGame) {
            const testing_support::Outcome outcome =
                testing_support::LoadInChild("Skies.dds", c.budget, folder);
            ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << ": " << outcome.message;
            EXPECT_EQ(outcome.hr, c.message ? D3DXERR_INVALIDDATA : D3D_OK) << outcome.message;
            EXPECT_EQ(outcome.textureLeft, !c.message);
            if (c.message)
                EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
            else
                EXPECT_EQ(outcome.message, "");
            std::printf("  %-62s %6.2f s CPU, %5ld MiB peak growth\n", c.label, outcome.cpuSeconds,
                        outcome.growthKiB / 1024);
        } else {
            std::vector<std::string> args = {file};
            if (c.loader == Loader::kTexinfoPng)
                args.insert(args.end(), {"--png", folder + "/out.png"});
            if (c.loader == Loader::kTexinfoBeyondLimits) args.push_back("--beyond-limits");
            const testing_support::ChildRun run = RunTexinfo(args, c.budget);
            ASSERT_EQ(run.signal, 0) << run.failure << ": " << run.messages;
            EXPECT_EQ(run.exitCode, c.message ? 1 : 0) << run.messages;
            if (c.message) {
                EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
                EXPECT_EQ(run.report, "");
            } else {
                // Loaded beyond the game's limit, with the game's verdict all the same.
                EXPECT_EQ(run.messages, c.loader == Loader::kTexinfoBeyondLimits
                                            ? file +
                                                  ": 8191x8191, over 4096 per side, the game's "
                                                  "limit for Skies.dds; the game would refuse it "
                                                  "(loaded for --beyond-limits)\n"
                                            : "");
                EXPECT_NE(run.report.find("\"imageWidth\""), std::string::npos) << run.report;
            }
            std::printf("  %-62s %6.2f s CPU\n", c.label, run.cpuSeconds);
        }
        std::filesystem::remove_all(folder);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
