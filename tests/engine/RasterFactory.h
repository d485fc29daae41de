#pragma once

// Small rasters for the engine's tests, written with GDAL into a test's folder.

#include <gdal.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace enginetest {

struct TestRaster {
    int width = 4;
    int height = 3;
    int bands = 1;
    GDALDataType type = GDT_Float32;
    // Absent: the file has no geotransform.
    std::optional<std::array<double, 6>> geoTransform =
        std::array<double, 6>{500000.0, 10.0, 0.0, 4000000.0, 0.0, -10.0};
    // Anything OGRSpatialReference::SetFromUserInput takes; empty: no system.
    std::string srs = "EPSG:32633";
    std::optional<double> noData;
    bool colourTable = false;
    std::vector<std::string> creationOptions;
    // Cells per band, row-major; a band without values stays 0.
    std::vector<std::vector<double>> values;
};

// Writes a GeoTIFF; raises std::runtime_error when GDAL cannot.
void WriteRaster(const std::string& path, const TestRaster& raster);

// A raster of width x height cells whose first band counts up from `first`.
TestRaster Counting(int width, int height, GDALDataType type, double first = 1.0);

}  // namespace enginetest
