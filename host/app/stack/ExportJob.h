#pragma once

#include "ExportWarnings.h"
#include "Options.h"
#include "SourceSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// An export as the command line asks for it: one source to DEST, one source onto a template's grid to DEST, or a
// stack of sources onto a template's grid into a folder.
struct ExportJob {
    Format format = &arcViewDialect;
    // The exporter's own reprojection (-t).
    std::optional<std::string> target;
    // The grid that every source is warped onto first (--like).
    std::optional<std::string> templatePath;
    // The template's no-data cells are no-data in every output.
    bool mask = false;
    // The folder holds only the run's grids (--prune).
    bool prune = false;
    // A stack: each source to DIR/<its name>.asc.
    std::optional<std::string> folder;
    // Each source with its own settings, resolved.
    std::vector<SourceSettings> sources;
    // Without a folder: the one source to DEST.
    std::string dest;
    // Parallel exports of a stack; unset: the CPUs the process may use.
    std::optional<unsigned> jobs;
    // The system culture named (--culture, culture), which the folder's recipe keeps.
    std::optional<std::string> culture;
    bool checkOnly = false;
    bool verbose = false;
    // What the job found before anything runs (a source of a kept recipe that changed since), for the run to tell
    // first.
    std::vector<ExportWarning> warnings;
};

// The job that the options ask for: the run's settings and each source's, resolved once (a recipe's source takes
// its own keys over the run's; --categorical marks the sources that are the same file; a kept recipe's source whose
// file changed since is a source-changed warning). Raises UsageError.
ExportJob JobOf(const Options& options);

}  // namespace gridexport
