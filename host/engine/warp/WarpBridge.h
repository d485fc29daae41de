#pragma once

#include "ReprojectionNet.h"
#include "SystemString.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace kesto::engine {

// Builds the reprojected copy of a grid layer: a nearest-neighbour warp into a new GeoTIFF under a unique hidden
// name in the destination folder, opened as a layer of the engine.
class WarpBridge final : public ReprojectionBridge {
public:
    // `layer` is the address of the source VLLayer. `mode` has one meaning, nearest neighbour. A cancel cell of 1,
    // or a WarpCancel of the calling thread that is or becomes cancelled, makes no copy (see WarpCancelScope).
    // Returns the address of a new GdalGridLayer owned by the caller, or 0 when no copy was made; a failed warp
    // leaves no file behind.
    std::intptr_t Reproject(std::intptr_t layer, const SystemString& folder, CoorSys* coorSys, Projection* projection,
                            int mode, std::intptr_t& cancel) override;
    // 0 to 100; read from another thread while Reproject runs.
    double GetReprojectionProgress() override { return m_progress.load(); }

private:
    std::atomic<double> m_progress{0.0};
};

}  // namespace kesto::engine
