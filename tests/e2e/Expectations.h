#pragma once

// What the tests expect of a grid read back from an ESRI ASCII raster.

#include "TestRasters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace e2e {

// A cell kept to six decimals: within half a unit of the last one, or what a double keeps of a large value.
inline void ExpectCell(double written, double expected, int column, int row) {
    EXPECT_NEAR(written, expected, 5e-7 + 1e-12 * std::fabs(expected)) << "cell " << column << ", " << row;
}

// The numbers of the header that place the grid, the lower-left corner and the cell size, are those of the expected
// north-up geotransform, to the six decimals of the ArcView header. (The north edge that GDAL derives from them
// adds up the rounding of the cell size over the rows.)
inline void ExpectPlacement(const RasterContent& grid, const std::array<double, 6>& expected) {
    constexpr double tolerance = 1e-6;
    EXPECT_NEAR(grid.geoTransform[0], expected[0], tolerance) << "xllcorner";
    EXPECT_NEAR(grid.geoTransform[3] + grid.height * grid.geoTransform[5], expected[3] + grid.height * expected[5],
                tolerance)
        << "yllcorner";
    EXPECT_NEAR(grid.geoTransform[1], expected[1], tolerance) << "cellsize";
    EXPECT_NEAR(-grid.geoTransform[5], expected[1], tolerance) << "cellsize";
}

}  // namespace e2e
