#pragma once

#include "CoorSys.h"
#include "ReprojectionNet.h"

#include <cstdint>

namespace KESTO::Solvers {

enum class CompatibilityVerdict { reproject, exportAsIs, impossible };

// 0 asks for a reprojection; otherwise exactly one of the bits 2 and 4 makes it impossible, and any other code
// leaves the grid in its own system.
CompatibilityVerdict ReadCompatibility(std::uint32_t code);

// The bridge's code for a source system against the host's target.
std::uint32_t SourceCompatibility(CoorSys* coorSys, Projection* projection, GeoCoorSys* sourceGeo,
                                  PrjCoorSys* sourcePrj);

[[noreturn]] void RaiseReprojectionImpossible();

}  // namespace KESTO::Solvers
