/*
 * Finds what interrupted runs left in one folder, removes what can go and words the result as
 * warnings. RemoveLeftovers judges each entry by its name and, for staging folders, by its
 * contents: work folders and staging folders with nothing of a person's are removed, other staging
 * folders are only reported, and stray files are unlinked. Before acting in any of the three cases
 * it depends on the entry not being held, so a living run keeps its files. LeftoverTexts then
 * turns the returned lists into text.
 */
#include "Leftovers.h"

#include "HeldFiles.h"
#include "HiddenNames.h"
#include "ReprojectedCopyName.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace gridexport {

namespace {

// A staging folder still being built, or an empty one (the probe of whether folders can be exchanged): nothing of a
// person's is in it.
bool HoldsNothingOfAPersons(const std::filesystem::path& folder) {
    // Errors read as false in both tests, so a folder that cannot be examined counts as holding
    // something and is reported instead of removed.
    std::error_code ignored;
    return std::filesystem::is_regular_file(folder / buildingMarkName, ignored) ||
           std::filesystem::is_empty(folder, ignored);
}

}  // namespace

Leftovers RemoveLeftovers(const std::string& folder, bool stagingOnly) {
    Leftovers found;
    std::error_code unreadable;
    for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
        const std::string name = entry.path().filename().string();
        const std::string path = entry.path().string();
        if (stagingOnly && !IsStagingFolderName(name)) {
            continue;
        }
        if (IsWorkFolderName(name) || (IsStagingFolderName(name) && HoldsNothingOfAPersons(entry.path()))) {
            if (kesto::engine::RemoveFolderIfUnheld(path)) {
                found.removed.push_back(name);
            }
        } else if (IsStagingFolderName(name)) {
            // A held folder belongs to a run still at work and is passed over without a word.
            if (!kesto::engine::IsHeld(path)) {
                found.earlierFolders.push_back(path);
            }
        } else if (IsHiddenRecipeName(name) || IsReplacedListName(name) || kesto::engine::IsReprojectedCopyName(name)) {
            if (kesto::engine::RemoveIfUnheld(path)) {
                // The sidecar goes only after its file is gone; its absence is no error, so the
                // result is not looked at.
                found.removed.push_back(name);
                ::unlink((path + ".aux.xml").c_str());
            }
        }
    }
    // Directory order is unspecified; sorting gives the same message for the same leftovers.
    std::sort(found.removed.begin(), found.removed.end());
    std::sort(found.earlierFolders.begin(), found.earlierFolders.end());
    return found;
}

std::vector<std::string> LeftoverTexts(const Leftovers& found, const std::string& folder) {
    std::vector<std::string> texts;
    if (!found.removed.empty()) {
        std::string names;
        for (const std::string& name : found.removed) {
            names += (names.empty() ? "" : ", ") + name;
        }
        texts.push_back("removed " + std::to_string(found.removed.size()) +
                        (found.removed.size() == 1 ? " hidden entry" : " hidden entries") +
                        " that an interrupted export left in " + folder + ": " + names);
    }
    for (const std::string& earlier : found.earlierFolders) {
        texts.push_back(earlier +
                        " is the earlier folder of a stack whose run was interrupted after it put the new "
                        "folder in place; it may hold files of yours: move what you need out of it, then "
                        "remove it");
    }
    return texts;
}

}  // namespace gridexport
