#pragma once

// The observations of every raster that exports read in this process, by the path the raster was named by.

#include "GdalRaster.h"
#include "WideCells.h"

#include <gdal.h>
#include <cstdint>
#include <string>

namespace kesto::engine {

// Adds one read of cells of `raster` (and what the conversion to float did to them) to the observations of the
// raster: of its source when `raster` is a reprojected copy. Safe from any thread.
void NoteCellsRead(const GdalRaster& raster, const Narrowing& narrowing);

// Adds `cells` of the raster at `path` that hold `noData`, the no-data value given to it, as data.
void NoteNoDataTaken(const std::string& path, std::uint64_t cells, double noData);

// Reads of the reprojected copy at `copyPath` count for the raster at `sourcePath`, whose cells are of
// `sourceType`, until that raster's observations are taken.
void NoteReprojectedCopy(const std::string& copyPath, const std::string& sourcePath, GDALDataType sourceType);

}  // namespace kesto::engine
