#pragma once

#include "CoorSys.h"
#include "DataEngine.h"
#include "HostApi.h"
#include "Localization.h"
#include "ReprojectionNet.h"
#include "SystemString.h"
#include "VLSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// The seam behind the host's static operations: every static of the data engine, the coordinate-system library
// and the services forwards to the installed engine. The host program installs the GDAL engine; a test installs
// a fake one.
class KESTO_HOST_API HostEngine {
public:
    virtual ~HostEngine();

    virtual VLLayer* NewLayer(VLSystem::SpatialDataEnum type) = 0;
    virtual void ReleaseLayer(VLLayer* layer);
    virtual void DeleteLayerFiles(const std::u16string& fileName) = 0;
    virtual VLSystem::SpatialDataEnum DataType(const std::u16string& path) = 0;
    virtual bool GetProjection(const std::u16string& path, GeoCoorSys* geoCoorSys, PrjCoorSys* prjCoorSys) = 0;
    virtual bool GetFreeDiskSpace(const std::u16string& path, std::uint64_t& freeBytes) = 0;
    virtual std::string ObjectTypeToString(VLSystem::ObjectsEnum kind) = 0;

    virtual PrjBase* ProjectionCatalogue() = 0;
    virtual SystemString EsriProjectionName(int code) = 0;

    virtual std::intptr_t ProjectionToU(Projection* projection) = 0;
    virtual std::intptr_t CoorSysToU(CoorSys* coorSys) = 0;
    virtual std::uint32_t Compatibility(std::intptr_t targetCoorSys, std::intptr_t targetProjection,
                                        std::intptr_t sourceGeoCoorSys, std::intptr_t sourcePrjCoorSys) = 0;
    virtual std::unique_ptr<ReprojectionBridge> NewBridge() = 0;

    virtual LocalizationManager* Localization() = 0;

    // The installed engine; raises BaseException when none is installed.
    static HostEngine& Current();
    // Installs `engine` (null uninstalls) and returns the engine it replaces.
    static std::shared_ptr<HostEngine> Install(std::shared_ptr<HostEngine> engine);
};

// Installs an engine for the length of a scope and puts the previous one back.
class ScopedEngine {
public:
    explicit ScopedEngine(std::shared_ptr<HostEngine> engine) : m_previous(HostEngine::Install(std::move(engine))) {}
    ScopedEngine(const ScopedEngine&) = delete;
    ScopedEngine& operator=(const ScopedEngine&) = delete;
    ~ScopedEngine() { HostEngine::Install(std::move(m_previous)); }

private:
    std::shared_ptr<HostEngine> m_previous;
};
