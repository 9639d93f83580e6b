#include "tests/platform/d3dx9/text/text_test_support.h"

#include <cstdio>
#include <cstring>

#include "platform/d3d9/resources.h"
#include "platform/d3dx9/text/sprite.h"
#include "platform/d3dx9/text/text_internal.h"

namespace testing_support {

std::vector<DrawnQuad> DrawnQuads(const platform::RecordingDevice& device, ID3DXSprite* sprite) {
    std::vector<DrawnQuad> quads;
    platform::VertexBuffer* buffer =
        platform::AsVertexBuffer(platform::d3dx::VertexBufferOf(sprite));
    if (!buffer) {
        ADD_FAILURE() << "the sprite has no vertex buffer";
        return quads;
    }
    const auto* vertices = reinterpret_cast<const platform::d3dx::SpriteVertex*>(buffer->Data());
    const std::size_t available = buffer->Size() / sizeof(platform::d3dx::SpriteVertex);
    std::string texture = "none";
    for (const std::string& call : device.Calls()) {
        if (call.rfind("SetTexture 0 ", 0) == 0) texture = call.substr(13);
        unsigned type = 0, minIndex = 0, count = 0, start = 0, primitives = 0;
        int base = 0;
        if (std::sscanf(call.c_str(), "DrawIndexedPrimitive %u %d %u %u %u %u", &type, &base,
                        &minIndex, &count, &start, &primitives) != 6)
            continue;
        EXPECT_EQ(type, static_cast<unsigned>(D3DPT_TRIANGLELIST)) << call;
        EXPECT_EQ(primitives * 2, count) << call;
        if (base < 0 || base + count > available) {
            ADD_FAILURE() << "draw outside the vertex buffer: " << call;
            continue;
        }
        for (unsigned q = 0; q < count / 4; ++q) {
            const platform::d3dx::SpriteVertex* v = vertices + base + q * 4;
            // Corners are TL, TR, BL, BR; the rest of each quad must agree with them.
            EXPECT_EQ(v[0].y, v[1].y);
            EXPECT_EQ(v[0].x, v[2].x);
            EXPECT_EQ(v[3].x, v[1].x);
            EXPECT_EQ(v[3].y, v[2].y);
            quads.push_back({v[0].x, v[0].y, v[3].x, v[3].y, v[0].u, v[0].v, v[3].u, v[3].v,
                             v[0].color, texture});
        }
    }
    return quads;
}

int CountCalls(const platform::RecordingDevice& device, const std::string& prefix) {
    int count = 0;
    for (const std::string& call : device.Calls()) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

}  // namespace testing_support

// fontconfig keeps a few hundred bytes from its own initialisation unreachable; that is its
// leak, not ours, and a sanitizer build must still fail on ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
