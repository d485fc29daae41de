#pragma once

// What gridexport tells the user when the written files hold less than the source: cells that the 32-bit floats
// of the file changed, cells that its six decimals keep with fewer than two digits, a no-data value that its cells
// cannot carry, and an ArcView header whose six decimals misplace the grid. The texts carry no program name and
// no line end.

#include "ReadObservations.h"

#include <optional>
#include <string>

namespace gridexport {

// E.g. "the source's Int32 cells are written as 32-bit floats: 12 cells changed, by at most 1"; nullopt when the
// export read no cells or changed none.
std::optional<std::string> NarrowingWarning(const ReadObservations& observations);

// E.g. "1290000 cells of the source hold the no-data value 10 as data and are written as no-data: choose a
// value outside the data with --nodata"; nullopt when no data cell holds the no-data value given to the source.
std::optional<std::string> NoDataAsDataWarning(const ReadObservations& observations);

// E.g. "3 non-zero cells are written with fewer than two significant digits by the six decimals of the file
// (0.000000 to 0.000009), the smallest, -1e-09, as -0.000000"; nullopt when there is none. A stack sums its sources'
// faint cells into one warning.
std::optional<std::string> FaintCellsWarning(const FaintCells& faint);

// When the raster read declares a no-data value that the written cells cannot carry (see NoDataFault), what is
// wrong with it and the remedy, --nodata; nullopt otherwise, and for a declared NaN, whose cells the engine writes
// as -9999.
std::optional<std::string> DeclaredNoDataWarning(const ReadObservations& observations);

// `headerText` is the start of a written ArcView grid file, at least its ncols, nrows, xllcorner, yllcorner and
// cellsize lines (read without the process locale). Compares the written corner and cell size with the exact
// ones of the grid the export read and warns, naming the ArcGIS dialect, when the six decimals move a corner by
// more than a thousandth of a cell, or the cell size adds up to that across the grid's columns or rows. Nullopt
// when they do not, when the export read no cells, or when the text is not an ArcView header of that grid.
std::optional<std::string> HeaderPrecisionWarning(const ReadObservations& observations, const std::string& headerText);

}  // namespace gridexport
