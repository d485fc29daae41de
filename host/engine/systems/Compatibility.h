#pragma once

#include "CoorSys.h"
#include "ReprojectionNet.h"

#include <cstdint>

namespace kesto::engine {

// The answers of the reprojection bridge's compatibility test.
enum CompatibilityCode : std::uint32_t {
    reprojectionNeeded = 0,  // the systems differ and the source can be transformed to the target
    sameSystem = 1,          // the grid is in the target system already
    noTransformation = 2,    // the source has no system, or none that leads to the target
    targetUnusable = 4,      // the target descriptions are missing or not the engine's
};

// Compares a source system, as the engine described it, with a target. The source is taken as its ESRI statement
// says, which is what the exported projection file will state; the target is compared in its ESRI statement too,
// so that what both files would say decides whether the systems are the same.
std::uint32_t CompareSystems(const CoorSys* targetCoorSys, const Projection* targetProjection,
                             const GeoCoorSys* sourceGeographic, const PrjCoorSys* sourceProjected);

}  // namespace kesto::engine
