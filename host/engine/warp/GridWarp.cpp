#include "GdalEngine.h"
#include "GdalErrors.h"
#include "GdalHandles.h"
#include "GdalRaster.h"
#include "RasterLayout.h"
#include "ReadObservationLog.h"
#include "ReadingDataset.h"
#include "ScratchWarp.h"
#include "SourceSettings.h"
#include "SourceViews.h"
#include "VLSystem.h"
#include "VirtualRasters.h"
#include "WarpedNoData.h"

#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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
                     grid.systemDescription + "); state its system with -s, or source_crs in a recipe");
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

// A virtual dataset in memory has no file name; it is named by its own description instead, so that the
// description of a virtual dataset made from it names it too.
void NameByDescription(GDALDatasetH dataset) {
    if (*GDALGetDescription(dataset) != '\0') {
        return;
    }
    char** description = GDALGetMetadata(dataset, "xml:VRT");
    if (description != nullptr && description[0] != nullptr) {
        GDALSetDescription(dataset, description[0]);
    }
}

struct BlockSize {
    std::uint32_t columns;
    std::uint32_t rows;
};

// The blocks that the warp makes the grid in, one at a time as the export reads them. GDAL's warp of a region
// depends on the region's shape (its resampling scales with the ratio of the region to the source window it reads),
// so the blocks are the chunks into which a warp into a copy splits the grid: the longer side halved until the
// cells of a chunk and of the source window it reads, taken as large as the chunk's, fit in the warp's memory.
BlockSize WarpBlock(const GridTemplate& grid, std::uint64_t cellBytes) {
    constexpr std::uint64_t memory = std::uint64_t{warpMemoryMegabytes} << 20;
    BlockSize block{grid.columns, grid.rows};
    while (2 * cellBytes * block.columns * block.rows > memory && (block.columns > 2 || block.rows > 2)) {
        if (block.columns > block.rows) {
            block.columns -= block.columns / 2;
        } else {
            block.rows -= block.rows / 2;
        }
    }
    return block;
}

// Below this many cells a block is warped on the reading thread alone: each of the pool's threads that takes a
// part of a block builds its own copy of the transformation, under PROJ's one database lock, and for a small
// block that costs more than the warp itself.
constexpr std::uint64_t leastCellsOfASharedBlock = std::uint64_t{1} << 20;

// The bytes of a cell of each band of `dataset` together: those of the warped grid, which keeps the bands' types.
std::uint64_t CellBytesOf(GDALDatasetH dataset) {
    std::uint64_t cellBytes = 0;
    for (int band = 1; band <= GDALGetRasterCount(dataset); ++band) {
        cellBytes += GDALGetDataTypeSizeBytes(GDALGetRasterDataType(GDALGetRasterBand(dataset, band)));
    }
    return cellBytes;
}

CPLStringList WarpArguments(GDALDatasetH source, const GridTemplate& grid, Resampling resampling) {
    const BlockSize block = WarpBlock(grid, CellBytesOf(source));
    const bool shared = std::uint64_t{block.columns} * block.rows >= leastCellsOfASharedBlock;
    CPLStringList arguments = MarginArguments(source);
    GDALRasterBandH band = GDALGetRasterBand(source, 1);
    int declared = 0;
    const double noData = GDALGetRasterNoDataValue(band, &declared);
    if (declared != 0 && (GDALGetMaskFlags(band) & GMF_PER_DATASET) != 0) {
        // GDAL's warp takes cells within two float steps of a source no-data value for no-data (every cell of
        // 16777216 for 16777222); the source's mask tells them exactly, and its no-data value marks the margin.
        arguments.AddString("-srcnodata");
        arguments.AddString("None");
        arguments.AddString("-dstnodata");
        arguments.AddString(CPLSPrintf("%.17g", noData));
    }
    arguments.AddString("-of");
    arguments.AddString("VRT");
    arguments.AddString("-r");
    arguments.AddString(GdalResamplingName(resampling));
    // The rows of a large block warped on several threads; the cells are the same on any number of them.
    arguments.AddString("-wo");
    arguments.AddString(CPLSPrintf("NUM_THREADS=%d", shared ? WarpingThreads() : 1));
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

// The description of the warped dataset, with the blocks of WarpBlock and the no-data values of `source`.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): what was made, then what it was made of
std::string BlockedDescription(GDALDatasetH warped, GDALDatasetH source, const GridTemplate& grid) {
    const BlockSize block = WarpBlock(grid, CellBytesOf(warped));
    char** serialised = GDALGetMetadata(warped, "xml:VRT");
    const std::unique_ptr<CPLXMLNode, decltype(&CPLDestroyXMLNode)> tree(
        serialised != nullptr && serialised[0] != nullptr ? CPLParseXMLString(serialised[0]) : nullptr,
        &CPLDestroyXMLNode);
    if (!tree) {
        RaiseFailure("GDAL cannot describe the warp onto the grid of " + Quoted(grid.path));
    }
    KeepWarpNoDataExact(tree.get(), source);
    CPLSetXMLValue(tree.get(), "BlockXSize", CPLSPrintf("%u", block.columns));
    CPLSetXMLValue(tree.get(), "BlockYSize", CPLSPrintf("%u", block.rows));
    const CplStringPtr text(CPLSerializeXMLTree(tree.get()));
    return text.get();
}

}  // namespace

}  // namespace kesto::engine

