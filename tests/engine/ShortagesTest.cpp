// SPDX-License-Identifier: MIT
// A shortage of descriptors or address space is told apart from a file without a system and from a pool of
// threads that could start.
#include "DescriptorCeiling.h"
#include "HostExceptions.h"
#include "SourceViews.h"
#include "SystemString.h"
#include "TempDir.h"
#include "ThreadRoom.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace {

using kesto::engine::ThreadFootprint;
using kesto::engine::ThreadsWithinAddressSpace;

TEST(ThreadRoom, AsksForNoMoreThreadsThanTheAddressSpaceLetsStart) {
    const std::uint64_t footprint = ThreadFootprint();
    const std::uint64_t used = 200 * footprint;
    const struct {
        const char* name;
        int wanted;
        std::optional<std::uint64_t> limit;
        int threads;
    } cases[] = {
        {"room for all", 8, used + 40 * footprint, 8},     {"room for some", 8, used + 10 * footprint, 5},
        {"room for one only", 8, used + 3 * footprint, 1}, {"no room", 8, used + footprint / 2, 1},
        {"more used than the limit", 8, used / 2, 1},      {"one wanted", 1, used + 40 * footprint, 1},
        {"none wanted", 0, used + 40 * footprint, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThreadsWithinAddressSpace(c.wanted, c.limit, used), c.threads) << c.name;
    }
}

// An ESRI grid whose .prj cannot be read for want of a descriptor is no grid without a system, nor a file that
// is no raster.
TEST(Shortages, NoDescriptorLeftFailsTheOpeningOfARaster) {
    GDALAllRegister();
    const fakes::TempDir dir;
    std::ofstream(dir / "grid.asc") << "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n";
    std::ofstream(dir / "grid.prj") << "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                                       "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    ASSERT_TRUE(kesto::engine::OpenFileDataset(dir / "grid.asc"));
    const fakes::DescriptorCeiling ceiling;
    try {
        const kesto::engine::DatasetPtr dataset = kesto::engine::OpenFileDataset(dir / "grid.asc");
        ADD_FAILURE() << "opened: " << (dataset ? "a dataset" : "nothing, as if it were no raster");
    } catch (const BaseException& failure) {
        EXPECT_NE(failure.Message().ToUtf8().find("too many open files"), std::string::npos)
            << failure.Message().ToUtf8();
    }
}

}  // namespace
