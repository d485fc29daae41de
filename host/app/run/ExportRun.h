#pragma once

#include "CancelRequest.h"
#include "Options.h"
#include "Reporter.h"
#include "Session.h"

#include <optional>
#include <string>

namespace gridexport {

// One export as the command line asks for it.
struct ExportJob {
    Format format = Format::arcView;
    std::optional<std::string> target;
    std::string source;
    std::string dest;
    bool checkOnly = false;
    bool verbose = false;
};

ExportJob JobOf(const Options& options);

// Runs one export through its stages (check, reproject when the target asks for it, export on a worker thread),
// telling `reporter` each stage, the progress, the warnings and the files kept; gives the outcome, which the
// caller reports. `cancel` is honoured in every stage; a cancelled or failed export keeps no file it wrote.
// Raises nothing.
Outcome RunExport(const Session& session, const ExportJob& job, Reporter& reporter, const CancelRequest& cancel);

}  // namespace gridexport
