#include "GdalEngine.h"

#include "GdalHostEngine.h"
#include "HostEngine.h"
#include "Localization.h"

#include <cpl_error.h>
#include <cpl_port.h>
#include <gdal.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <memory>
#include <mutex>
#include <utility>

namespace {

// GDAL's block cache: one band's worth is enough, since the export reads each band once.
constexpr GIntBig blockCacheBytes = GIntBig{4} << 20;

#if defined(__GLIBC__)
// glibc raises its trim threshold past the largest block freed, so that the arena of each of GDAL's decoding
// threads kept the tiles' buffers it freed and the peak grew with the rows of a compressed grid (129 MiB at 40000
// rows of 8000 columns, 92 MiB with this). A fixed threshold returns them to the system.
constexpr int trimThresholdBytes = 1 << 20;
#endif

void InitialiseGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(__GLIBC__)
        mallopt(M_TRIM_THRESHOLD, trimThresholdBytes);
#endif
        GDALAllRegister();
        GDALSetCacheMax64(blockCacheBytes);
        CPLSetErrorHandler(CPLQuietErrorHandler);
    });
}

}  // namespace

std::shared_ptr<HostEngine> CreateGdalEngine(CultureInfo systemCulture) {
    InitialiseGdal();
    return std::make_shared<kesto::engine::GdalHostEngine>(std::move(systemCulture));
}
