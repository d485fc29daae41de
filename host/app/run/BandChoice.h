#pragma once

#include "ExportWarnings.h"
#include "GdalEngine.h"

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// What the choice of a source's band tells the user before anything is written.
struct BandVerdict {
    // Why the source cannot be exported so: the band named is not one of its bands, or a no-data value is asked
    // of a colour image, whose grey grid declares 0.
    std::optional<std::string> refusal;
    // A band chosen by default among several (bands); packed values written as stored (packed).
    std::vector<ExportWarning> warnings;
};

// The verdict on exporting `band` (0: the default one) of a source with `bands`, unpacked or not, with a no-data
// value of the program's or not.
BandVerdict JudgeBandChoice(const SourceBands& bands, int band, bool unscale, bool noData);

}  // namespace gridexport
