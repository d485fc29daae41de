#pragma once

#include "GridText.h"

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// Something in a header that modelling tools cannot read, though the grid it describes is known.
struct HeaderFinding {
    // Stable: dx-dy, centre, no-nodata, nan-nodata, decimal-comma, comment, blank-line, unknown-line, repeated.
    std::string id;
    // For a person, without the file's name.
    std::string text;
};

// The grid that a header describes, in whichever writer's form: GDAL's dx and dy for cells that are not square,
// the centre of the lower-left cell instead of its corner, keys in any case, decimal commas.
struct GridHeader {
    // Each is missing when the header does not give it in a form that can be read.
    std::optional<long long> columns;
    std::optional<long long> rows;
    // The lower-left corner of the grid (not of a cell's centre).
    std::optional<double> west;
    std::optional<double> south;
    std::optional<double> cellWidth;
    std::optional<double> cellHeight;
    std::optional<double> noData;
    // Whether the file gives the cell size as dx and dy, and a side of the lower-left corner as the cell's centre.
    bool dxDy = false;
    bool westCentre = false;
    bool southCentre = false;
    // Whether a value is written with a decimal point; a header may have none (whole numbers only).
    bool decimalPoint = false;
    // Whether GDAL reads the cells as float32 by the header alone: a NODATA_value written with a fraction or an
    // exponent, or beyond the 32-bit whole numbers.
    bool floatCells = false;
    std::vector<HeaderFinding> findings;
    // Why the grid cannot be known (lines missing or unreadable); empty when it is known.
    std::vector<std::string> faults;

    bool Known() const { return faults.empty(); }
};

GridHeader DescribeHeader(const std::vector<HeaderLine>& lines);

}  // namespace gridexport
