#pragma once

#include "CancelRequest.h"
#include "Reporter.h"

#include <memory>

namespace gridexport {

struct ReporterSettings {
    bool quiet = false;
    // The progress lines on standard output beside the person's display.
    bool porcelain = false;
};

// The program's reporter: the person's display on standard error (a bar on a terminal unless the progress
// lines are on) and, with `porcelain`, the progress lines on standard output. A reader of the progress lines
// that goes away cancels the run.
std::unique_ptr<Reporter> MakeReporter(const ReporterSettings& settings, CancelRequest& cancel);

}  // namespace gridexport
