#pragma once

#include "GridComparison.h"
#include "Reporter.h"

#include <cstddef>
#include <string>

namespace gridexport {

// What --check-stack tells of one grid in the progress mode (the line "grid N STATUS KEY=VALUE... PATH"): STATUS
// ok, problem or unreadable; the keys ncols, nrows, xllcorner, yllcorner (the corner, also from a centre),
// cellsize (the side, or "width,height" for cells that are not square), nodata, prj (same, other, missing,
// unreadable), differs (the keys that differ from the others'; NODATA_value alone leaves the grid ok), header
// (what modelling tools cannot read: dx-dy, centre, no-nodata, nan-nodata, decimal-comma, ...), cells (the
// cells read) and data (those that hold data); a list is comma-separated. `fit` says whether the grid is ok.
GridFileReport ReportOf(std::size_t number, const GridFile& file, const FileVerdict& verdict, bool fit,
                        const std::string& path);

}  // namespace gridexport
