#pragma once

#include <string>
#include <vector>

namespace gridexport {

// What runs that ended without cleaning up left in a folder, found while the run holds the folder.
struct Leftovers {
    // Removed: entries of this program's that no process holds (work folders with what they held, staging folders
    // still being built, an earlier version's recipes under way, reprojected copies), by name.
    std::vector<std::string> removed;
    // Left as they are: the earlier folders of stacks whose exchange was interrupted, which may hold a person's
    // files, by path.
    std::vector<std::string> earlierFolders;
};

// Clears `folder` of what interrupted runs left; only entries that carry the program's mark (see HiddenNames.h) and
// that no living run holds are touched. With `stagingOnly`, only stacks' staging folders (the parent of a stack's
// folder holds those of its stacks, beside what other runs into that parent left for them to clear).
Leftovers RemoveLeftovers(const std::string& folder, bool stagingOnly = false);

// The warnings of what RemoveLeftovers found in `folder`: the id "leftovers" and its text.
std::vector<std::string> LeftoverTexts(const Leftovers& found, const std::string& folder);

}  // namespace gridexport
