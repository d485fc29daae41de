#pragma once

#include "Options.h"
#include "ReadObservations.h"

#include <string>
#include <vector>

namespace gridexport {

struct ExportWarning {
    // Stable: one of WarningKinds().
    std::string id;
    std::string text;
};

// What a successful export of `source` wrote less exactly than the source holds, each once: a system stated for
// it (`statedSystem`, as -s takes it; empty for none) over one that the file states itself, cells that the
// 32-bit floats changed, cells that six decimals keep with fewer than two digits, a declared no-data value that
// the cells cannot carry, an ArcView header whose six decimals misplace the grid, a coordinate system that no
// .prj can state (when none was written), and a grid warped onto a template (`warped`) that holds no data cell.
std::vector<ExportWarning> WarningsAbout(const std::string& source, const std::string& statedSystem, Format format,
                                         const std::string& grid, bool projectionWritten, bool warped,
                                         const ReadObservations& observations);

// The header of a written grid file: its first six lines.
std::string HeaderOf(const std::string& grid);

}  // namespace gridexport
