/*
 * Works out the output paths of a stack and refuses a plan in which files would collide. PlanStack
 * takes a stem from OutputStem for each source, builds the two paths in the folder and passes them
 * to CheckOutputs, which compares them with every source and with the template. The first conflict
 * raises, so a caller gets either a complete plan or none.
 */
#include "StackPlan.h"

#include "Platform.h"
#include "SystemString.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace gridexport {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    return Platform::IsSameFile(Utf8ToUtf16(a), Utf8ToUtf16(b));
}

// A GDAL subdataset name, DRIVER:"FILE":VARIABLE or DRIVER:FILE:VARIABLE (NETCDF, HDF5, GPKG, ...): its file and its
// variable; nothing for a plain path.
std::optional<std::pair<std::string, std::string>> Subdataset(const std::string& source) {
    // A driver name needs two or more capitals, digits or underscores before the first colon, so
    // C:/dem.tif, with one letter there, stays a plain path.
    const std::size_t colon = source.find(':');
    if (colon == std::string::npos || colon < 2 ||
        !std::all_of(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; })) {
        return std::nullopt;
    }
    const std::string rest = source.substr(colon + 1);
    std::size_t fileEnd = std::string::npos;
    std::string file;
    if (!rest.empty() && rest.front() == '"') {
        fileEnd = rest.find('"', 1);
        if (fileEnd == std::string::npos) {
            return std::nullopt;
        }
        file = rest.substr(1, fileEnd - 1);
        ++fileEnd;
    } else {
        // Splits at the last colon, because an unquoted file may hold one itself: C:/d/sub.nc:u
        // gives C:/d/sub.nc and u.
        fileEnd = rest.rfind(':');
        file = fileEnd == std::string::npos ? rest : rest.substr(0, fileEnd);
    }
    // Without a second colon fileEnd is npos, or the length of rest after a closing quote; both
    // meet the size test before rest is indexed.
    if (fileEnd >= rest.size() || rest[fileEnd] != ':') {
        return std::nullopt;
    }
    std::string variable = rest.substr(fileEnd + 1);
    // A variable inside groups (/group/u) is named by its last part.
    variable = variable.substr(variable.find_last_of('/') == std::string::npos ? 0 : variable.find_last_of('/') + 1);
    if (file.empty() || variable.empty()) {
        return std::nullopt;
    }
    return std::make_pair(file, variable);
}

}  // namespace

std::string OutputStem(const std::string& source) {
    if (const auto subdataset = Subdataset(source)) {
        return std::filesystem::path(subdataset->first).stem().string() + "_" + subdataset->second;
    }
    return std::filesystem::path(source).stem().string();
}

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
        const std::string stem = OutputStem(source);
        // A path that ends in a separator has an empty stem, and .. is its own stem; neither can
        // name a file.
        if (stem.empty() || stem == "." || stem == "..") {
            throw std::runtime_error("the source " + source + " has no file name to name its output after");
        }
        const std::filesystem::path base = std::filesystem::path(folder) / stem;
        // The extension is appended, not replaced, so dem.v2.tif keeps its whole stem and becomes
        // dem.v2.asc.
        StackEntry entry{source, base.string() + ".asc", base.string() + ".prj"};
        // emplace leaves an existing entry alone, so known still names the earlier source for the
        // message.
        const auto [known, added] = sourceOfGrid.emplace(entry.grid, source);
        if (!added) {
            throw std::runtime_error("the sources " + known->second + " and " + source + " would both be written to " +
                                     entry.grid + "; rename one of them or export them into different folders");
        }
        // Checked against all the sources, not just this one: with folder out, a.tif would be
        // written over a second source out/a.asc.
        CheckOutputs(entry, sources, templatePath);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace gridexport
