#pragma once

#include "VLSystem.h"

namespace KESTO::Solvers {

// The three grid types that the source and size checks accept.
inline bool IsAcceptedGridType(VLSystem::SpatialDataEnum type) {
    return type == VLSystem::spatialFloatGrid || type == VLSystem::spatialColorGrid ||
           type == VLSystem::spatialByteGrid;
}

}  // namespace KESTO::Solvers
