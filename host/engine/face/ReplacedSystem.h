#pragma once

#include <string>

// The system that the raster file at `path` states itself, as a person reads it, when `stated` (a system as -s
// takes it) is another one: the file's own is then replaced. Empty when nothing is stated, when the file states no
// system or the same one, or when the file cannot be opened.
std::string ReplacedSystemName(const std::string& path, const std::string& stated);
