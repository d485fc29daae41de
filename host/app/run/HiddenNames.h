#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gridexport {

// The names of what a run makes beside the files a person or a model reads, until it puts its files in place:
// every one begins with the mark ".gridexport-", is a folder or ends in no grid's extension, so that no reader takes
// it for a grid and no person's file is taken for one of them. One rule for the writer, for whoever clears what an
// interrupted run left, and for whoever reads a folder of grids and must pass such entries over.
inline constexpr std::string_view hiddenMark = ".gridexport-";
inline constexpr std::size_t hiddenTagLength = 8;

// A new tag: hiddenTagLength letters and digits, drawn at random.
std::string RandomHiddenTag();
// Whether `tag` is one that RandomHiddenTag may give.
bool IsHiddenTag(std::string_view tag);

// The folder, in DEST's folder, where a run writes its files until it renames them onto their final names:
// ".gridexport-" + `tag` + ".work".
std::string WorkFolderName(const std::string& tag);
// The folder, beside a stack's folder, where a stack builds the folder's new content until the two are exchanged:
// ".gridexport-" + `tag` + ".stack". After an exchange that a run did not finish it is the stack's earlier folder.
std::string StagingFolderName(const std::string& tag);
bool IsWorkFolderName(std::string_view name);
bool IsStagingFolderName(std::string_view name);

// The list that a stack writes into its folder just before the exchange, of the entries the new folder replaces
// and the links it carried: ".gridexport-" + `tag` + ".replaced". After an exchange it stands in the earlier folder,
// so that a run that did not finish taking that folder away leaves what the next run needs to finish it.
std::string ReplacedListName(const std::string& tag);
bool IsReplacedListName(std::string_view name);

// The file that marks a staging folder as one still being built (its files are the run's own or links of files
// that live on in the stack's folder), as against the earlier folder of an interrupted exchange.
inline constexpr std::string_view buildingMarkName = ".gridexport-building";

// The name under which an earlier version wrote a stack's recipe under way: ".gridexport-recipe." + `tag` +
// ".toml"; still a leftover of this program's.
std::string HiddenRecipeName(const std::string& tag);
bool IsHiddenRecipeName(std::string_view fileName);

// Whether `name` (no folder) is an entry of this program's under way or left by a run that did not end: a work or
// staging folder, the building mark, an earlier version's recipe under way, a reprojection's copy.
bool IsProgramsHiddenName(std::string_view name);

}  // namespace gridexport
