#pragma once

#include "ExportJob.h"
#include "SourceSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// The name under which a stack's folder keeps the recipe it was made with: a dot-file, which whoever reads a folder
// of grids (--check-stack, modelling tools) passes over.
inline constexpr const char* keptRecipeName = ".gridexport-recipe.toml";

// What the folder's recipe says of one output: the source's settings as they were resolved, and its output's stem.
struct KeptSource {
    SourceSettings settings;
    std::string stem;
    // The resampling the warp used; empty when it is unknown.
    std::string resampling;
};

// The recipe of a run as TOML that --recipe reads back: the program's version, the run's settings, and for each
// output its source's absolute path, size and modification time and every setting resolved, so that running it
// again writes the same grids.
std::string KeptRecipeText(const ExportJob& job, const std::vector<KeptSource>& sources);

// The recipe of a stack, written into the run's work folder with the grids and put in place with them only when the
// run is kept: with the whole work folder, or by a rename into the stack's folder.
class KeptRecipe {
public:
    // Writes `text` into `workFolder`, to be kept in `folder`. Raises std::runtime_error naming the file when it
    // cannot be written.
    KeptRecipe(const std::string& workFolder, const std::string& folder, const std::string& text);
    KeptRecipe(const KeptRecipe&) = delete;
    KeptRecipe& operator=(const KeptRecipe&) = delete;
    ~KeptRecipe() = default;

    const std::string& Final() const { return m_final; }
    // Renames it into the stack's folder; gives the final name. Raises std::runtime_error naming the file when the
    // rename fails.
    std::string PutInPlace();

private:
    std::string m_written;
    std::string m_final;
};

}  // namespace gridexport
