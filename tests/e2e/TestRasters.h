#pragma once

// Source rasters that the tests write with GDAL, and rasters read back with GDAL.

#include <gdal.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct RasterRecipe {
    int width = 6;
    int height = 4;
    int bands = 1;
    GDALDataType type = GDT_Float32;
    std::array<double, 6> geoTransform{500000.0, 25.0, 0.0, 6000100.0, 0.0, -25.0};
    // Anything OGRSpatialReference::SetFromUserInput takes; empty: no coordinate system.
    std::string srs = "EPSG:32633";
    // For every band.
    std::optional<double> noData;
    // Packed values: the scale and offset of every band; unset: none.
    std::optional<double> scale;
    std::optional<double> offset;
    // The colour interpretation of each band, from band 1; empty: the driver's own.
    std::vector<GDALColorInterp> colours;
    // The colour table of band 1; empty: none.
    std::vector<GDALColorEntry> palette;
    std::vector<std::string> creationOptions;
    // The value of a cell by band (from 1), column and row (row 0 north); null: no cell is written.
    std::function<double(int, int, int)> cell;
};

// Writes a GeoTIFF; raises std::runtime_error with GDAL's reason when it cannot.
void WriteRaster(const std::string& path, const RasterRecipe& recipe);

// The raster at `source` copied by gdal_translate into the format of GDAL's driver `driver` at `path`, with the
// side files that driver writes; false when this GDAL has no such driver or the copy fails.
bool TranslateRaster(const std::string& source, const std::string& path, const std::string& driver);

// What GDAL reads of one band of a raster.
struct RasterContent {
    int width = 0;
    int height = 0;
    std::array<double, 6> geoTransform{};
    std::optional<double> noData;
    // Row-major, row 0 north.
    std::vector<double> cells;

    double At(int column, int row) const;
};

// Band `band` of an open dataset.
RasterContent ReadBand(GDALDatasetH dataset, int band = 1);

// An ESRI ASCII raster as GDAL's AAIGrid driver reads it, cells as 64-bit floats; raises std::runtime_error when
// the driver cannot read the file.
RasterContent ReadAsciiGrid(const std::string& path);

}  // namespace e2e