WarpedGrid::WarpedGrid(std::unique_ptr<kesto::engine::VirtualRaster> raster, Resampling resampling)
    : m_raster(std::move(raster)), m_resampling(resampling) {}

WarpedGrid::~WarpedGrid() = default;

const std::string& WarpedGrid::Name() const { return m_raster->Name(); }

std::unique_ptr<WarpedGrid> WarpOntoTemplate(const std::string& source, const GridTemplate& grid,
                                             std::optional<Resampling> resampling) {
    using namespace kesto::engine;
    const std::string what = "The source " + Quoted(source);
    const DatasetPtr dataset = OpenRasterDataset(source);
    const std::optional<CellLayout> layout = dataset ? ReadCellLayout(dataset.get()) : std::nullopt;
    if (!layout) {
        RaiseFailure(what + " is not a raster GDAL can open");
    }
    // By what the source holds, not by what a view of it made: a byte grid given a wider no-data value stays classes.
    const Resampling used = resampling.value_or(DefaultResampling(FileLayoutOf(dataset.get()).value_or(*layout)));
    CheckPlaceable(dataset.get(), source, *layout, used, grid, what);
    const GDALDataType sourceType = GDALGetRasterDataType(GDALGetRasterBand(dataset.get(), 1));
    // A source read through a view (its band, its stated system) is a virtual dataset in memory.
    NameByDescription(dataset.get());
    std::string failure;
    DatasetPtr warped;
    {
        const GdalErrorCapture errors;
        const WarpOptionsPtr options(GDALWarpAppOptionsNew(WarpArguments(dataset.get(), grid, used).List(), nullptr));
        std::array<GDALDatasetH, 1> inputs{dataset.get()};
        warped.reset(options ? GDALWarp("", nullptr, 1, inputs.data(), options.get(), nullptr) : nullptr);
        failure = errors.Message();
    }
    if (!warped) {
        RaiseFailure(what + " could not be warped onto the template's grid" +
                     (failure.empty() ? std::string() : ": " + failure));
    }
    // The warp derives the cell size from the extent and the counts, which may differ from the template's in the
    // last bit; the warped grid takes the template's own.
    std::array<double, 6> exact{grid.west, grid.cellX, 0.0, grid.north, 0.0, -grid.cellY};
    GDALSetGeoTransform(warped.get(), exact.data());
    if (*layout == CellLayout::signedByte) {
        // GDAL 3.6 does not carry the sign over by itself.
        GDALSetMetadataItem(GDALGetRasterBand(warped.get(), 1), "PIXELTYPE", "SIGNEDBYTE", "IMAGE_STRUCTURE");
    }
    const std::optional<CellLayout> warpedLayout = ReadCellLayout(warped.get());
    if (!warpedLayout) {
        RaiseFailure(what + " could not be warped onto the template's grid: GDAL made cells of no kind it exports");
    }
    auto raster = std::make_unique<VirtualRaster>(std::filesystem::path(source).filename().string() + ".vrt",
                                                  BlockedDescription(warped.get(), dataset.get(), grid), *warpedLayout);
    NoteReprojectedCopy(raster->Name(), source, sourceType);
    return std::make_unique<WarpedGrid>(std::move(raster), used);
}
