#pragma once

#include "TextFile.h"

#include <cstdint>

namespace KESTO::Solvers {

// The six header lines of an ESRI ASCII raster, written at the file's position with one write per line. The
// keywords are the same in both dialects; they differ in how the values are written.

// ArcView: integers as "%d", the reals as "%f" (six decimals), classic locale.
void WriteHeaderArcView(TextFile& file, std::uint32_t ncols, std::uint32_t nrows, double xllcorner, double yllcorner,
                        double cellsize, double fnoValue);

// ArcGIS: integers as signed 32-bit decimals, the reals in the general format with 15 significant digits of the
// host's system culture, asked for anew for each value.
void WriteHeaderArcGIS(TextFile& file, std::uint32_t ncols, std::uint32_t nrows, double xllcorner, double yllcorner,
                       double cellsize, double fnoValue);

}  // namespace KESTO::Solvers
