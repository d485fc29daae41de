#pragma once

#include "CancelRequest.h"
#include "Options.h"
#include "Reporter.h"
#include "Session.h"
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
};

// The job that the options ask for: the run's settings and each source's, resolved once (a recipe's source takes
// its own keys over the run's; --categorical marks the sources that are the same file). Raises UsageError.
ExportJob JobOf(const Options& options);

// Runs every source of the job on the one road of a source (check, optional warp, export, outcome), each on a
// worker with an exporter object of its own (at most `jobs` at once), with one poller for the progress and the
// cancellation; tells `reporter` the stages, the progress, the warnings, the stack's events and the files kept.
// A single export is a stack of one in all but what it tells. What the sources wrote is put in place only when
// the run is kept: a cancelled run (and every source not written) leaves every file as it was. A stack's
// outcome: exported when every source was written and the headers describe one grid, failed otherwise. Raises
// nothing.
Outcome RunExport(const Session& session, const ExportJob& job, Reporter& reporter, CancelRequest& cancel);

}  // namespace gridexport
