#pragma once

#include "CoorSys.h"
#include "DataEngine.h"
#include "HostEngine.h"
#include "Localization.h"
#include "ReprojectionNet.h"
#include "SystemString.h"
#include "VLSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace kesto::engine {

// The host engine on GDAL and PROJ.
class GdalHostEngine final : public HostEngine {
public:
    explicit GdalHostEngine(CultureInfo systemCulture) : m_localization(std::move(systemCulture)) {}

    // A layer for the byte, real-valued and colour grid types; null for any other type.
    VLLayer* NewLayer(VLSystem::SpatialDataEnum type) override;
    void DeleteLayerFiles(const std::u16string& fileName) override;
    // A non-grid type for a file that GDAL cannot open as a raster; raises BaseException for a grid that is not
    // north-up.
    VLSystem::SpatialDataEnum DataType(const std::u16string& path) override;
    // Both systems undefined and false for a file that GDAL cannot open; raises BaseException when the file's
    // system has no ESRI form the catalogue covers.
    bool GetProjection(const std::u16string& path, GeoCoorSys* geoCoorSys, PrjCoorSys* prjCoorSys) override;
    bool GetFreeDiskSpace(const std::u16string& path, std::uint64_t& freeBytes) override;
    std::string ObjectTypeToString(VLSystem::ObjectsEnum kind) override;

    PrjBase* ProjectionCatalogue() override;
    SystemString EsriProjectionName(int code) override;

    // The handles are the addresses of the descriptions that ParseTargetSystem made.
    std::intptr_t ProjectionToU(Projection* projection) override;
    std::intptr_t CoorSysToU(CoorSys* coorSys) override;
    // The source handles are the addresses of a GeoCoorSys and a PrjCoorSys (0 for none) that the engine filled.
    std::uint32_t Compatibility(std::intptr_t targetCoorSys, std::intptr_t targetProjection,
                                std::intptr_t sourceGeoCoorSys, std::intptr_t sourcePrjCoorSys) override;
    std::unique_ptr<ReprojectionBridge> NewBridge() override;

    LocalizationManager* Localization() override { return &m_localization; }

private:
    LocalizationManager m_localization;
};

}  // namespace kesto::engine
