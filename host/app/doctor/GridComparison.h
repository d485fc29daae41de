#pragma once

#include "GridHeader.h"

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// A grid of the folder as the comparison takes it.
struct GridFile {
    // The file's name as a person sees it.
    std::string name;
    GridHeader header;
    // The name of the .prj beside it, as a person sees it; its text, when it could be read.
    std::string prjName;
    std::optional<std::string> prj;
    // Why the .prj could not be read; empty when it could, or when there is none.
    std::string prjFault;
};

enum class PrjVerdict { same, other, missing, unreadable };

// What a grid has that the others do not.
struct FileVerdict {
    // The keys whose values differ from the others': ncols, nrows, xllcorner, yllcorner, cellsize, NODATA_value.
    std::vector<std::string> differs;
    // One text per key, without the file's name: "xllcorner 500000.5 where the others have 500000 (half a
    // cell, 0.5 of 1)".
    std::vector<std::string> differences;
    PrjVerdict prj = PrjVerdict::same;
    // Why the .prj is not the others', without the file's name; empty when it is.
    std::string prjText;
};

// Each grid against the others, as a modelling tool compares a stack: the rows, the columns, the lower-left
// corner, the cell size and the no-data value of the grids whose header is known, and the systems of their
// .prj files. A value is compared with the one most files have. Corners and cell sizes closer than a billionth
// of a cell are the same (rounding, e.g. of a centre turned into a corner).
std::vector<FileVerdict> CompareGrids(const std::vector<GridFile>& files);

const char* PrjWord(PrjVerdict verdict);

}  // namespace gridexport
