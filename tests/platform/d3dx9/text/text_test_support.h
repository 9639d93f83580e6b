// Shared by the sprite and font tests: a recording device per test with a leak check, and the
// quads a sprite sent to the device, read back from its vertex buffer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/d3dx9.h"

namespace testing_support {

struct DrawnQuad {
    float left, top, right, bottom;  // vertex positions, back-buffer pixels
    float u0, v0, u1, v1;
    D3DCOLOR color;
    std::string texture;  // as the call log names the texture bound for its draw
};

// The quads of every DrawIndexedPrimitive logged since the last ClearCalls, in draw order.
// Valid while the sprite's queue fitted in one batch of its vertex buffer.
std::vector<DrawnQuad> DrawnQuads(const platform::RecordingDevice& device, ID3DXSprite* sprite);

// Number of logged calls that start with `prefix`.
int CountCalls(const platform::RecordingDevice& device, const std::string& prefix);

class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        liveBefore_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
    }
    void TearDown() override {
        EXPECT_EQ(device_->Release(), 0u) << "something still holds the device";
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "objects left alive";
    }

    platform::RecordingDevice* device_ = nullptr;
    long liveBefore_ = 0;
};

}  // namespace testing_support
