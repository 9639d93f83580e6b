// Real .X files published by other projects, from the shared conformance folder: each loads with
// the counts its table gives, or is refused. A program of its own, as the folder may be absent.
#include <gtest/gtest.h>

#include "tests/platform/d3dx9/mesh/xfile_fixture.h"

namespace {

using xtest::Loaded;
using xtest::ReadFile;
using xtest::XFileTest;

TEST_F(XFileTest, ConformanceFilesLoadOrAreRefused) {
    const std::string dir = VEERBIRD_CONFORMANCE_DIR "/x/";
    std::ifstream table(dir + "expected.tsv");
    if (!table) GTEST_SKIP() << "no conformance files at " << dir;
    std::string line;
    std::getline(table, line);  // header
    int files = 0;
    while (std::getline(table, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
        cells.resize(10);
        SCOPED_TRACE(cells[0]);
        ++files;
        const Loaded got = Load(ReadFile(dir + cells[0]), D3DXMESH_MANAGED, cells[0].c_str());
        if (!cells[9].empty()) {
            EXPECT_EQ(got.hr, D3DXERR_INVALIDDATA);
            EXPECT_EQ(got.messages.rfind(cells[0] + ": ", 0), 0u) << got.messages;
            continue;
        }
        ASSERT_EQ(got.hr, D3D_OK) << got.messages;
        EXPECT_EQ(got.Faces(), std::stoul(cells[7]));
        const unsigned long materials = std::stoul(cells[8]);
        EXPECT_EQ(got.materials.size(), materials == 0 ? 1 : materials);
        EXPECT_EQ(got.adjacency.size(), got.Faces() * 3);
    }
    EXPECT_GE(files, 12);
}

}  // namespace
