#pragma once

#include "HostApi.h"
#include "SystemString.h"

#include <cstdint>
#include <memory>

// The host's description of a target geographic coordinate system. The plug-in only passes it on.
class KESTO_HOST_API CoorSys {
public:
    virtual ~CoorSys();
};

// The host's description of a target projection. The plug-in only passes it on.
class KESTO_HOST_API Projection {
public:
    virtual ~Projection();
};

// What an engine supplies behind one bridge object.
class KESTO_HOST_API ReprojectionBridge {
public:
    virtual ~ReprojectionBridge();
    virtual std::intptr_t Reproject(std::intptr_t layer, const SystemString& folder, CoorSys* coorSys,
                                    Projection* projection, int mode, std::intptr_t& cancel) = 0;
    // Called from another thread while Reproject runs.
    virtual double GetReprojectionProgress() = 0;
    // Frees what the bridge holds; may raise.
    virtual void Dispose();
};

// The host's reprojection bridge: builds a reprojected copy of a grid layer.
class KESTO_HOST_API ReprojectionNet {
public:
    ReprojectionNet();
    ReprojectionNet(const ReprojectionNet&) = delete;
    ReprojectionNet& operator=(const ReprojectionNet&) = delete;
    ~ReprojectionNet();

    // The address of a new VLGridLayer holding the reprojected grid, owned by the caller, or 0.
    std::intptr_t Reproject(std::intptr_t layer, const SystemString& folder, CoorSys* coorSys, Projection* projection,
                            int mode, std::intptr_t& cancel);
    double GetReprojectionProgress();
    // The explicit end of the bridge; it may raise. Destruction after it frees nothing more.
    void Dispose();

    static std::intptr_t ProjectionToU(Projection* projection);
    static std::intptr_t CoorSysToU(CoorSys* coorSys);
    // 0: reproject; any other code is a set of flags.
    static std::uint32_t Compatibility(std::intptr_t targetCoorSys, std::intptr_t targetProjection,
                                       std::intptr_t sourceGeoCoorSys, std::intptr_t sourcePrjCoorSys);

private:
    std::unique_ptr<ReprojectionBridge> m_bridge;
};
