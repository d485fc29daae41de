#pragma once

// What the engine saw of a raster while an export read its cells: plain data, so that the host program's
// reporting needs no GDAL.

#include <cstdint>
#include <string>

struct ReadObservations {
    // An export read cells of the raster since the observations were last taken.
    bool read = false;
    // GDAL's name of the first band's type, e.g. "Int32".
    std::string cellType;
    // Cells whose value the conversion to 32-bit float changed. NaN cells and cells holding the declared no-data
    // value are not counted: they are written as the no-data value the header declares, whatever its float form.
    std::uint64_t changedCells = 0;
    // Of the changed cells, those whose float now equals the no-data value: they read as "no data" in the file.
    std::uint64_t changedToNoData = 0;
    // The largest absolute change.
    double largestChange = 0.0;
    // Cells that hold data: not the no-data value that the header declares.
    std::uint64_t dataCells = 0;
    // The grid as the export read it (the reprojected copy's grid after a reprojection).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double west = 0.0;
    double south = 0.0;
    double cellX = 0.0;
    double cellY = 0.0;
};
