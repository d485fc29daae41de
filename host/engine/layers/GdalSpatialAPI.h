#pragma once

#include "CoorSys.h"
#include "DataEngine.h"
#include "GdalRaster.h"
#include "GdalRasterMap.h"
#include "VLSystem.h"

#include <cstdint>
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
    // Reads the systems at once, so that they are those of the file as it was opened; a raster whose system
    // cannot be stated still opens.
    explicit GdalSpatialAPI(const GdalRaster& raster);

    // Both raise BaseException, at every call, when the raster's system has no ESRI form the catalogue covers.
    GeoCoorSys* getCoorSystem() override;
    PrjCoorSys* getProjection() override;
    DataFile* getFile() override { return &m_file; }
    // The one raster map for index 0; null for any other index.
    RasterMap* getRasterMap(int index) override { return index == 0 ? &m_map : nullptr; }
    VLSystem::ObjectsEnum getObjectType(int index) override;

private:
    void RaiseSystemsFailure() const;

    const GdalRaster& m_raster;
    GdalDataFile m_file;
    GdalRasterMap m_map;
    std::optional<std::string> m_systemsFailure;
    GeoCoorSys m_geographic;
    PrjCoorSys m_projected;
};

}  // namespace kesto::engine
