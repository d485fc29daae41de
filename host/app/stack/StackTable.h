#pragma once

#include "SourceExport.h"

#include <memory>
#include <string>
#include <vector>

namespace gridexport {

// The end table of a stack for a person: each source with its resampling and the files it writes, or why it was
// not written.
std::string StackTable(const std::vector<std::unique_ptr<SourceExport>>& sources);

}  // namespace gridexport
