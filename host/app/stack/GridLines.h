#pragma once

#include "Options.h"

#include <array>
#include <string>
#include <vector>

namespace gridexport {

// The five header lines of an ESRI ASCII grid that say which grid it describes, in the order the export writes
// them. A model loads a stack only when they agree in every file.
inline constexpr std::array<const char*, 5> gridLineKeys{"ncols", "nrows", "xllcorner", "yllcorner", "cellsize"};

struct GridLines {
    std::string path;
    // Each line as the file holds it, line end included.
    std::array<std::string, 5> lines;
    // The value field of each line.
    std::array<std::string, 5> values;
};

// The grid lines at the head of the file at `path`; raises std::runtime_error naming the file when it cannot be
// read or does not begin with them.
GridLines ReadGridLines(const std::string& path);

// Whether headers describe one grid, as a model compares them: byte for byte in the ArcView dialect, whose numbers
// have one fixed form; by value in the ArcGIS dialect, read with the culture's decimal separator.
struct GridCheck {
    bool oneGrid = true;
    // One text per differing line: the file, the key and both values, e.g.
    // "b.asc: xllcorner 500000.500000, not 500000.000000 as in a.asc".
    std::vector<std::string> differences;
};
GridCheck CompareGridLines(const std::vector<GridLines>& headers, Format format, const std::string& decimalSeparator);

// "the 3 headers describe one grid", or "the headers describe different grids:" and the differences.
std::string DescribeGridCheck(const GridCheck& check, std::size_t headerCount);

}  // namespace gridexport
