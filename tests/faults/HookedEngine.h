#pragma once

// The GDAL engine with hooks on the raster map that an export reads: a test cancels the export from a read, or
// hands out smaller bands so that a small file is read in several. Everything else is the GDAL engine's own.

#include "HostEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace faults {

struct MapHooks {
    // Rows per band instead of the engine's choice.
    std::optional<std::uint32_t> tileHeight{};
    // Called when the export asks for the tile height, before it opens its files.
    std::function<void()> onTileHeight{};
    // Called before each read with its first row.
    std::function<void(std::uint32_t firstRow)> beforeLoad{};
    // The first row of each read, in order.
    std::vector<std::uint32_t> loads{};
};

class HookedEngine final : public HostEngine {
public:
    explicit HookedEngine(std::shared_ptr<HostEngine> inner) : m_inner(std::move(inner)) {}

    MapHooks hooks;

    // The engine's layer behind one whose raster map runs the hooks.
    VLLayer* NewLayer(VLSystem::SpatialDataEnum type) override;
    void ReleaseLayer(VLLayer* layer) override;
    void DeleteLayerFiles(const std::u16string& fileName) override { m_inner->DeleteLayerFiles(fileName); }
    VLSystem::SpatialDataEnum DataType(const std::u16string& path) override { return m_inner->DataType(path); }
    bool GetProjection(const std::u16string& path, GeoCoorSys* geo, PrjCoorSys* prj) override {
        return m_inner->GetProjection(path, geo, prj);
    }
    bool GetFreeDiskSpace(const std::u16string& path, std::uint64_t& freeBytes) override {
        return m_inner->GetFreeDiskSpace(path, freeBytes);
    }
    std::string ObjectTypeToString(VLSystem::ObjectsEnum kind) override { return m_inner->ObjectTypeToString(kind); }
    PrjBase* ProjectionCatalogue() override { return m_inner->ProjectionCatalogue(); }
    SystemString EsriProjectionName(int code) override { return m_inner->EsriProjectionName(code); }
    std::intptr_t ProjectionToU(Projection* projection) override { return m_inner->ProjectionToU(projection); }
    std::intptr_t CoorSysToU(CoorSys* coorSys) override { return m_inner->CoorSysToU(coorSys); }
    std::uint32_t Compatibility(std::intptr_t targetCoorSys, std::intptr_t targetProjection, std::intptr_t sourceGeo,
                                std::intptr_t sourcePrj) override {
        return m_inner->Compatibility(targetCoorSys, targetProjection, sourceGeo, sourcePrj);
    }
    std::unique_ptr<ReprojectionBridge> NewBridge() override { return m_inner->NewBridge(); }
    LocalizationManager* Localization() override { return m_inner->Localization(); }

private:
    std::shared_ptr<HostEngine> m_inner;
};

}  // namespace faults
