// The .X loader against hostile files: each is refused with one line naming the file, or loaded,
// within a time and a memory bound. Every load runs in a child process, so that a crash, a hang
// or a runaway allocation fails its case with a reason instead of taking the suite down.
// Running out of memory is out_of_memory_test.cpp, which the sanitizer build must skip.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/unknown.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/mesh/xfile.h"
#include "platform/io/game_media.h"
#include "platform/io/wide_text.h"
#include "tests/platform/d3dx9/mesh/child_load.h"
#include "tools/xfile_writer/xfile_writer.h"

#include "tests/support/sanitizers.h"

namespace {

using platform::kMeshFileLimit;
using xtest::LoadInChild;
using xtest::Outcome;

constexpr long kMiB = 1024;  // ru_maxrss counts KiB
// A refusal reads little and keeps less: what it may add to the process's peak. The sanitizer
// build keeps freed memory in quarantine and shadows all of it, so it is given room for that.
#ifdef VEERBIRD_ASAN
constexpr long kRefusalGrowth = 96 * kMiB;
constexpr double kSecondsBound = 10.0;
#else
constexpr long kRefusalGrowth = 40 * kMiB;
constexpr double kSecondsBound = 2.0;
#endif
// A file that inflates to the limit holds that much once, and nothing else of size.
constexpr long kInflatedGrowth = static_cast<long>(kMeshFileLimit >> 10) + kRefusalGrowth;

std::string Repeat(const std::string& text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

const std::string kHeader = "xof 0303txt 0032\n";
const std::string kTriangle = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";

// A mesh whose faces are read from `faces` after three vertices.
std::string MeshWithFaces(std::size_t count, const std::string& faces) {
    return kHeader + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n" + std::to_string(count) + ";\n" + faces;
}

// Raw MSZIP blocks after a declared size, for the cases that lie about them.
std::string Compressed(std::uint32_t declared, const std::string& blocks) {
    std::string out = "xof 0303tzip0032";
    for (int i = 0; i < 4; ++i) out += static_cast<char>((declared >> (8 * i)) & 0xFF);
    return out + blocks;
}

std::string Block(std::uint16_t expected, const std::string& deflated) {
    const auto packed = static_cast<std::uint16_t>(deflated.size() + 2);
    std::string out;
    out += static_cast<char>(expected & 0xFF);
    out += static_cast<char>(expected >> 8);
    out += static_cast<char>(packed & 0xFF);
    out += static_cast<char>(packed >> 8);
    return out + "CK" + deflated;
}

// The raw deflate stream of text, as one MSZIP block holds it.
std::string Deflated(const std::string& text) {
    const std::string compressed = xwrite::Compress(kHeader.substr(0, 16) + text, 65535);
    return compressed.substr(16 + 4 + 6);
}

class HostileXFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        live_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
    }
    void TearDown() override {
        for (const std::string& path : made_) std::remove(path.c_str());
        for (const std::string& folder : folders_) ::rmdir(folder.c_str());
        device_->Release();
        EXPECT_EQ(platform::LiveObjectCount(), live_);
    }

    std::string PathFor(const std::string& label) {
        std::string name;
        for (char c : label) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        const std::string path = testing::TempDir() + "veerbird_hostile_" + name + ".x";
        std::remove(path.c_str());
        made_.push_back(path);
        return path;
    }

