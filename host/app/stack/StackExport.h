#pragma once

#include "CancelRequest.h"
#include "Options.h"
#include "Reporter.h"
#include "Session.h"

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// An export as the command line asks for it: one source to DEST, one source onto a template's grid to DEST, or a
// stack of sources onto a template's grid into a folder.
struct ExportJob {
    Format format = Format::arcView;
    // The exporter's own reprojection (-t).
    std::optional<std::string> target;
    // The coordinate system that the sources are read with, instead of their own (-s).
    std::optional<std::string> sourceSystem;
    // The grid that every source is warped onto first (--like).
    std::optional<std::string> templatePath;
    // nearest, bilinear or cubic; unset: by each source's kind.
    std::optional<std::string> resampling;
    // The band of each source (from 1); unset: band 1 of a raster of several bands, a colour image's colour.
    std::optional<int> band;
    // Every band of each source as a grid of its own, to <stem>_b<N>.asc.
    bool allBands = false;
    // The no-data value of every output; unset: each source's own.
    std::optional<double> noData;
    // The template's no-data cells are no-data in every output.
    bool mask = false;
    // The sources resampled by nearest neighbour whatever the resampling.
    std::vector<std::string> categorical;
    // Packed values written unpacked.
    bool unscale = false;
    // A stack: each source to DIR/<stem>.asc.
    std::optional<std::string> folder;
    std::vector<std::string> sources;
    // Without a folder: the one source to DEST.
    std::string dest;
    // Parallel exports of a stack; unset: the CPUs the process may use.
    std::optional<unsigned> jobs;
    bool checkOnly = false;
    bool verbose = false;
};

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
