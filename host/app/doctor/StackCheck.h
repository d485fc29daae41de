#pragma once

#include "CancelRequest.h"
#include "Reporter.h"

#include <string>

namespace gridexport {

// gridexport --check-stack: whether the ESRI ASCII grids of a folder (not its subfolders), whoever wrote them,
// describe one grid as a modelling tool compares a stack, and whether every header and .prj is one that such a
// tool reads. Each grid's header lines are read, never its data. Every finding is a warning that names the file;
// the outcome is checked (status 0) when there is none, failed (1) otherwise or when the folder holds no grid,
// usage (2) when the folder is none. A program reads a line per grid besides (Reporter::GridFileChecked).
Outcome CheckStack(const std::string& folder, Reporter& reporter, CancelRequest& cancel);

}  // namespace gridexport
