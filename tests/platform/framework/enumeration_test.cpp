#include <gtest/gtest.h>

#include <tuple>

#include "platform/framework/enumeration.h"
#include "tests/platform/framework/fake_direct3d.h"

namespace {

using platform::framework::CandidateFilter;
using platform::framework::ChooseCandidate;
using platform::framework::DeviceCandidate;
using platform::framework::EnumerateCandidates;
using testing_support::FakeDirect3D;
using testing_support::FakeDirect3DConfig;

class EnumerationTest : public ::testing::Test {
  protected:
    void SetUp() override { liveBefore_ = platform::LiveObjectCount(); }
    void TearDown() override {
        if (d3d_) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_);
    }
    std::vector<DeviceCandidate> Enumerate(const FakeDirect3DConfig& config,
                                           const CandidateFilter& filter = {}) {
        d3d_ = new FakeDirect3D(config);
        return EnumerateCandidates(
            d3d_, filter, [this](D3DCAPS9* caps, D3DFORMAT adapter, D3DFORMAT back, bool w) {
                asked_.emplace_back(caps->AdapterOrdinal, caps->DeviceType, adapter, back, w);
                return SUCCEEDED(d3d_->CheckDeviceFormat(
                    caps->AdapterOrdinal, caps->DeviceType, adapter,
                    D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, back));
            });
    }
    FakeDirect3D* d3d_ = nullptr;
    std::vector<std::tuple<UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, bool>> asked_;
    long liveBefore_ = 0;
};

TEST_F(EnumerationTest, AsksAboutEverySupportedCombinationWithItsOwnCaps) {
    FakeDirect3DConfig config;
    config.adapters = 2;
    std::vector<DeviceCandidate> accepted = Enumerate(config);
    // Per adapter and type: three renderable back-buffer formats, each windowed and not.
    EXPECT_EQ(asked_.size(), 2u * 2u * 3u * 2u);
    // R5G6B5 does not blend, so it is asked about but not admitted.
    EXPECT_EQ(accepted.size(), 2u * 2u * 2u * 2u);
    for (const DeviceCandidate& c : accepted) {
        EXPECT_EQ(c.caps.AdapterOrdinal, c.adapter);
        EXPECT_EQ(c.caps.DeviceType, c.deviceType);
        EXPECT_EQ(c.adapterFormat, D3DFMT_X8R8G8B8);
    }
}

TEST_F(EnumerationTest, ChoiceAndFilters) {
    struct Case {
        const char* label;
        bool hal, ref;
        CandidateFilter filter;
        bool windowed;
        bool found;
        D3DDEVTYPE type;
    };
    const Case cases[] = {
        {"HAL preferred", true, true, {}, true, true, D3DDEVTYPE_HAL},
        {"REF when it is all there is", false, true, {}, true, true, D3DDEVTYPE_REF},
        {"-forceref", true, true, {std::nullopt, false, true}, true, true, D3DDEVTYPE_REF},
        {"-forcehal without hardware",
         false,
         true,
         {std::nullopt, true, false},
         true,
         false,
         D3DDEVTYPE_HAL},
        {"full screen wanted", true, true, {}, false, true, D3DDEVTYPE_HAL},
    };
    for (const Case& c : cases) {
        FakeDirect3DConfig config;
        config.hal = c.hal;
        config.ref = c.ref;
        std::vector<DeviceCandidate> accepted = Enumerate(config, c.filter);
        const DeviceCandidate* best = ChooseCandidate(accepted, c.windowed);
        ASSERT_EQ(best != nullptr, c.found) << c.label;
        if (best) {
            EXPECT_EQ(best->deviceType, c.type) << c.label;
            EXPECT_EQ(best->windowed, c.windowed) << c.label;
            EXPECT_EQ(best->backBufferFormat, D3DFMT_X8R8G8B8) << c.label;
        }
        EXPECT_EQ(d3d_->Release(), 0u);
        d3d_ = nullptr;
    }
}

TEST_F(EnumerationTest, AdapterFilterKeepsToThatAdapter) {
    FakeDirect3DConfig config;
    config.adapters = 3;
    CandidateFilter filter;
    filter.adapter = 1;
    for (const DeviceCandidate& c : Enumerate(config, filter)) EXPECT_EQ(c.adapter, 1u);
    for (const auto& asked : asked_) EXPECT_EQ(std::get<0>(asked), 1u);
}

}  // namespace
