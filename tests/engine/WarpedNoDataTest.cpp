// SPDX-License-Identifier: MIT
// A grid warped onto a template keeps the source's no-data value in full, so that its no-data cells hold the very
// float that it declares: also the largest floats, which GDAL's own description of the warp rounds past the float
// range.

#include "EngineFixture.h"
#include "SystemString.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

namespace enginetest {
namespace {

constexpr double largestFloat = std::numeric_limits<float>::max();

struct WarpedNoDataCase {
    const char* name;
    GDALDataType type;
    double noData;
};

void PrintTo(const WarpedNoDataCase& value, std::ostream* out) { *out << value.name; }

class WarpedNoDataTest : public EngineTest, public ::testing::WithParamInterface<WarpedNoDataCase> {};

TEST_P(WarpedNoDataTest, FillsTheNoDataCellsWithTheDeclaredFloat) {
    const WarpedNoDataCase& c = GetParam();
    TestRaster raster = Counting(4, 3, c.type, 1.0);
    raster.noData = c.noData;
    raster.values[0][5] = c.noData;
    const std::string path = dir / "source.tif";
    Make("source.tif", raster);

    const std::unique_ptr<WarpedGrid> warped = WarpOntoTemplate(path, ReadGridTemplate(path), Resampling::nearest);
    const auto layer = Open(Utf8ToUtf16(warped->Name()));
    ASSERT_NE(layer, nullptr);
    float noData = 0.0F;
    ASSERT_TRUE(layer->GetNoValue(0, noData));
    EXPECT_EQ(noData, static_cast<float>(c.noData));
    std::vector<float> cells(12);
    layer->getDataAPI()->getRasterMap(0)->LoadRect(0, 0, 2, 0, 3, cells.data());
    EXPECT_EQ(cells[5], noData);
    EXPECT_EQ(cells[4], 5.0F);
    TakeReadObservations(path);
}

INSTANTIATE_TEST_SUITE_P(Values, WarpedNoDataTest,
                         ::testing::Values(WarpedNoDataCase{"Float32Lowest", GDT_Float32, -largestFloat},
                                           WarpedNoDataCase{"Float32Largest", GDT_Float32, largestFloat},
                                           WarpedNoDataCase{"Float64Lowest", GDT_Float64, -largestFloat},
                                           WarpedNoDataCase{"Float32Tenths", GDT_Float32, -9999.9},
                                           WarpedNoDataCase{"Int32", GDT_Int32, -2147483647.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enginetest