    std::string Write(const std::string& label, const std::string& bytes) {
        const std::string path = PathFor(label);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // bytes as a file called `name` in a folder of the case's own.
    std::string WriteNamed(const std::string& label, const std::string& name,
                           const std::string& bytes) {
        const std::string folder = PathFor(label);
        ::mkdir(folder.c_str(), 0700);
        folders_.push_back(folder);
        const std::string path = folder + "/" + name;
        made_.push_back(path);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The case's file is refused with exactly `message` after its path (or its start, when it
    // ends in '*'), in bounded time and memory, handing nothing back.
    void ExpectRefused(const std::string& label, const std::string& path, HRESULT expected,
                       const std::string& message, long growthBound = kRefusalGrowth) {
        SCOPED_TRACE(label);
        const Outcome got = LoadInChild(device_, path);
        ASSERT_EQ(got.failure, "") << got.messages;
        EXPECT_EQ(got.hr, expected) << got.messages;
        EXPECT_TRUE(got.outputsNull);
        EXPECT_TRUE(got.nothingLeft);
        const std::string shown = platform::io::ExcerptPath(path);
        if (message.back() == '*') {
            EXPECT_EQ(got.messages.rfind(shown + message.substr(0, message.size() - 1), 0), 0u)
                << got.messages;
        } else {
            EXPECT_EQ(got.messages, shown + message + "\n");
        }
        EXPECT_EQ(std::count(got.messages.begin(), got.messages.end(), '\n'), 1) << got.messages;
        EXPECT_LT(got.seconds, kSecondsBound);
        EXPECT_LT(got.growthKiB, growthBound) << "KiB of peak memory beyond the test's own";
        std::printf("  %-44s %6.3f s %7ld KiB\n", label.c_str(), got.seconds, got.growthKiB);
    }

    // The case's file loads in a child, which reports back.
    Outcome ExpectLoaded(const std::string& label, const std::string& path) {
        SCOPED_TRACE(label);
        const Outcome got = LoadInChild(device_, path);
        EXPECT_EQ(got.failure, "") << got.messages;
        EXPECT_EQ(got.hr, D3D_OK) << got.messages;
        std::printf("  %-44s %6.3f s %7ld KiB\n", label.c_str(), got.seconds, got.growthKiB);
        return got;
    }

    long live_ = 0;
    platform::RecordingDevice* device_ = nullptr;
    std::vector<std::string> made_;
    std::vector<std::string> folders_;
};

TEST_F(HostileXFileTest, DeepNestingIsRefusedWhereverItIs) {
    const std::size_t deep = 100000;
    xwrite::XWriter binary;
    for (std::size_t i = 0; i < deep; ++i) binary.Name("Frame").Open();
    const std::string frames = Repeat("Frame {\n", deep) + Repeat("}\n", deep);
    struct Case {
        const char* label;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"text frames", kHeader + frames, ":258: objects nested deeper than 256"},
        // Each level is a name of 11 bytes and a brace of 2, after the 16 of the header.
        {"binary frames", binary.Binary(), ": objects nested deeper than 256 (byte 3355)"},
        {"compressed text frames", xwrite::Compress(kHeader + frames),
         ":258: objects nested deeper than 256"},
        {"compressed binary frames", xwrite::Compress(binary.Binary()),
         ": objects nested deeper than 256 in the inflated data (byte 3339)"},
        {"a skipped object", kHeader + "Header {\n" + Repeat("{\n", deep),
         ":258: objects nested deeper than 256"},
        {"a template", kHeader + "template T {\n" + Repeat("{\n", deep),
         ":258: objects nested deeper than 256"},
        {"a mesh",
         kHeader + "Mesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n" + Repeat("Junk {\n", deep),
         ":259: objects nested deeper than 256"},
        {"a material",
         kHeader + "Material {\n 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n" + Repeat("Junk {\n", deep),
         ":259: objects nested deeper than 256"},
    };
    for (const Case& c : cases) {
        ExpectRefused(c.label, Write(c.label, c.bytes), D3DXERR_INVALIDDATA, c.message);
    }
}

TEST_F(HostileXFileTest, NestingUpToTheLimitLoadsWithEveryFramesTransform) {
    // 255 frames, each moving by 1 in x, and the mesh's own brace: 256 open at once.
    const std::string frame =
        "Frame {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }\n";
    const std::string file = kHeader + Repeat(frame, 255) + kTriangle + Repeat("}\n", 255);
    const Outcome got = LoadInChild(device_, Write("deepest", file));
    ASSERT_EQ(got.failure, "") << got.messages;
    ASSERT_EQ(got.hr, D3D_OK) << got.messages;
    EXPECT_EQ(got.firstVertex, (std::vector<float>{255, 0, 0}));
    EXPECT_LT(got.seconds, kSecondsBound);

    const std::string deeper = kHeader + Repeat(frame, 256) + kTriangle + Repeat("}\n", 256);
    ExpectRefused("one deeper", Write("one deeper", deeper), D3DXERR_INVALIDDATA,
                  ":513: objects nested deeper than 256");
}

TEST_F(HostileXFileTest, CompressedFilesAreCheckedBeforeTheyAreInflated) {
    const std::string spaces = Deflated(std::string(65535, ' '));
    const std::string cube = xwrite::Compress(kHeader + kTriangle);
    std::string cubeBlocks = cube.substr(20);
    std::string bomb;
    for (int i = 0; i < 4096; ++i) bomb += Block(65535, spaces);
    struct Case {
        const char* label;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"declares 4 GiB", Compressed(0xFFFFFFFFu, bomb),
         ": compressed file declares 4.0 GiB, more than the 32 MiB a mesh may be (byte 16)"},
        {"declares more than its blocks can hold", Compressed(16 << 20, cubeBlocks),
         ": compressed file declares 16777216 bytes, more than its *"},
        {"blocks inflate past the declared size", Compressed(16 + 65535 * 3, bomb),
         ": compressed file declares 196621 bytes, block 3 goes past them (byte 275)"},
        {"a block declares more than its bytes can hold",
         Compressed(16 + 2000, Block(65535, std::string("\x03\x00", 2))),
         ": block 0: 65535 bytes cannot come from 4 (byte 20)"},
        {"a block declares more bytes than are left",
         Compressed(16 + 100, Block(100, spaces).substr(0, 30)),
         ": block 0: 81 compressed bytes, 26 left (byte 20)"},
        {"a block inflates to less than it declares",
         Compressed(16 + 65535 + 1000, Block(65535, spaces) + Block(1000, Deflated("  "))),
         ": block 1: inflated 2 bytes, expected 1000 (byte 105)"},
        {"a truncated block header", Compressed(16 + 65535, Block(65535, spaces) + "\x10\x00"),
         ": block 1: truncated header (byte 105)"},
        {"no size", "xof 0303bzip0032\x10", ": compressed file without its size (byte 16)"},
    };
    for (const Case& c : cases) {
        ExpectRefused(c.label, Write(c.label, c.bytes), D3DXERR_INVALIDDATA, c.message);
    }
    // Within the limit, a file of nothing inflates once and is refused for what it holds.
    std::string full;
    const std::uint32_t blocks = static_cast<std::uint32_t>(kMeshFileLimit / 65535);
    for (std::uint32_t i = 0; i < blocks; ++i) full += Block(65535, spaces);
    ExpectRefused("inflates to the limit", Write("full", Compressed(16 + blocks * 65535, full)),
                  D3DXERR_INVALIDDATA, ": no mesh in the file", kInflatedGrowth);
}

