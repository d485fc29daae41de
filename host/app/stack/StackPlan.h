#pragma once

#include "SourceSettings.h"

#include <string>
#include <vector>

namespace gridexport {

// Where each source of a stack is written: DIR/<stem of the source>.asc and the .prj beside it.
struct StackEntry {
    std::string source;
    std::string grid;
    std::string projection;
};

// The name a source's outputs take in a stack: the stem of its file, or for a subdataset (NETCDF:"sub.nc":u) the
// stem of its file and the variable's name (sub_u), so that the variables of one file are written apart.
std::string OutputStem(const std::string& source);

// The outputs of a stack, in the order of the sources, each under the name its settings give or its own stem. Raises
// std::runtime_error, before anything is written, when two sources would write the same file (the same stem, or a
// source named twice), or, when no source is read band by band, when an output would overwrite a file that GDAL
// reads with a source or the template (see CheckOutputs).
std::vector<StackEntry> PlanStack(const std::vector<SourceSettings>& sources, const std::string& folder,
                                  const std::string& templatePath);

}  // namespace gridexport
