#include "ScratchWarp.h"

#include "GdalEngine.h"
#include "GdalErrors.h"
#include "GdalHandles.h"
#include "RasterLayout.h"
#include "ThreadWarpCancel.h"
#include "VLSystem.h"
#include "WideCells.h"

#include <unistd.h>

#include <cpl_port.h>
#include <gdal_utils.h>
#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace kesto::engine {

CPLStringList MarginArguments(GDALDatasetH source) {
    CPLStringList arguments;
    const std::optional<CellLayout> layout = ReadCellLayout(source);
    GDALRasterBandH band = GDALGetRasterBand(source, 1);
    int declared = 0;
    GDALGetRasterNoDataValue(band, &declared);
    if (declared != 0 || !layout || DataTypeOf(*layout) != VLSystem::spatialFloatGrid ||
        layout == CellLayout::signedByte) {
        return arguments;
    }
    const GDALDataType type = GDALGetRasterDataType(band);
    if (!TypeHolds(type, missingFloatNoData)) {
        // Wide cells stay wide, so that the export sees what its conversion to float changes, as it does when it
        // reads the source itself.
        arguments.AddString("-ot");
        arguments.AddString(IsWideCellType(type) ? "Float64" : "Float32");
    }
    arguments.AddString("-dstnodata");
    arguments.AddString(CPLSPrintf("%.17g", missingFloatNoData));
    return arguments;
}

// The copy is sparse: a cancelled warp's copy is closed without first writing every block it never reached (about
// 1 s on 144 M cells), and blocks that the warp leaves unwritten read as the no-data value or 0, as the warp would
// have filled them.
CPLStringList ScratchCopyArguments(GDALDatasetH source) {
    CPLStringList arguments;
    for (const char* argument : {"-of", "GTiff", "-co", "TILED=YES", "-co", "BIGTIFF=IF_SAFER", "-co", "SPARSE_OK=TRUE",
                                 "-wm", CPLSPrintf("%d", warpMemoryMegabytes)}) {
        arguments.AddString(argument);
    }
    if (ReadCellLayout(source) == CellLayout::signedByte) {
        // GDAL 3.6 does not carry the sign over by itself.
        arguments.AddString("-co");
        arguments.AddString("PIXELTYPE=SIGNEDBYTE");
    }
    const CPLStringList margin = MarginArguments(source);
    for (int i = 0; i < margin.size(); ++i) {
        arguments.AddString(margin[i]);
    }
    return arguments;
}

WarpStop::WarpStop(std::string copyPath) : m_copyPath(std::move(copyPath)), m_cancel(ThreadWarpCancel()) {}

bool WarpStop::Continue(bool goOn) {
    if (!m_stopped && goOn && (m_cancel == nullptr || !m_cancel->Requested())) {
        return true;
    }
    if (!m_stopped) {
        m_stopped = true;
        ::truncate(m_copyPath.c_str(), 0);
    }
    return false;
}

bool WarpToFile(GDALDatasetH source, const std::string& destination, CPLStringList arguments, GDALProgressFunc progress,
                void* progressData, std::string& failure) {
    const GdalErrorCapture errors;
    const WarpOptionsPtr options(GDALWarpAppOptionsNew(arguments.List(), nullptr));
    if (!options) {
        failure = errors.Message();
        return false;
    }
    GDALWarpAppOptionsSetProgress(options.get(), progress, progressData);
    std::array<GDALDatasetH, 1> sources{source};
    int usageError = FALSE;
    DatasetPtr copy(GDALWarp(destination.c_str(), nullptr, 1, sources.data(), options.get(), &usageError));
    // Closing writes what is still cached; a failure there shows as a reported error.
    const bool made = copy != nullptr;
    copy.reset();
    failure = errors.Message();
    return made && failure.empty();
}

}  // namespace kesto::engine
