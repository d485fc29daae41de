#pragma once

#include <string>
#include <string_view>

namespace gridexport {

// The names under which an export writes DEST's .asc and .prj until it puts them in place: "." + DEST's stem +
// "." + a tag of letters and digits + the extension, in DEST's folder. One rule for the writer, for whoever clears
// what an interrupted export left, and for whoever reads a folder of grids and must pass such files over.
inline constexpr std::size_t hiddenTagLength = 8;

// The hidden name (no folder, no extension) of a file of final stem `stem` with `tag`.
std::string HiddenStem(const std::string& stem, const std::string& tag);

// Whether `fileName` (no folder) is a hidden .asc or .prj of an export under way or interrupted.
bool IsHiddenOutputName(std::string_view fileName);

}  // namespace gridexport
