#pragma once

#include <cpl_minixml.h>
#include <gdal.h>

namespace kesto::engine {

// GDAL 3.6 describes a warp's no-data values with 16 significant digits, which turns the largest float, the
// no-data value of many float grids (-3.4028234663852886e+38), into -3.402823466385289e+38: beyond the float
// range, so that the warp read from that description declares an infinity or writes one into every no-data cell.
// Gives those values of `description`, the tree of the warped dataset's description, the 17 digits of the source's
// own no-data values wherever its text is their 16-digit form: each band mapping's and its warped band's.
void KeepWarpNoDataExact(CPLXMLNode* description, GDALDatasetH source);

}  // namespace kesto::engine
