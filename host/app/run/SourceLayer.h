#pragma once

#include "DataEngine.h"
#include "SystemString.h"
#include "VLSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gridexport {

// A grid opened read-only through the engine, as the host opens a layer of its map, and released on every way
// out. The export needs no write access to it.
class SourceLayer {
public:
    // Raises std::runtime_error in plain words when the raster cannot be read or is not a byte, real or colour
    // grid.
    explicit SourceLayer(const std::string& path);
    SourceLayer(const SourceLayer&) = delete;
    SourceLayer& operator=(const SourceLayer&) = delete;
    ~SourceLayer();

    VLSystem::SpatialDataEnum Type() const { return m_type; }
    // The grid layer; null for a layer that is no grid.
    VLGridLayer* Grid() const { return dynamic_cast<VLGridLayer*>(m_layer); }
    // The host's layer list that the exporter's operations take.
    std::intptr_t List() { return reinterpret_cast<std::intptr_t>(&m_list); }

private:
    VLSystem::SpatialDataEnum m_type;
    VLLayer* m_layer;
    std::vector<VLLayer*> m_list;
};

}  // namespace gridexport
