#pragma once

#include "CoorSys.h"
#include "DataEngine.h"
#include "GdalRaster.h"
#include "GdalRasterMap.h"
#include "SystemCache.h"
#include "VLSystem.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace kesto::engine {

// The file behind an open raster.
class GdalDataFile final : public DataFile {
public:
    explicit GdalDataFile(const GdalRaster& raster) : m_raster(raster) {}
    // The size of the dataset's main file, or for a virtual raster the bytes of its cells; raises BaseException
    // when it cannot be found.
    std::uint64_t GetLength() override;

private:
    const GdalRaster& m_raster;
};

// The data access of an open raster: its coordinate systems, file and raster map.
class GdalSpatialAPI final : public SpatialAPI {
public:
    // Takes the state of the raster's files at once, so that its systems are those of the file as it was opened,
    // and describes them when they are first asked for: a run that writes nothing of them (a source warped onto a
    // template) never pays PROJ for them. A raster whose system cannot be stated still opens.
    explicit GdalSpatialAPI(const GdalRaster& raster);

    // Both raise BaseException, at every call, when the raster's system has no ESRI form the catalogue covers.
    GeoCoorSys* getCoorSystem() override;
    PrjCoorSys* getProjection() override;
    DataFile* getFile() override { return &m_file; }
    // The one raster map for index 0; null for any other index.
    RasterMap* getRasterMap(int index) override { return index == 0 ? &m_map : nullptr; }
    VLSystem::ObjectsEnum getObjectType(int index) override;

private:
    // Describes the systems once, whichever thread asks first; raises what `getCoorSystem` raises.
    void Describe();

    const GdalRaster& m_raster;
    GdalDataFile m_file;
    GdalRasterMap m_map;
    const SystemCache::Opening m_opening;
    std::once_flag m_described;
    std::optional<std::string> m_systemsFailure;
    GeoCoorSys m_geographic;
    PrjCoorSys m_projected;
};

}  // namespace kesto::engine
