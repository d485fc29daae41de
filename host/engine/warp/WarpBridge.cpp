#include "WarpBridge.h"

#include "EsriSystems.h"
#include "GdalGridLayer.h"
#include "GdalHandles.h"
#include "GdalRaster.h"
#include "LayerFiles.h"
#include "Platform.h"
#include "ReadObservationLog.h"
#include "ScratchWarp.h"
#include "TargetDescriptions.h"

#include <cpl_string.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <memory>

namespace kesto::engine {

namespace {

std::atomic<bool> warpsCancelled{false};

CPLStringList WarpArguments(GDALDatasetH source, const OGRSpatialReference& target) {
    CPLStringList arguments = ScratchCopyArguments(source);
    arguments.AddString("-r");
    arguments.AddString("near");
    arguments.AddString("-t_srs");
    arguments.AddString(ToWkt(target, "WKT2_2019").c_str());
    return arguments;
}

}  // namespace

std::intptr_t WarpBridge::Reproject(std::intptr_t layer, const SystemString& folder, CoorSys* coorSys,
                                    Projection* projection, int /*mode*/, std::intptr_t& cancel) {
    m_progress.store(0.0);
    auto* source = reinterpret_cast<VLLayer*>(layer);  // NOLINT(performance-no-int-to-ptr): the host's handle
    const OGRSpatialReference* target = TargetSrs(coorSys, projection);
    if (cancel != 0 || warpsCancelled.load() || source == nullptr || target == nullptr) {
        return 0;
    }
    try {
        const DatasetPtr dataset = OpenRasterDataset(Platform::NativePath(source->getFileName()));
        // GDAL would warp a grid without system as if it were in the target's; that is no reprojection.
        if (!dataset || GDALGetSpatialRef(dataset.get()) == nullptr) {
            return 0;
        }
        ScratchFile copy(Platform::NativePath(folder.Str()), ".gridexport-reproject-", ".tif");
        m_copyPath = copy.Path();
        m_copyEmptied = false;
        std::string failure;
        if (!WarpToFile(dataset.get(), copy.Path(), WarpArguments(dataset.get(), *target), &WarpBridge::OnProgress,
                        this, failure)) {
            return 0;
        }
        NoteReprojectedCopy(copy.Path(), Platform::NativePath(source->getFileName()));
        std::unique_ptr<GdalGridLayer> copyLayer = OpenGridLayer(Utf8ToUtf16(copy.Path()));
        if (!copyLayer) {
            return 0;
        }
        copy.Keep();
        m_progress.store(100.0);
        return reinterpret_cast<std::intptr_t>(static_cast<VLGridLayer*>(copyLayer.release()));
    } catch (const std::exception&) {
        // The bridge's answer to any failure is "no copy"; the scratch file is gone with `copy`.
        return 0;
    }
}

void WarpBridge::CancelAll() { warpsCancelled.store(true); }

int CPL_STDCALL WarpBridge::OnProgress(double complete, const char* /*message*/, void* bridge) {
    auto* self = static_cast<WarpBridge*>(bridge);
    self->m_progress.store(complete * 100.0);
    if (!warpsCancelled.load()) {
        return TRUE;
    }
    // Emptied before GDAL closes it: the kernel then drops the copy's unwritten pages instead of writing them out
    // on close, which takes seconds for a copy of a gigabyte. The copy is removed once the warp returns.
    if (!self->m_copyEmptied) {
        self->m_copyEmptied = true;
        ::truncate(self->m_copyPath.c_str(), 0);
    }
    return FALSE;
}

}  // namespace kesto::engine
