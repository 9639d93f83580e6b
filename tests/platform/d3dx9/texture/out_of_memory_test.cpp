// Running out of memory while loading a texture is a refusal of that file with a line, not an
// abort. Its own program, since it skips under AddressSanitizer and a skip marks the whole
// program skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/io/wide_text.h"
#include "tests/platform/d3dx9/texture/child_load.h"
#include "tests/platform/d3dx9/texture/image_builders.h"

#include "tests/support/sanitizers.h"

namespace {

TEST(TextureOutOfMemory, IsARefusalWithALineNotAnAbort) {
#ifdef VEERBIRD_ASAN
    GTEST_SKIP() << "under AddressSanitizer an allocation that fails ends the process instead of "
                    "throwing std::bad_alloc";
#else
    char path[] = "/tmp/veerbird-large-XXXXXX.png";
    int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    // 4096x4096 needs 64 MiB decoded and 85 MiB of texture; 96 MiB of room cannot hold both.
    testing_support::Bytes png = testing_support::MakePlainPng(4096);
    ASSERT_EQ(write(fd, png.data(), png.size()), static_cast<ssize_t>(png.size()));
    close(fd);
    testing_support::Outcome outcome = testing_support::LoadInChild(path, long{96} << 20);
    std::remove(path);
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << ": " << outcome.message;
    EXPECT_EQ(outcome.hr, E_OUTOFMEMORY) << outcome.message;
    EXPECT_FALSE(outcome.textureLeft);
    EXPECT_NE(
        outcome.message.find(platform::io::ExcerptPath(path) + ": not enough memory to load it"),
        std::string::npos)
        << outcome.message;
    EXPECT_EQ(outcome.message.find('\n'), outcome.message.size() - 1) << outcome.message;
#endif
}

}  // namespace
