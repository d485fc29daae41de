#include "GdalEngine.h"
#include "GdalErrors.h"
#include "GdalRaster.h"
#include "LayerFiles.h"
#include "RasterLayout.h"
#include "ReadObservationLog.h"
#include "ScratchWarp.h"

#include <algorithm>
#include <array>

namespace kesto::engine {

namespace {

const char* GdalResamplingName(Resampling resampling) {
    return resampling == Resampling::nearest ? "near" : ResamplingName(resampling);
}

// Classes stay classes: byte and colour grids take nearest neighbour unless the user names another.
Resampling DefaultResampling(CellLayout layout) {
    return DataTypeOf(layout) == VLSystem::spatialFloatGrid && layout != CellLayout::signedByte ? Resampling::bilinear
                                                                                                : Resampling::nearest;
}

bool DeclaresNoData(GDALDatasetH dataset) {
    int declared = 0;
    GDALGetRasterNoDataValue(GDALGetRasterBand(dataset, 1), &declared);
    return declared != 0;
}

// Raises when `source` cannot be placed on the template's grid with `resampling`.
void CheckPlaceable(GDALDatasetH source, const std::string& path, CellLayout layout, Resampling resampling,
                    const GridTemplate& grid, const std::string& what) {
    std::array<double, 6> transform{};
    {
        const GdalErrorCapture quiet;
        if (GDALGetGeoTransform(source, transform.data()) != CE_None) {
            RaiseFailure(what + " has no geotransform: it does not say where its grid lies");
        }
    }
    ReadGridGeometry(source, path);
    const bool hasSystem = GDALGetSpatialRef(source) != nullptr;
    if (hasSystem && grid.systemWkt.empty()) {
        RaiseFailure(what + " has a coordinate system and the template " + Quoted(grid.path) +
                     " has none (an .asc without its .prj?): the source cannot be placed on the template's grid");
    }
    if (!hasSystem && !grid.systemWkt.empty()) {
        RaiseFailure(what + " has no coordinate system: it cannot be placed on the template's grid (" +
                     grid.systemDescription + ")");
    }
    if (resampling != Resampling::nearest && layout == CellLayout::indexed) {
        RaiseFailure(what + " holds palette indices, which " + ResamplingName(resampling) +
                     " resampling would blend into other colours; use nearest");
    }
    if (layout == CellLayout::signedByte) {
        // GDAL 3.6 reads signed bytes as unsigned ones: it can move them, but not blend them, and it has no
        // value outside theirs for the cells the source does not cover.
        if (resampling != Resampling::nearest) {
            RaiseFailure(what + " holds signed bytes, which GDAL can only resample with nearest");
        }
        if (!DeclaresNoData(source)) {
            RaiseFailure(what +
                         " holds signed bytes without a no-data value, so the template's cells that it "
                         "does not cover could not be marked; declare one (gdal_edit.py -a_nodata)");
        }
    }
}

CPLStringList WarpArguments(GDALDatasetH source, const GridTemplate& grid, Resampling resampling) {
    CPLStringList arguments = ScratchCopyArguments(source);
    arguments.AddString("-r");
    arguments.AddString(GdalResamplingName(resampling));
    if (!grid.systemWkt.empty()) {
        arguments.AddString("-t_srs");
        arguments.AddString(grid.systemWkt.c_str());
    }
    // Rows and columns by count, not by cell size, so that they come out exact.
    arguments.AddString("-te");
    for (const double edge : {grid.west, grid.South(), grid.East(), grid.north}) {
        arguments.AddString(CPLSPrintf("%.17g", edge));
    }
    arguments.AddString("-ts");
    arguments.AddString(CPLSPrintf("%u", grid.columns));
    arguments.AddString(CPLSPrintf("%u", grid.rows));
    return arguments;
}

struct ProgressRelay {
    const WarpProgress& progress;
    WarpStop stop;

    static int CPL_STDCALL OnProgress(double complete, const char* /*message*/, void* data) {
        auto* relay = static_cast<ProgressRelay*>(data);
        if (relay->stop.Stopped()) {
            return FALSE;
        }
        // GDAL's last report may pass 1 by a rounding.
        const bool goOn = !relay->progress || relay->progress(std::clamp(complete, 0.0, 1.0));
        return relay->stop.Continue(goOn) ? TRUE : FALSE;
    }
};

}  // namespace

}  // namespace kesto::engine

WarpedCopy::WarpedCopy(std::unique_ptr<kesto::engine::ScratchFile> file, Resampling resampling)
    : m_file(std::move(file)), m_resampling(resampling) {}

WarpedCopy::~WarpedCopy() = default;

const std::string& WarpedCopy::Path() const { return m_file->Path(); }

std::unique_ptr<WarpedCopy> WarpOntoTemplate(const std::string& source, const GridTemplate& grid,
                                             std::optional<Resampling> resampling, const std::string& folder,
                                             const WarpProgress& progress) {
    using namespace kesto::engine;
    const std::string what = "The source " + Quoted(source);
    const DatasetPtr dataset = OpenRasterDataset(source);
    const std::optional<CellLayout> layout = dataset ? ReadCellLayout(dataset.get()) : std::nullopt;
    if (!layout) {
        RaiseFailure(what + " is not a raster GDAL can open");
    }
    const Resampling used = resampling.value_or(DefaultResampling(*layout));
    CheckPlaceable(dataset.get(), source, *layout, used, grid, what);

    auto copy = std::make_unique<ScratchFile>(folder, ".gridexport-warp-", ".tif");
    ProgressRelay relay{progress, WarpStop(copy->Path())};
    // The warp derives the cell size from the extent and the counts, which may differ from the template's in the
    // last bit; the copy takes the template's own.
    const std::array<double, 6> exact{grid.west, grid.cellX, 0.0, grid.north, 0.0, -grid.cellY};
    std::string failure;
    const bool made = WarpToFile(dataset.get(), copy->Path(), WarpArguments(dataset.get(), grid, used),
                                 &ProgressRelay::OnProgress, &relay, failure, [&](GDALDatasetH warped) {
                                     std::array<double, 6> transform = exact;
                                     GDALSetGeoTransform(warped, transform.data());
                                 });
    if (relay.stop.Stopped()) {
        return nullptr;
    }
    if (!made) {
        RaiseFailure(what + " could not be warped onto the template's grid" +
                     (failure.empty() ? std::string() : ": " + failure));
    }
    NoteReprojectedCopy(copy->Path(), source, GDALGetRasterDataType(GDALGetRasterBand(dataset.get(), 1)));
    return std::make_unique<WarpedCopy>(std::move(copy), used);
}
