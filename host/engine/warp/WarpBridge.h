#pragma once

#include "ReprojectionNet.h"

#include <cpl_port.h>

#include <atomic>
#include <string>

namespace kesto::engine {

// Builds the reprojected copy of a grid layer: a nearest-neighbour warp into a new GeoTIFF under a unique hidden
// name in the destination folder, opened as a layer of the engine.
class WarpBridge final : public ReprojectionBridge {
public:
    // `layer` is the address of the source VLLayer. `mode` has one meaning, nearest neighbour. A cancel cell of 1
    // makes no copy. Returns the address of a new GdalGridLayer owned by the caller, or 0 when no copy was made;
    // a failed warp leaves no file behind.
    std::intptr_t Reproject(std::intptr_t layer, const SystemString& folder, CoorSys* coorSys, Projection* projection,
                            int mode, std::intptr_t& cancel) override;
    // 0 to 100; read from another thread while Reproject runs.
    double GetReprojectionProgress() override { return m_progress.load(); }

    // Stops every warp of the process, running or to come (see CancelGdalWarps).
    static void CancelAll();

private:
    static int CPL_STDCALL OnProgress(double complete, const char* message, void* bridge);

    std::atomic<double> m_progress{0.0};
    // The copy being written; emptied as soon as the warp is cancelled (see OnProgress).
    std::string m_copyPath;
    bool m_copyEmptied = false;
};

}  // namespace kesto::engine
