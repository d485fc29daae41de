#pragma once

// GeoTIFF sources for the fault tests, written with GDAL, and the means to damage them.

#include <gdal.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace faults {

struct GeoTiffSpec {
    int width = 8;
    int height = 6;
    GDALDataType type = GDT_Float32;
    // Rows per strip; 0 leaves GDAL's choice.
    int stripRows = 0;
    const char* compression = "NONE";
    // Empty: no coordinate system (the export then writes no .prj).
    std::string srs = "EPSG:32633";
    std::optional<double> noData{};
    // The cell at (column, row), row 0 north.
    std::function<double(int, int)> cell = [](int column, int row) { return 100.0 * row + column; };
    // Every band holds the same cells.
    int bands = 1;
    // The TIFF's photometric interpretation (RGB: a colour image); null for GDAL's choice.
    const char* photometric = nullptr;
};

// Writes the GeoTIFF with its georeferencing ahead of the cells, so that a file cut short keeps its header;
// raises std::runtime_error when GDAL cannot.
void WriteGeoTiff(const std::string& path, const GeoTiffSpec& spec);

// The file offset at which the strip holding `row` starts.
std::uint64_t StripOffset(const std::string& path, int row);

// Cuts the file at `size` bytes, and checks that GDAL still opens it, so that the damage shows only when the
// cells past the cut are read.
void CutShort(const std::string& path, std::uint64_t size);

}  // namespace faults