TEST_F(HostileXFileTest, CountsAndObjectsCostNoMoreThanTheFileHolds) {
    const std::string vertices = "Mesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1; 3;0,1,2;;\n";
    xwrite::XWriter binaryVertices;
    binaryVertices.Name("Mesh").Open().Ints({4000000000u}).Floats({0, 0, 0});
    struct Case {
        const char* label;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"corner count", MeshWithFaces(1, "4000000000; 0,1,2;; }"),
         ":4: 4000000000 corners declared*"},
        {"normal count", kHeader + vertices + "MeshNormals { 4000000000; 0;0;1;; } }",
         ":5: 4000000000 normals declared*"},
        {"vertex colour count", kHeader + vertices + "MeshVertexColors { 4000000000; 0; } }",
         ":5: 4000000000 vertex colours declared*"},
        {"material count", kHeader + vertices + "MeshMaterialList { 4000000000; 1; 0;; } }",
         ":5: MeshMaterialList declares 4000000000 materials and holds 0"},
        {"binary vertex count", binaryVertices.Binary(),
         ": 4000000000 vertices declared, the rest of the file holds at most 1 (byte 44)"},
        {"meshes", kHeader + Repeat("Mesh{0;0;}", 70000), ":2: more than 65536 meshes"},
        {"material references",
         kHeader + "Material A { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n" + vertices +
             "MeshMaterialList { 70000; 1; 0;; " + Repeat("{A}", 70000) + " } }",
         ":6: more than 65536 materials"},
        {"a second material list",
         kHeader + vertices + Repeat("MeshMaterialList { 0; 0; }\n", 100000) + "}",
         ":6: a second MeshMaterialList in one mesh"},
        {"a second colour list",
         kHeader + vertices + Repeat("MeshVertexColors { 0; }\n", 100000) + "}",
         ":6: a second MeshVertexColors in one mesh"},
        {"a polygon of more triangles than a mesh may have",
         MeshWithFaces(1, "5000000; " + Repeat("0,", 5000000) + ";; }"),
         ":4: more than 4194304 triangles"},
    };
    for (const Case& c : cases) {
        ExpectRefused(c.label, Write(c.label, c.bytes), D3DXERR_INVALIDDATA, c.message);
    }
}

