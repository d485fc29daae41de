#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gridexport {

// The names under which an export writes DEST's .asc and .prj until it puts them in place: "." + DEST's stem +
// "." + a tag of letters and digits + the extension, in DEST's folder. A stem too long for that name to fit where
// DEST's own names fit is cut and marked by a hash of the whole stem ("~" and eight hex digits), so that the
// names of two long stems stay apart. One rule for the writer, for whoever clears what an interrupted export
// left, and for whoever reads a folder of grids and must pass such files over.
inline constexpr std::size_t hiddenTagLength = 8;

// The longest extension given to a hidden stem (the destination handed to the module).
inline constexpr std::string_view hiddenDestExtension = ".gridexport";

// A new tag: hiddenTagLength letters and digits, drawn at random.
std::string RandomHiddenTag();
// Whether `tag` is one that RandomHiddenTag may give.
bool IsHiddenTag(std::string_view tag);

// The hidden name (no folder, no extension) of a file of final stem `stem` with `tag`; with hiddenDestExtension
// or a four-byte extension it fits in a file name whenever the stem's own .asc does.
std::string HiddenStem(const std::string& stem, const std::string& tag);

// Whether `fileName` (no folder) is a hidden .asc or .prj of an export under way or interrupted.
bool IsHiddenOutputName(std::string_view fileName);

// Whether `fileName` (no folder) is a hidden .asc or .prj of an export to a destination of stem `stem`.
bool IsHiddenNameOf(std::string_view fileName, const std::string& stem);

// The name under which a stack writes the recipe its folder keeps until it puts it in place:
// ".gridexport-recipe." + `tag` + ".toml".
std::string HiddenRecipeName(const std::string& tag);

// Whether `fileName` (no folder) is the hidden recipe of a stack under way or killed.
bool IsHiddenRecipeName(std::string_view fileName);

}  // namespace gridexport
