#pragma once

#include <string>

namespace KESTO::Solvers {

// The two files an export writes, derived from its destination path.
std::u16string GridFileName(const std::u16string& destName);
std::u16string ProjectionFileName(const std::u16string& destName);

// True when the grid or projection file of `destName` would be the file at `sourcePath`, however either is
// written: such an export would destroy its own source.
bool WouldOverwriteSource(const std::u16string& sourcePath, const std::u16string& destName);

}  // namespace KESTO::Solvers