TEST_F(HostileXFileTest, TruncatedFilesAreRefusedAtEveryCut) {
    xwrite::XWriter cube;
    cube.Name("Frame").Open();
    cube.Name("FrameTransformMatrix").Open();
    cube.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).Close();
    cube.Name("Mesh").Open().Ints({4}).Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    cube.Ints({1, 4, 0, 1, 2, 3});
    cube.Name("MeshMaterialList").Open().Ints({1, 1, 0});
    cube.Name("Material").Open().Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    cube.Name("TextureFilename").Open().String("sky.dds").Close().Close().Close();
    cube.Close().Close();
    const std::string forms[][2] = {{"text", cube.Text()},
                                    {"binary", cube.Binary()},
                                    {"compressed", xwrite::Compress(cube.Binary(), 64)}};
    for (const auto& [form, whole] : forms) {
        // Text may lose its last line break and still be whole.
        const std::size_t last = form == "text" ? whole.rfind('}') : whole.size() - 1;
        for (std::size_t cut : {std::size_t{10}, std::size_t{16}, std::size_t{19}, whole.size() / 4,
                                whole.size() / 2, whole.size() * 3 / 4, last}) {
            const std::string label = form + " cut at " + std::to_string(cut);
            ExpectRefused(label, Write(label, whole.substr(0, cut)), D3DXERR_INVALIDDATA, "*");
        }
    }
}

