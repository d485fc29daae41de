#pragma once

#include "CancelRequest.h"
#include "ExportJob.h"
#include "Reporter.h"
#include "Session.h"

namespace gridexport {

// Runs every source of the job on the one road of a source (check, optional warp, export, outcome), each on a
// worker with an exporter object of its own (at most `jobs` at once), with one poller for the progress and the
// cancellation; tells `reporter` the stages, the progress, the warnings, the stack's events and the files kept.
// A single export is a stack of one in all but what it tells. What the sources wrote is put in place only when
// the run is kept: a cancelled run (and every source not written) leaves every file as it was. A stack's
// outcome: exported when every source was written and the headers describe one grid, failed otherwise. Raises
// nothing.
Outcome RunExport(const Session& session, const ExportJob& job, Reporter& reporter, CancelRequest& cancel);

}  // namespace gridexport
