#include "StackPlan.h"

#include "FoldedCase.h"
#include "OutputClash.h"
#include "Platform.h"
#include "SourceIdentity.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace gridexport {

std::string OutputStem(const std::string& source) {
    if (const std::optional<SubdatasetName> subdataset = SubdatasetOf(source)) {
        // A variable inside groups (/group/u) is named by its last part.
        const std::string& variable = subdataset->variable;
        const std::size_t slash = variable.find_last_of('/');
        const std::string last = slash == std::string::npos ? variable : variable.substr(slash + 1);
        if (!last.empty()) {
            return std::filesystem::path(subdataset->file).stem().string() + "_" + last;
        }
    }
    return std::filesystem::path(source).stem().string();
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the command line's order, folder then template
std::vector<StackEntry> PlanStack(const std::vector<SourceSettings>& sources, const std::string& folder,
                                  const std::string& templatePath) {
    std::vector<StackEntry> entries;
    std::map<std::string, std::pair<std::string, std::string>> sourceOfGrid;
    for (const SourceSettings& settings : sources) {
        const std::string& source = settings.path;
        const std::string stem = settings.name.empty() ? OutputStem(source) : settings.name;
        if (stem.empty() || stem == "." || stem == "..") {
            throw std::runtime_error("the source " + source + " has no file name to name its output after");
        }
        const std::filesystem::path base = std::filesystem::path(folder) / stem;
        StackEntry entry{source, base.string() + ".asc", base.string() + ".prj"};
        // Names that differ only in case are one file on a disk that ignores case.
        const auto [known, added] = sourceOfGrid.emplace(FoldedCase(entry.grid), std::pair{source, entry.grid});
        if (!added) {
            const auto& [first, itsGrid] = known->second;
            throw std::runtime_error("the sources " + first + " and " + source + " would both be written to " +
                                     (itsGrid == entry.grid
                                          ? entry.grid
                                          : itsGrid + " and " + entry.grid + ", one file on a disk that ignores case " +
                                                "(exFAT and FAT USB sticks, Windows, macOS)") +
                                     "; rename one of them or export them into different folders");
        }
        entries.push_back(std::move(entry));
    }
    // A source read band by band writes its bands under names of their own, which its caller checks.
    if (std::none_of(sources.begin(), sources.end(), [](const SourceSettings& source) { return source.allBands; })) {
        CheckOutputs(entries, sources, templatePath, folder);
    }
    return entries;
}

}  // namespace gridexport