TEST_F(HostileXFileTest, ThingsThatAreNotMeshFilesAreRefusedUnread) {
    const std::string directory = PathFor("directory");
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    const std::string pipe = PathFor("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string zero = PathFor("zero");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string sparse = PathFor("sparse");
    std::ofstream(sparse, std::ios::binary) << kHeader;
    ASSERT_EQ(::truncate(sparse.c_str(), 3LL << 30), 0);
    const std::string justOver = PathFor("just over");
    std::ofstream(justOver, std::ios::binary) << kHeader;
    ASSERT_EQ(::truncate(justOver.c_str(), static_cast<off_t>(kMeshFileLimit + 1)), 0);

    ExpectRefused("directory", directory, E_FAIL, ": is a directory, not a file");
    ExpectRefused("named pipe", pipe, E_FAIL, ": is a named pipe, not a file");
    ExpectRefused("link to /dev/zero", zero, E_FAIL, ": is a character device, not a file");
    ExpectRefused("3 GiB sparse file", sparse, E_FAIL,
                  ": is 3 GiB, larger than the 32 MiB a file of this kind may be");
    ExpectRefused("one byte over the limit", justOver, E_FAIL, ": is 32.0 MiB, larger than*");
    ::rmdir(directory.c_str());
}

TEST_F(HostileXFileTest, SharedEdgesAndPositionsLoadInBoundedTime) {
    // Enough that a scan per face or per corner, as these were matched before, outlasts the alarm.
    const std::size_t faces = 100000;
    struct Case {
        const char* label;
        std::string bytes;
    };
    std::string normals = "MeshNormals { " + std::to_string(faces) + "; ";
    for (std::size_t i = 0; i < faces; ++i) normals += "0;0;1;,";
    normals += "; " + std::to_string(faces) + "; ";
    for (std::size_t i = 0; i < faces; ++i) {
        const std::string n = std::to_string(i);
        normals += "3;" + n + "," + n + "," + n + ";,";
    }
    normals += "; }\n";
    const Case cases[] = {
        // Every face on the same three edges, none of them matched: each scanned all others.
        {"one edge in every face", MeshWithFaces(faces, Repeat("3;0,1,2;,", faces) + "; }")},
        // One normal a face: every position gets as many vertices as faces.
        {"one position with many normals",
         MeshWithFaces(faces, Repeat("3;0,1,2;,", faces) + ";\n" + normals + "}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome got = LoadInChild(device_, Write(c.label, c.bytes));
        ASSERT_EQ(got.failure, "") << got.messages;
        EXPECT_EQ(got.hr, D3D_OK) << got.messages;
        EXPECT_EQ(got.faces, faces);
        EXPECT_LT(got.seconds, kSecondsBound);
        std::printf("  %-44s %6.3f s %7ld KiB\n", c.label, got.seconds, got.growthKiB);
    }
}

// Triangles, each of the three vertices, all within `reach` of the origin.
std::string Triangles(std::size_t count, float reach) {
    const std::string r = std::to_string(reach);
    return kHeader + "Mesh { 3; 0;0;0;, " + r + ";0;-" + r + ";, 0;" + r + ";" + r + ";;\n" +
           std::to_string(count) + ";\n" + Repeat("3;0,1,2;,", count) + ";\n}\n";
}

// `faces` triangles over `materials` materials, face i using material i: as many subsets as
// faces once optimised. The materials are references to one, each spelt in three bytes.
std::string Subsets(std::size_t materials, std::size_t faces) {
    std::string indices;
    for (std::size_t i = 0; i < faces; ++i) indices += std::to_string(i) + ",";
    return kHeader + "Material A { 1;1;1;1;; 5; 1;1;1;; 0;0;0;; }\n" +
           "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n" + std::to_string(faces) + ";\n" +
           Repeat("3;0,1,2;,", faces) + ";\nMeshMaterialList { " + std::to_string(materials) +
           "; " + std::to_string(faces) + "; " + indices + ";\n" + Repeat("{A}", materials) +
           " } }\n";
}

TEST_F(HostileXFileTest, TheGamesMeshesAreHeldToWhatAFrameCanDraw) {
    const platform::io::MeshLimits& ammo = platform::io::FindGameMedia("Ammo.X")->mesh;
    const platform::io::MeshLimits& bird = platform::io::FindGameMedia("Bird.X")->mesh;
    const std::string moreAmmoTriangles = ":4: more than " + std::to_string(ammo.triangles) +
                                          " triangles, the most the ammo may have";
    const std::string moreBirdMaterials =
        ": more than " + std::to_string(bird.materials) + " materials, the most the bird may have";
    // A fan of four million triangles around one corner, 18 KB once compressed.
    const std::size_t fanCorners = (std::size_t{1} << 22) + 2;
    const std::string fan = xwrite::Compress(MeshWithFaces(
        1, std::to_string(fanCorners) + ";" + Repeat("0,1,2,", fanCorners / 3) + ";; }\n"));
    xwrite::XWriter notANumber;
    notANumber.Name("Mesh").Open().Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, NAN, 0});
    notANumber.Ints({1, 3, 0, 1, 2}).Close();
    const std::string moved = kHeader +
                              "Frame { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, "
                              "0,0,-3,1;; }\n" +
                              kTriangle + "}\n";
    struct Case {
        const char* label;
        const char* name;
        std::string bytes;
        std::string message;  // after the path; "" when the file loads
    };
    const Case cases[] = {
        {"ammo fan", "Ammo.X", fan, moreAmmoTriangles},
        {"ammo one triangle over", "Ammo.X", Triangles(ammo.triangles + 1, 1), moreAmmoTriangles},
        {"ammo at its limits", "Ammo.X", Triangles(ammo.triangles, ammo.reach), ""},
        {"ammo reaching too far", "Ammo.X", Triangles(1, 2.5f),
         ": a vertex 2.5 units from the origin, more than the 2 the ammo may reach"},
        {"ammo moved too far by its frame", "Ammo.X", moved,
         ": a vertex 3 units from the origin, more than the 2 the ammo may reach"},
        {"ammo vertex not a number", "Ammo.X", notANumber.Binary(),
         ": a vertex inf units from the origin, more than the 2 the ammo may reach"},
        // Refused at its triangles, before its materials are read.
        {"bird of 65535 subsets", "Bird.X", xwrite::Compress(Subsets(65535, 65535)),
         ":5: more than " + std::to_string(bird.triangles) +
             " triangles, the most the bird may have"},
        {"bird of 65535 materials on one face", "Bird.X", xwrite::Compress(Subsets(65535, 1)),
         moreBirdMaterials},
        {"bird one material over", "Bird.X", Subsets(bird.materials + 1, bird.materials + 1),
         moreBirdMaterials},
        {"bird one triangle over", "Bird.X", Triangles(bird.triangles + 1, 1),
         ":4: more than " + std::to_string(bird.triangles) +
             " triangles, the most the bird may have"},
        {"bird at its materials", "Bird.X", Subsets(bird.materials, bird.materials), ""},
        {"bird at its triangles and reach", "Bird.X", Triangles(bird.triangles, bird.reach), ""},
        // The limits belong to the game's names; any other file has only the loader's own.
        {"another name", "Ammo2.X", Triangles(ammo.triangles + 1, 5), ""},
    };
    for (const Case& c : cases) {
        const std::string path = WriteNamed(c.label, c.name, c.bytes);
        if (!c.message.empty()) {
            ExpectRefused(c.label, path, D3DXERR_INVALIDDATA, c.message);
            continue;
        }
        const Outcome got = ExpectLoaded(c.label, path);
        EXPECT_EQ(got.messages, "") << c.label;
    }
}

TEST_F(HostileXFileTest, NumbersAndLineEndsReadAsEveryOtherReaderReadsThem) {
    const std::string tail = " 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
    auto firstVertex = [&](const std::string& x) {
        return kHeader + "Mesh { 3; " + x + ";0;0;," + tail;
    };
    // A face that uses a vertex the mesh lacks, on the fifth line whatever ends the lines.
    auto badFace = [](const std::string& end) {
        return "xof 0303txt 0032" + end + "Mesh {" + end + " 3; 0;0;0;, 1;0;0;, 0;1;0;;" + end +
               " 1;" + end + " 3;0,1,99;;" + end + "}" + end;
    };
    struct Case {
        const char* label;
        std::string bytes;
        std::string message;  // after the path; "" when the file loads
        float x;              // the first vertex's x, when it loads
    };
    const Case cases[] = {
        {"1e-50 reads as zero", firstVertex("1e-50"), "", 0.0f},
        {"-1e-50 reads as minus zero", firstVertex("-1e-50"), "", -0.0f},
        {"a fraction below the smallest float", firstVertex("0." + std::string(60, '0') + "1"), "",
         0.0f},
        {"a tiny exponent on many digits", firstVertex("123456789e-99999999999"), "", 0.0f},
        {"an exponent of thirty digits", firstVertex("1e-" + std::string(30, '9')), "", 0.0f},
        {"many zeros after the point, then an exponent",
         firstVertex("0." + std::string(60, '0') + "1e10"), "", 0.0f},
        {"1e-40 keeps its value", firstVertex("1e-40"), "", 1e-40f},
        {"a long integer over a small exponent", firstVertex("1" + std::string(30, '0') + "e9"),
         ":2: bad number '1" + std::string(30, '0') + "e9' for a vertex", 0},
        {"1e39 is too large", firstVertex("1e39"), ":2: bad number '1e39' for a vertex", 0},
        {"4e38 is too large", firstVertex("4e38"), ":2: bad number '4e38' for a vertex", 0},
        {"line feeds", badFace("\n"), ":5: face 0 uses vertex 99 of 3", 0},
        {"carriage returns and line feeds", badFace("\r\n"), ":5: face 0 uses vertex 99 of 3", 0},
        {"carriage returns alone", badFace("\r"), ":5: face 0 uses vertex 99 of 3", 0},
        {"a comment ended by a carriage return", kHeader + "# made on an old Mac\r" + kTriangle, "",
         0.0f},
        {"a string across lines",
         "xof 0303txt 0032\rJunk { \"a\rb\r\"; }\rMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\r 1; "
         "3;0,1,9;;\r}",
         ":6: face 0 uses vertex 9 of 3", 0},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.label, c.bytes);
        if (!c.message.empty()) {
            ExpectRefused(c.label, path, D3DXERR_INVALIDDATA, c.message);
            continue;
        }
        const Outcome got = ExpectLoaded(c.label, path);
        if (got.hr != D3D_OK || got.firstVertex.size() != 3) continue;
        EXPECT_EQ(got.firstVertex[0], c.x) << c.label;
        EXPECT_EQ(std::signbit(got.firstVertex[0]), std::signbit(c.x)) << c.label;
        EXPECT_LT(got.seconds, kSecondsBound) << c.label;
    }
}

}  // namespace
