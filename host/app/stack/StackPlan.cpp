#include "StackPlan.h"

#include "Platform.h"
#include "SystemString.h"

#include <filesystem>
#include <map>
#include <stdexcept>

namespace gridexport {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    return Platform::IsSameFile(Utf8ToUtf16(a), Utf8ToUtf16(b));
}

}  // namespace

void CheckOutputs(const StackEntry& entry, const std::vector<std::string>& sources, const std::string& templatePath) {
    const std::string templateProjection = Utf16ToUtf8(Platform::ReplaceExtension(Utf8ToUtf16(templatePath), u".prj"));
    for (const std::string& output : {entry.grid, entry.projection}) {
        for (const std::string& source : sources) {
            if (output == source || SameFile(source, output)) {
                throw std::runtime_error("the output " + output + " would overwrite the source " + source);
            }
        }
        if (output == templatePath || SameFile(templatePath, output) || SameFile(templateProjection, output)) {
            throw std::runtime_error("the output " + output + " would overwrite the template " + templatePath +
                                     " or its projection file");
        }
    }
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the command line's order, folder then template
std::vector<StackEntry> PlanStack(const std::vector<std::string>& sources, const std::string& folder,
                                  const std::string& templatePath) {
    std::vector<StackEntry> entries;
    std::map<std::string, std::string> sourceOfGrid;
    for (const std::string& source : sources) {
        const std::string stem = std::filesystem::path(source).stem().string();
        if (stem.empty() || stem == "." || stem == "..") {
            throw std::runtime_error("the source " + source + " has no file name to name its output after");
        }
        const std::filesystem::path base = std::filesystem::path(folder) / stem;
        StackEntry entry{source, base.string() + ".asc", base.string() + ".prj"};
        const auto [known, added] = sourceOfGrid.emplace(entry.grid, source);
        if (!added) {
            throw std::runtime_error("the sources " + known->second + " and " + source + " would both be written to " +
                                     entry.grid + "; rename one of them or export them into different folders");
        }
        CheckOutputs(entry, sources, templatePath);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace gridexport
