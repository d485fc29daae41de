#pragma once

#include "Options.h"

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// What a recipe file states: the run's settings, named as the long options (those it leaves out unset), and its
// sources, each with the keys it sets over the run's. Paths count from the recipe's folder.
struct Recipe {
    std::optional<std::string> like;
    std::optional<std::string> outputDir;
    std::optional<Format> format;
    std::optional<std::string> culture;
    std::optional<double> noData;
    std::optional<bool> mask;
    std::optional<bool> prune;
    std::optional<std::string> resampling;
    std::optional<unsigned> jobs;
    std::optional<int> band;
    std::optional<bool> allBands;
    std::optional<std::string> sourceSystem;
    std::optional<bool> unscale;
    std::vector<SourceKeys> sources;
};

// The recipe at `path` (TOML). Raises UsageError naming the file, the line and the key for a file that cannot be
// read or is no TOML, an unknown key, a value of the wrong type or out of range, a source without a path and a
// path that names no file.
Recipe ReadRecipe(const std::string& path);

// The options with the recipe that they name taken in: each of its settings that the command line leaves unset,
// and its sources. Raises UsageError as ReadRecipe does, and when SOURCE arguments stand beside the recipe.
void TakeRecipe(Options& options, bool formatGiven, std::vector<std::string>& positional);

}  // namespace gridexport
