#pragma once

#include "GeoTypes.h"
#include "VLSystem.h"
#include "asciigrid/GridGeometry.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace KESTO::Solvers {

// Bytes of one cell of a pixel kind as a raster map delivers it; 0 for a kind that is not exported.
int CellBytes(VLSystem::ObjectsEnum kind) noexcept;

// The value of a colour cell: 0.3 red + 0.59 green + 0.11 blue summed in double in that order, then rounded to
// float. Alpha does not count.
float GreyOf(const RgbaPixel& pixel) noexcept;

// For each of the ncols written columns c the source column under its centre, trunc((c + 0.5) * cellsize / cellX),
// kept within the row: a column at or past the width takes the last one, one before the first (or not a number)
// the first. The width is at least 1.
std::vector<std::uint32_t> ResampledColumns(const GridGeometry& geometry);

// Converts `count` cells of an exported kind, cell i into value i.
void ConvertCells(VLSystem::ObjectsEnum kind, const void* cells, std::size_t count, float* values);

// Converts `rows` rows of `width` cells into rows of columns.size() values, value c of a row from the cell at
// columns[c] of the same row.
void ResampleCells(VLSystem::ObjectsEnum kind, const void* cells, std::uint32_t width, std::uint32_t rows,
                   std::span<const std::uint32_t> columns, float* values);

}  // namespace KESTO::Solvers
