#pragma once

#include "ExportJob.h"
#include "Options.h"
#include "SourceSettings.h"

#include <cstdint>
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

// What the folder's recipe keeps of a source's file, to tell on a later run whether it is the file read then.
struct FileFacts {
    std::int64_t size = 0;
    // The modification time in UTC with nanoseconds, as ISO 8601: 2026-12-25T10:04:05.123456789Z.
    std::string modified;
};

// The facts of the local file that `source` reads (a subdataset's file, an archive); nothing for a name that no
// local file carries, or a file that is not there.
std::optional<FileFacts> FactsOf(const std::string& source);

// How a source of a kept recipe differs from the file it was then, by the facts that the recipe keeps, as a
// warning's text naming the recipe's line and the file; nothing when it is the same, or the recipe keeps none.
std::optional<std::string> ChangeSince(const SourceKeys& kept);

// The recipe of a run as TOML that --recipe reads back: the program's version, the run's settings, and for each
// output its source's path (every symbolic link of its file resolved), its file's size and modification time and
// every setting resolved (a system that a file states, by its text; the culture only for a dialect that takes one), so
// that running it again writes the same grids.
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
