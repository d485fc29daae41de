#pragma once

// The three roads a source takes through the program, as the fault tests drive them: exported alone to DEST, onto
// a template to DEST (--like), or as a source of a stack (--like -o DIR).

#include "KeptRecipe.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace faults {

enum class Road { single, onTemplate, stack };

struct RoadCase {
    const char* name;
    Road road;
};

inline const auto everyRoad = ::testing::Values(
    RoadCase{"Single", Road::single}, RoadCase{"OnATemplate", Road::onTemplate}, RoadCase{"Stack", Road::stack});

inline std::string RoadName(const ::testing::TestParamInfo<RoadCase>& info) { return info.param.name; }

// A test on each road: the sources' folder with the template, and the folder the outputs go to.
class OnEveryRoad : public ::testing::TestWithParam<RoadCase> {
protected:
    // The command line that exports `source` to out/<name>.asc on this road (out/ itself for a stack, whose
    // outputs take the source's name).
    std::vector<std::string> Arguments(const std::string& source, const std::string& name,
                                       std::vector<std::string> options = {}) const {
        switch (GetParam().road) {
            case Road::single:
                break;
            case Road::onTemplate:
                options.insert(options.end(), {"--like", templatePath});
                break;
            case Road::stack:
                options.insert(options.end(), {"--like", templatePath, "-o", out.path().string(), source});
                return options;
        }
        options.insert(options.end(), {source, out / (name + ".asc")});
        return options;
    }

    // The files a written export keeps: `files`, and on the road of a stack the recipe that its folder keeps.
    std::set<std::string> Kept(std::set<std::string> files) const {
        if (GetParam().road == Road::stack) {
            files.insert(gridexport::keptRecipeName);
        }
        return files;
    }

    fakes::TempDir sources;
    fakes::TempDir out;
    const std::string templatePath = sources / "template.tif";
};

}  // namespace faults
