#pragma once

#include "CancelRequest.h"
#include "GridJudgement.h"
#include "Reporter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace gridexport {

// What a folder holds for the grid check, as modelling tools list it: its grids (.asc in any case, regular files
// or links to them) in the order of their names, the hidden files of exports under way or interrupted, and the
// entries named as grids or .prj files that are no regular file, which are named and never opened (a .prj beside
// a grid is told as that grid's). Files of other kinds (the stack's own recipe among them) are passed over.
struct FolderListing {
    std::vector<std::filesystem::path> grids;
    // The hidden files, by name as a person is told it.
    std::vector<std::string> leftovers;
    std::vector<std::filesystem::path> strays;

    // The leftovers and the strays as the judgement tells them.
    FolderOthers Others() const;
};

// Raises std::filesystem::filesystem_error when the folder cannot be listed.
FolderListing ListFolder(const std::filesystem::path& folder);

// A stray as the judgement tells it: "d.asc is a FIFO, not a grid file: it is not read".
std::string StrayText(const std::filesystem::path& stray);

// Where the grid at `grid` and its .prj (the name with .prj, or with .PRJ as some writers spell it) are read, and
// told.
GridPlace PlaceOf(const std::filesystem::path& grid);

// gridexport --check-stack: whether the ESRI ASCII grids of a folder (not its subfolders), whoever wrote them,
// are a stack that modelling tools read, by the one judgement that a stack also gives at its end (JudgeGrids):
// one grid, headers, .prj files and cells that such tools read. Hidden leftovers of an interrupted export are
// named and never counted; entries named as grids or .prj files that are no regular file are named, never opened,
// and make the folder no stack; other files are passed over. Every finding is a warning that names the file; the
// outcome is checked (status 0) when the folder is such a stack, failed (1) otherwise or when the folder holds
// no grid, usage (2) when the folder is none, cancelled while its cells are read. A program reads a line per grid
// besides (Reporter::GridFileChecked) and the progress of the reading.
Outcome CheckStack(const std::string& folder, Reporter& reporter, CancelRequest& cancel);

}  // namespace gridexport
