#pragma once

#include "GridHeader.h"
#include "GridText.h"

#include <cstdint>
#include <functional>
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
    // What its cells hold, once read; why they could not be read otherwise.
    std::optional<CellCounts> cells;
    std::string cellFault;
    // The bytes of the file, when it could be opened.
    std::uint64_t bytes = 0;
    // A grid of the folder that the stack being checked did not write.
    bool otherRun = false;
};

enum class PrjVerdict { same, other, missing, unreadable };

// What a grid has that the others do not.
struct FileVerdict {
    // The keys whose values differ from the others': ncols, nrows, xllcorner, yllcorner, cellsize, NODATA_value.
    std::vector<std::string> differs;
    // One text per key of `differs`, in its order, without the file's name: "xllcorner 500000.5 where the others
    // have 500000 (half a cell, 0.5 of 1)".
    std::vector<std::string> differences;
    PrjVerdict prj = PrjVerdict::same;
    // Why the .prj is not the others', without the file's name; empty when it is.
    std::string prjText;
};

// Whether two .prj texts state one system; nullopt when it cannot tell, and their texts decide (SameSystemText).
using SystemMatch = std::function<std::optional<bool>(const std::string&, const std::string&)>;
std::optional<bool> SystemsByText(const std::string& first, const std::string& second);

// Each grid against the others, as a modelling tool compares a stack: the rows, the columns, the lower-left
// corner, the cell size and the no-data value of the grids whose header is known, and the systems of their
// .prj files. A value is compared with the one most files have. Corners and cell sizes closer than a billionth
// of a cell are the same (rounding, e.g. of a centre turned into a corner).
std::vector<FileVerdict> CompareGrids(const std::vector<GridFile>& files, const SystemMatch& match = SystemsByText);

// Whether a key that differs makes the grids no stack: all but NODATA_value, since each header carries its own
// no-data value and modelling tools read each file's own.
bool IsProblem(const std::string& key);

const char* PrjWord(PrjVerdict verdict);

}  // namespace gridexport
