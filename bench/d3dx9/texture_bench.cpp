// The DDS loader on 2048x2048 files written to a temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/d3dx9.h"

namespace {

constexpr UINT kSide = 2048;

void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, DWORD value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A DDS header for kSide x kSide, with a full chain when `levels` > 1.
std::vector<std::uint8_t> Header(bool dxt1, UINT levels) {
    std::vector<std::uint8_t> bytes(128, 0);
    bytes[0] = 'D', bytes[1] = 'D', bytes[2] = 'S', bytes[3] = ' ';
    Put(bytes, 4, 124);
    Put(bytes, 8, 0x1007 | (levels > 1 ? 0x20000 : 0));
    Put(bytes, 12, kSide);
    Put(bytes, 16, kSide);
    Put(bytes, 28, levels);
    Put(bytes, 76, 32);
    if (dxt1) {
        Put(bytes, 80, 0x4);
        Put(bytes, 84, D3DFMT_DXT1);
    } else {
        Put(bytes, 80, 0x41);
        Put(bytes, 88, 32);
        Put(bytes, 92, 0xFF0000);
        Put(bytes, 96, 0xFF00);
        Put(bytes, 100, 0xFF);
        Put(bytes, 104, 0xFF000000);
    }
    return bytes;
}

// Writes a file of the given kind once and returns its wide path.
std::wstring MakeFile(bool dxt1, UINT levels) {
    std::string path = "/tmp/veerbird-bench-" + std::to_string(getpid()) +
                       (dxt1 ? "-dxt1-" : "-argb-") + std::to_string(levels) + ".dds";
    std::vector<std::uint8_t> bytes = Header(dxt1, levels);
    std::uint32_t noise = 12345;
    for (UINT level = 0, side = kSide; level < levels; ++level, side /= 2) {
        std::size_t size = dxt1 ? std::size_t{(side + 3) / 4} * ((side + 3) / 4) * 8
                                : std::size_t{side} * side * 4;
        for (std::size_t i = 0; i < size; ++i) {
            noise = noise * 1664525u + 1013904223u;
            bytes.push_back(static_cast<std::uint8_t>(noise >> 24));
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return std::wstring(path.begin(), path.end());
}

void LoadDds(benchmark::State& state, bool dxt1, UINT levels) {
    std::wstring path = MakeFile(dxt1, levels);
    platform::RecordingDevice* device = platform::CreateRecordingDevice();
    for (auto _ : state) {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(D3DXCreateTextureFromFileW(device, path.c_str(), &texture))) {
            state.SkipWithError("load failed");
            break;
        }
        texture->Release();
    }
    device->Release();
    std::remove(std::string(path.begin(), path.end()).c_str());
}

void BM_LoadDdsArgbTopLevelOnly(benchmark::State& state) {
    LoadDds(state, false, 1);
}
void BM_LoadDdsArgbFullChain(benchmark::State& state) {
    LoadDds(state, false, 12);
}
void BM_LoadDdsDxt1TopLevelOnly(benchmark::State& state) {
    LoadDds(state, true, 1);
}
void BM_LoadDdsDxt1FullChain(benchmark::State& state) {
    LoadDds(state, true, 12);
}

BENCHMARK(BM_LoadDdsArgbTopLevelOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDdsArgbFullChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDdsDxt1TopLevelOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDdsDxt1FullChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
