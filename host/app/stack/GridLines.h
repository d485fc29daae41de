#pragma once

#include "Options.h"

#include <array>
#include <istream>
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

// A line of a header as any writer of ESRI ASCII grids may have written it.
struct HeaderLine {
    // The first word, as written (any case); empty on a blank line.
    std::string key;
    // The rest of the line without the blanks around it; empty when the key stands alone.
    std::string value;
};

// The header lines at the head of a grid: every line before the first data row (a line that begins with a number,
// or the end of the file). Only those lines are read, so a large grid costs no more than a small one. Raises
// std::runtime_error naming the file `name` when it cannot be read or its head is no header (a line too long for
// one, or more lines than any header has).
std::vector<HeaderLine> ReadHeaderLines(std::istream& in, const std::string& name);
std::vector<HeaderLine> ReadHeaderLines(const std::string& path);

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
