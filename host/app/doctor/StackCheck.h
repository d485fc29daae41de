#pragma once

#include "CancelRequest.h"
#include "Reporter.h"

#include <string>

namespace gridexport {

// gridexport --check-stack: whether the ESRI ASCII grids of a folder (not its subfolders), whoever wrote them,
// are a stack that modelling tools read, by the one judgement that a stack also gives at its end (JudgeGrids):
// one grid, headers, .prj files and cells that such tools read. Hidden leftovers of an interrupted export are
// named and never counted; other files are passed over. Every finding is a warning that names the file; the
// outcome is checked (status 0) when the folder is such a stack, failed (1) otherwise or when the folder holds
// no grid, usage (2) when the folder is none, cancelled while its cells are read. A program reads a line per grid
// besides (Reporter::GridFileChecked) and the progress of the reading.
Outcome CheckStack(const std::string& folder, Reporter& reporter, CancelRequest& cancel);

}  // namespace gridexport
