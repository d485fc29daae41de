#pragma once

#include "DataEngine.h"

#include <cstdint>
#include <vector>

namespace KESTO::Solvers {

// The host's layer list behind a handle: the address of a std::vector<VLLayer*>.
using LayerList = std::vector<VLLayer*>;

inline std::intptr_t LayerListHandle(LayerList& list) { return reinterpret_cast<std::intptr_t>(&list); }

// The first layer of a non-zero handle's list; null for an empty list.
inline VLLayer* FirstLayer(std::intptr_t handle) {
    const auto* list = reinterpret_cast<const LayerList*>(handle);
    return list->empty() ? nullptr : list->front();
}

inline bool IsGrid(VLSystem::SpatialDataEnum type) { return (type & VLSystem::spatialGridFlag) != 0; }

}  // namespace KESTO::Solvers
