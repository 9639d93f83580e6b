// Every DDS file of the shared conformance folder: those in Direct3D 9 formats decode to the
// published digest and load; every other one is refused with a message.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/texture/image_decode.h"
#include "platform/io/input_file.h"
#include "platform/io/wide_text.h"
#include "tests/platform/d3dx9/texture/sha256.h"

namespace {

struct Row {
    std::string file;
    std::string format;
    std::string category;
    std::string sha256;
};

std::string DdsDir() {
    return std::string(VEERBIRD_CONFORMANCE_DIR) + "/dds/";
}

std::vector<Row> ReadExpected() {
    std::vector<Row> rows;
    std::ifstream in(DdsDir() + "expected.tsv");
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t')) fields.push_back(field);
        fields.resize(8);
        rows.push_back({fields[0], fields[1], fields[5], fields[7]});
    }
    return rows;
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

class ConformanceDds : public ::testing::Test {
  protected:
    void SetUp() override {
        rows_ = ReadExpected();
        if (rows_.empty()) GTEST_SKIP() << "no conformance files at " << DdsDir();
        liveBefore_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
    }
    void TearDown() override {
        if (!device_) return;
        EXPECT_EQ(device_->Release(), 0u);
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "objects left alive";
    }

    std::vector<Row> rows_;
    platform::RecordingDevice* device_ = nullptr;
    long liveBefore_ = 0;
};

TEST_F(ConformanceDds, Direct3D9FormatsDecodeToThePublishedDigestAndLoad) {
    int checked = 0;
    for (const Row& row : rows_) {
        if (row.category != "d3d9-format") continue;
        SCOPED_TRACE(row.file);
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(platform::io::ReadInputFile(DdsDir() + row.file, platform::kTextureFileLimit,
                                                bytes, error))
            << error;
        platform::RgbaImage image;
        ASSERT_TRUE(platform::DecodeImage(bytes.data(), bytes.size(), &image, &error)) << error;
        EXPECT_EQ(testing_support::Sha256Hex(image.pixels.data(), image.pixels.size()), row.sha256);

        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileW(device_, Wide(DdsDir() + row.file).c_str(), &texture),
                  D3D_OK);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        std::string expectedFormat = row.format == "R8G8B8" ? "X8R8G8B8" : row.format;
        EXPECT_EQ(platform::FormatName(desc.Format), expectedFormat);
        texture->Release();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(ConformanceDds, EveryOtherFileIsRefusedWithAMessageNamingIt) {
    int checked = 0;
    for (const Row& row : rows_) {
        if (row.category == "d3d9-format") continue;
        SCOPED_TRACE(row.file + " (" + row.category + ")");
        IDirect3DTexture9* texture = nullptr;
        ::testing::internal::CaptureStderr();
        HRESULT hr =
            D3DXCreateTextureFromFileW(device_, Wide(DdsDir() + row.file).c_str(), &texture);
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
        EXPECT_NE(message.find(platform::io::ExcerptPath(DdsDir() + row.file)), std::string::npos)
            << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line expected: " << message;
        if (texture) texture->Release();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
