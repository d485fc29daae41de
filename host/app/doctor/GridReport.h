#pragma once

#include "GridComparison.h"
#include "Reporter.h"

#include <cstddef>
#include <string>

namespace gridexport {

// What --check-stack tells of one grid in the progress mode (the line "grid N STATUS KEY=VALUE... PATH"): STATUS
// ok, problem or unreadable; the keys ncols, nrows, xllcorner, yllcorner (the corner, also from a centre),
// cellsize (the side, or "width,height" for cells that are not square), nodata, prj (same, other, missing,
// unreadable), differs (the keys that differ from the others') and header (what modelling tools cannot read:
// dx-dy, centre, no-nodata, decimal-comma, ...); a list is comma-separated.
GridFileReport ReportOf(std::size_t number, const GridFile& file, const FileVerdict& verdict, const std::string& path);

// Whether a grid gives a modelling tool nothing to refuse.
bool GridIsSound(const GridFile& file, const FileVerdict& verdict);

}  // namespace gridexport
