#include "StackCheck.h"

#include "AsciiLower.h"
#include "GridJudgement.h"
#include "HiddenNames.h"
#include "NameCheck.h"
#include "Platform.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace gridexport {

namespace fs = std::filesystem;

namespace {

bool HasGridExtension(const fs::path& path) { return AsciiLower(path.extension().string()) == ".asc"; }

struct FolderGrids {
    std::vector<fs::path> grids;
    // The hidden .asc and .prj files of an export under way or interrupted, by name.
    std::vector<std::string> leftovers;
};

// The grids of the folder in the order of their names; raises fs::filesystem_error when it cannot be listed.
// Files of other kinds (the stack's own recipe among them) are passed over.
FolderGrids GridsIn(const fs::path& folder) {
    FolderGrids found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code ignored;
        const std::string name = entry.path().filename().string();
        if (IsProgramsHiddenName(name)) {
            found.leftovers.push_back(Shown(name));
        } else if (HasGridExtension(entry.path()) && entry.is_regular_file(ignored)) {
            found.grids.push_back(entry.path());
        }
    }
    std::sort(found.grids.begin(), found.grids.end());
    std::sort(found.leftovers.begin(), found.leftovers.end());
    return found;
}

// The .prj beside a grid: the name with .prj, or with .PRJ as some writers spell it.
fs::path PrjBeside(const fs::path& grid) {
    fs::path lower = grid;
    lower.replace_extension(".prj");
    fs::path upper = grid;
    upper.replace_extension(".PRJ");
    std::error_code ignored;
    return !fs::exists(lower, ignored) && fs::exists(upper, ignored) ? upper : lower;
}

GridPlace PlaceOf(const fs::path& grid) {
    const fs::path prj = PrjBeside(grid);
    return {grid.string(), prj.string(), Shown(grid.filename().string()), Shown(prj.filename().string()),
            Shown(grid.string())};
}

}  // namespace

Outcome CheckStack(const std::string& folder, Reporter& reporter, CancelRequest& cancel) {
    const std::string folderName = Shown(folder);
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found) {
        return Usage("no such folder: " + folderName);
    }
    if (status.type() == fs::file_type::none) {
        return Failed("cannot read the folder " + folderName + " (" + error.message() + ")");
    }
    if (!fs::is_directory(status)) {
        return Usage("not a folder: " + folderName);
    }
    FolderGrids found;
    try {
        found = GridsIn(folder);
    } catch (const fs::filesystem_error& failure) {
        return Failed("cannot read the folder " + folderName + " (" + failure.code().message() + ")");
    }
    if (found.grids.empty()) {
        for (const std::string& leftover : found.leftovers) {
            reporter.Warning("leftovers", leftover +
                                              ": a hidden file that an interrupted export left, not a grid "
                                              "(remove it)");
        }
        return Failed("the folder " + folderName + " holds no .asc file" +
                      (found.leftovers.empty() ? "" : " but the leftovers of an interrupted export"));
    }
    std::vector<GridPlace> grids;
    for (const fs::path& path : found.grids) {
        grids.push_back(PlaceOf(path));
    }
    reporter.StageBegins({1, 1, "gridcheck",
                          "Reading the headers and cells of the " +
                              (grids.size() == 1 ? std::string("grid") : std::to_string(grids.size()) + " grids") +
                              " in " + folderName});
    const Judgement judgement =
        JudgeGrids(grids, found.leftovers, folderName,
                   {Platform::AvailableCores(), [&reporter](double percent) { reporter.Progress(percent); }, &cancel});
    if (judgement.cancelled) {
        return Cancelled();
    }
    TellJudgement(judgement, grids, reporter, true);
    return judgement.sound ? Checked(judgement.text) : Failed(judgement.text);
}

}  // namespace gridexport
