#pragma once

#include "CancelRequest.h"
#include "Options.h"
#include "Reporter.h"
#include "Session.h"

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// Sources exported onto the grid of a template, as the command line asks for them.
struct StackJob {
    Format format = Format::arcView;
    std::string templatePath;
    // nearest, bilinear or cubic; unset: by each source's kind.
    std::optional<std::string> resampling;
    // A stack: each source to DIR/<stem>.asc.
    std::optional<std::string> folder;
    std::vector<std::string> sources;
    // Without a folder: the one source to DEST.
    std::string dest;
    // Parallel exports; unset: the number of cores.
    std::optional<unsigned> jobs;
    bool porcelain = false;
    bool verbose = false;
};

StackJob StackJobOf(const Options& options);

// Warps each source onto the template's grid and exports it, each on a worker of its own with an exporter object
// of its own (at most `jobs` at once), telling `reporter` the stages, the stack's progress (the mean of the
// sources'), a warning for each source not written and, once the stack is kept, its files; a stack then checks
// that the headers' grid lines are identical. The outcome: exported when every source was written and the
// headers describe one grid, failed otherwise, cancelled when `cancel` was requested, and then no file of the
// stack is kept. Raises nothing.
Outcome RunStack(const Session& session, const StackJob& job, Reporter& reporter, CancelRequest& cancel);

}  // namespace gridexport
