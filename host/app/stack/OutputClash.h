#pragma once

#include "SourceSettings.h"
#include "StackPlan.h"

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// Raises std::runtime_error, before anything is written, when an output of `entries` (its grid or its projection
// file, and the kept recipe of a stack's `folder`) would overwrite a file that GDAL reads with one of `sources` or
// with the template at `templatePath` (empty for none): the source or the template itself, or a file beside it
// that GDAL takes into it (.prj, .hdr, .aux.xml, a world file, .ovr, ...). Each source's file is opened once for
// its list, and closed again.
void CheckOutputs(const std::vector<StackEntry>& entries, const std::vector<SourceSettings>& sources,
                  const std::string& templatePath, const std::optional<std::string>& folder = std::nullopt);

}  // namespace gridexport
