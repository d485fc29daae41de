#pragma once

#include <string>

namespace gridexport {

// A file name (UTF-8) with every letter in lower case, so that names that a case-insensitive disk (exFAT and FAT
// USB sticks, NTFS, macOS's) takes for one file are equal: DEM.asc and dem.asc, Öl.asc and öl.asc. Bytes that are
// no UTF-8 stay as they are.
std::string FoldedCase(const std::string& name);

}  // namespace gridexport
