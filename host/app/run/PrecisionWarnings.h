#pragma once

// What gridexport tells the user when the written files hold less than the source: cells that the 32-bit floats
// of the file changed, and an ArcView header whose six decimals misplace the grid. The texts carry no program
// name and no line end.

#include "ReadObservations.h"

#include <optional>
#include <string>

namespace gridexport {

// E.g. "the source's Int32 cells are written as 32-bit floats: 12 cells changed, by at most 1"; nullopt when the
// export read no cells or changed none.
std::optional<std::string> NarrowingWarning(const ReadObservations& observations);

// `headerText` is the start of a written ArcView grid file, at least its ncols, nrows, xllcorner, yllcorner and
// cellsize lines (read without the process locale). Compares the written corner and cell size with the exact
// ones of the grid the export read and warns, naming the ArcGIS dialect, when the six decimals move a corner by
// more than a thousandth of a cell, or the cell size adds up to that across the grid's columns or rows. Nullopt
// when they do not, when the export read no cells, or when the text is not an ArcView header of that grid.
std::optional<std::string> HeaderPrecisionWarning(const ReadObservations& observations, const std::string& headerText);

}  // namespace gridexport
