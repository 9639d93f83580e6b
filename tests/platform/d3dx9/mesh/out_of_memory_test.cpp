// The .X loader with too little memory: a refusal with a line, never an abort. Apart from the
// other tests because the address sanitizer reserves more address space than any limit leaves,
// so there it is skipped, and a skip marks only this program as skipped.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/unknown.h"
#include "tests/platform/d3dx9/mesh/child_load.h"

#include "tests/support/sanitizers.h"

namespace {

TEST(MeshOutOfMemoryTest, RunningOutOfMemoryIsARefusal) {
#ifdef VEERBIRD_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
    // One polygon of 4 million triangles: valid, and a few hundred MB to load.
    const std::string path = testing::TempDir() + "veerbird_out_of_memory.x";
    {
        std::ofstream file(path, std::ios::binary);
        file << "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n1;\n4000000;";
        for (int i = 0; i < 4000000; ++i) file << "0,";
        file << ";; }\n";
    }
    const long live = platform::LiveObjectCount();
    platform::RecordingDevice* device = platform::CreateRecordingDevice();
    // The child may take 64 MiB more address space than it has at the fork.
    const xtest::Outcome got = xtest::LoadInChild(device, path, [] {
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        statm >> pages;
        const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (64 << 20);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    device->Release();
    std::remove(path.c_str());
    ASSERT_EQ(got.failure, "") << got.messages;
    EXPECT_EQ(got.hr, E_OUTOFMEMORY);
    EXPECT_TRUE(got.outputsNull);
    EXPECT_TRUE(got.nothingLeft);
    EXPECT_EQ(got.messages, path + ": out of memory\n");
    EXPECT_EQ(platform::LiveObjectCount(), live);
#endif
}

}  // namespace
