#pragma once

#include "DataEngine.h"

#include <cstdint>

namespace KESTO::Solvers {

// The geometry of the written grid, fixed before any file is opened. Rows are written as the layer has them;
// columns are resampled to square cells of cellsize when the layer's cells are not square.
struct GridGeometry {
    std::uint32_t width = 0;  // source columns
    std::uint32_t nrows = 0;
    std::uint32_t ncols = 0;  // written columns
    double cellX = 0.0;
    double cellY = 0.0;
    double cellsize = 0.0;
    double xllcorner = 0.0;
    double yllcorner = 0.0;
    bool resampling = false;
};

// Cells count as square while |cellX - cellY| / |cellX + cellY| is at most 0.001; a quotient that is not a
// number (both sizes 0) counts as square too.
bool CellsAreSquare(double cellX, double cellY);

// Reads the layer's size, extent and cell sizes. Non-square cells are written with the y cell size: as many
// columns as fit the extent's width (rounded, ties to even), centred on the extent. Raises
// VLIncorrectFileFormatException when that column count is no 32-bit count (a negative, zero or infinite cell
// size against the extent).
GridGeometry ReadGridGeometry(VLGridLayer& grid);

// The expected size of the grid file: 12 bytes per written cell and 1000 for the header, saturated at the
// largest 64-bit number.
std::uint64_t EstimatedGridFileSize(std::uint32_t ncols, std::uint32_t nrows);

}  // namespace KESTO::Solvers
