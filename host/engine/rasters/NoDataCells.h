#pragma once

// The cells of a window read in the layout of a pixel kind that hold no data: those of a mask's no-data cells
// made so, and those that hold data counted.

#include "CellWindow.h"
#include "GdalRaster.h"
#include "WideCells.h"

#include <gdal.h>
#include <cstdint>
#include <vector>

namespace kesto::engine {

// Which cells of `window` of band 1 of `mask` are no-data cells (its declared no-data value, or NaN).
std::vector<bool> MaskedCells(GDALDatasetH mask, const CellWindow& window);

// Sets every cell of `cells` (the window's, as LoadRect delivers them for `raster`) that `masked` marks to the
// no-data value of the raster's export.
void MaskCells(const GdalRaster& raster, const std::vector<bool>& masked, void* cells);

// Sets the count of the cells of `cells` that hold something other than the no-data value of the raster's export
// in `narrowing`, and the faint ones among them: those that the file's six decimals cannot carry.
void CountCells(const GdalRaster& raster, const CellWindow& window, const void* cells, Narrowing& narrowing);

}  // namespace kesto::engine
