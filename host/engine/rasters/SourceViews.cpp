#include "SourceViews.h"

#include "EsriSystems.h"
#include "GdalEngine.h"
#include "GdalErrors.h"
#include "NoDataTally.h"
#include "RasterLayout.h"
#include "Shortages.h"
#include "SourceIdentity.h"
#include "SourceSettings.h"
#include "TargetDescriptions.h"
#include "VirtualRasters.h"
#include "WideCells.h"

#include <cpl_error.h>
#include <cpl_port.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <gdal_vrt.h>
#include <ogr_api.h>
#include <ogr_spatialref.h>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kesto::engine {

namespace {

// Where a virtual raster keeps what it stands for: metadata of the raster in memory, never written anywhere.
constexpr const char* viewDomain = "gridexport";
constexpr const char* viewIdItem = "VIEW";
constexpr const char* statedSystemItem = "STATED_SYSTEM";
constexpr const char* fileDriverItem = "FILE_DRIVER";
constexpr const char* fileCompressionItem = "FILE_COMPRESSION";
constexpr const char* maskItem = "MASK";
constexpr const char* fileLayoutItem = "FILE_LAYOUT";

// The name by which GDAL opens a view again (a warp's description names its source so): the view's id, then the
// source's path, which GDAL passes to the engine's own driver of views.
constexpr const char* viewNamePrefix = "gridexport-view:";
constexpr const char* viewDriverName = "GridexportView";

struct View {
    std::uint64_t id = 0;
    // The source the view reads, however a caller names it.
    SourceIdentity source;
    SourceSettings settings;
    // The stated system as WKT; empty for the file's own.
    std::string wkt;
    // What the view's readers count of the cells that hold its no-data value as data; null without one.
    std::shared_ptr<NoDataTally> tally;
};

// The view of this thread's innermost SourceViewScope; 0 for none.
thread_local std::uint64_t scopedView = 0;

class Views {
public:
    std::uint64_t Add(View view) {
        const std::scoped_lock lock(m_mutex);
        view.id = ++m_lastId;
        m_views.push_front(std::move(view));
        return m_lastId;
    }

    void Remove(std::uint64_t id) {
        const std::scoped_lock lock(m_mutex);
        m_views.remove_if([id](const View& view) { return view.id == id; });
    }

    // The view with `id` when it still lives, else the thread's scoped view of the source, else the latest view of
    // it: the same file, however `path` names it.
    std::optional<View> For(const std::string& path, std::uint64_t id) {
        const SourceIdentity source = IdentityOf(path);
        const std::scoped_lock lock(m_mutex);
        for (const std::uint64_t wanted : {id, scopedView}) {
            for (const View& view : m_views) {
                if (wanted != 0 && view.id == wanted && view.source == source) {
                    return view;
                }
            }
        }
        for (const View& view : m_views) {
            if (view.source == source) {
                return view;
            }
        }
        return std::nullopt;
    }

private:
    std::mutex m_mutex;
    std::list<View> m_views;  // the latest first
    std::uint64_t m_lastId = 0;
};

Views& TheViews() {
    static Views views;
    return views;
}

// The real type that holds the values of a band of `type` once they are scaled or given another no-data value.
GDALDataType RealType(GDALDataType type) { return IsWideCellType(type) ? GDT_Float64 : GDT_Float32; }

std::optional<double> DeclaredNoData(GDALRasterBandH band) {
    int declared = 0;
    const double value = GDALGetRasterNoDataValue(band, &declared);
    return declared != 0 ? std::optional<double>(value) : std::nullopt;
}

// Band `number` of `file` as the next band of `view`, read as `settings` say, its cells through the same band of
// `cells` (the file, or what counts its cells). Raises when the settings would change the values of signed bytes,
// which GDAL 3.6 reads as unsigned ones wherever it converts them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the view, then what it reads
void AddBand(GDALDatasetH view, GDALDatasetH file, GDALDatasetH cells, int number, const SourceSettings& settings) {
    GDALRasterBandH source = GDALGetRasterBand(file, number);
    GDALRasterBandH read = GDALGetRasterBand(cells, number);
    GDALDataType type = GDALGetRasterDataType(source);
    const double scale = GDALGetRasterScale(source, nullptr);
    const double offset = GDALGetRasterOffset(source, nullptr);
    const bool unscale = settings.unscale && (scale != 1.0 || offset != 0.0);
    const char* pixelType = type == GDT_Byte ? GDALGetMetadataItem(source, "PIXELTYPE", "IMAGE_STRUCTURE") : nullptr;
    if (pixelType != nullptr && EQUAL(pixelType, "SIGNEDBYTE") && (unscale || settings.noData)) {
        RaiseFailure("The raster " + Quoted(GDALGetDescription(file)) +
                     " holds signed bytes, which GDAL cannot unpack or give another no-data value");
    }
    const std::optional<double> sourceNoData = DeclaredNoData(source);
    // Unpacked values keep the stored no-data value, as GDAL's -unscale does: its unpacked value could be data.
    const std::optional<double> noData = settings.noData ? settings.noData : sourceNoData;
    if (settings.noData && !unscale) {
        if (const std::optional<double> twin = FloatTwinOf(type, *settings.noData)) {
            RaiseFailure(std::string("The no-data value ") + CPLSPrintf("%.17g", *settings.noData) +
                         " cannot be told from the cells of " + CPLSPrintf("%.17g", *twin) + " of " +
                         Quoted(GDALGetDescription(file)) + ": the grid's 32-bit floats hold both as " +
                         CPLSPrintf("%.9g", static_cast<double>(static_cast<float>(*twin))) +
                         "; choose a value that no other cell shares as a 32-bit float, such as -9999");
        }
    }
    if (unscale || (noData && !TypeHolds(type, *noData))) {
        type = RealType(type);
    }
    VRTAddBand(static_cast<VRTDatasetH>(view), type, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(view, GDALGetRasterCount(view));
    const int width = GDALGetRasterXSize(file);
    const int height = GDALGetRasterYSize(file);
    if (unscale || settings.noData) {
        // The cells that hold the band's own no-data value are not copied: they keep the view's.
        VRTAddComplexSource(static_cast<VRTSourcedRasterBandH>(band), read, 0, 0, width, height, 0, 0, width, height,
                            unscale ? offset : 0.0, unscale ? scale : 1.0, sourceNoData.value_or(VRT_NODATA_UNSET));
    } else {
        VRTAddSimpleSource(static_cast<VRTSourcedRasterBandH>(band), read, 0, 0, width, height, 0, 0, width, height,
                           nullptr, VRT_NODATA_UNSET);
        GDALSetRasterScale(band, scale);
        GDALSetRasterOffset(band, offset);
    }
    if (noData) {
        GDALSetRasterNoDataValue(band, *noData);
    }
    GDALSetRasterColorInterpretation(band, GDALGetRasterColorInterpretation(source));
    if (GDALColorTableH colours = GDALGetRasterColorTable(source)) {
        GDALSetRasterColorTable(band, colours);
    }
    if (pixelType != nullptr) {
        GDALSetMetadataItem(band, "PIXELTYPE", pixelType, "IMAGE_STRUCTURE");
    }
}

// The bands of `file` that a view with `settings` reads; empty when the settings name a band the file lacks.
std::vector<int> BandsRead(GDALDatasetH file, const SourceSettings& settings) {
    const int count = GDALGetRasterCount(file);
    if (settings.band > 0) {
        return settings.band <= count ? std::vector<int>{settings.band} : std::vector<int>{};
    }
    if (IsColourImage(file)) {
        std::vector<int> all(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            all[static_cast<std::size_t>(i)] = i + 1;
        }
        return all;
    }
    return {1};
}

// What the file stores in the bands that a view reads, before a no-data value of the view widens them: packed
// values read unpacked are real numbers of their own.
std::optional<CellLayout> StoredLayout(GDALDatasetH file, const std::vector<int>& bands, bool unscale) {
    if (bands.size() != 1) {
        return ReadCellLayout(file);
    }
    GDALRasterBandH band = GDALGetRasterBand(file, bands.front());
    const GDALDataType type = GDALGetRasterDataType(band);
    if (unscale && (GDALGetRasterScale(band, nullptr) != 1.0 || GDALGetRasterOffset(band, nullptr) != 0.0)) {
        return CellLayout::real;
    }
    if (GDALDataTypeIsComplex(type) != 0) {
        return CellLayout::complex;
    }
    if (type != GDT_Byte) {
        return CellLayout::real;
    }
    const char* pixelType = GDALGetMetadataItem(band, "PIXELTYPE", "IMAGE_STRUCTURE");
    if (pixelType != nullptr && EQUAL(pixelType, "SIGNEDBYTE")) {
        return CellLayout::signedByte;
    }
    return GDALGetRasterColorTable(band) != nullptr ? CellLayout::indexed : CellLayout::byte;
}

bool NeedsView(GDALDatasetH file, const std::optional<View>& view) {
    if (view) {
        const SourceSettings& settings = view->settings;
        if (!view->wkt.empty() || settings.band > 0 || settings.unscale || settings.noData || !settings.mask.empty()) {
            return true;
        }
    }
    return GDALGetRasterCount(file) > 1 && !IsColourImage(file);
}

// A virtual raster in memory that reads `file` as `view` says (or, without one, just its first band); null when the
// view names a band that the file lacks.
DatasetPtr ViewOf(DatasetPtr file, const std::optional<View>& view) {
    const SourceSettings settings = view ? view->settings : SourceSettings{};
    const std::vector<int> bands = BandsRead(file.get(), settings);
    if (bands.empty()) {
        return nullptr;
    }
    DatasetPtr copy(VRTCreate(GDALGetRasterXSize(file.get()), GDALGetRasterYSize(file.get())));
    std::array<double, 6> transform{};
    {
        const GdalErrorCapture quiet;
        if (GDALGetGeoTransform(file.get(), transform.data()) == CE_None) {
            GDALSetGeoTransform(copy.get(), transform.data());
        }
    }
    if (view && !view->wkt.empty()) {
        GDALSetProjection(copy.get(), view->wkt.c_str());
        GDALSetMetadataItem(copy.get(), statedSystemItem, view->wkt.c_str(), viewDomain);
    } else if (OGRSpatialReferenceH srs = GDALGetSpatialRef(file.get())) {
        GDALSetSpatialRef(copy.get(), srs);
    }
    // Cells that hold the view's no-data value as data are counted as they are read; the mask tells a warp the
    // no-data cells exactly, which its own test of a no-data value does not (see OpenTallyDataset).
    const HeldDataset counted =
        view && view->tally ? OpenTallyDataset(file.get(), view->tally, bands.front()) : HeldDataset();
    for (const int band : bands) {
        AddBand(copy.get(), file.get(), counted ? counted.get() : file.get(), band, settings);
    }
    if (counted && bands.size() == 1) {
        GDALCreateDatasetMaskBand(copy.get(), GMF_PER_DATASET);
        const int width = GDALGetRasterXSize(file.get());
        const int height = GDALGetRasterYSize(file.get());
        VRTAddSimpleSource(static_cast<VRTSourcedRasterBandH>(GDALGetMaskBand(GDALGetRasterBand(copy.get(), 1))),
                           TallyMaskBand(counted.get()), 0, 0, width, height, 0, 0, width, height, nullptr,
                           VRT_NODATA_UNSET);
    }
    if (counted) {
        // Bands of its own live only in this process: GDAL opens the view again by this name, not by its XML.
        GDALSetDescription(copy.get(), (viewNamePrefix + std::to_string(view->id) + ":" + view->settings.path).c_str());
    }
    if (const std::optional<CellLayout> stored = StoredLayout(file.get(), bands, settings.unscale)) {
        GDALSetMetadataItem(copy.get(), fileLayoutItem, std::to_string(static_cast<int>(*stored)).c_str(), viewDomain);
    }
    GDALSetMetadataItem(copy.get(), fileDriverItem, GDALGetDriverShortName(GDALGetDatasetDriver(file.get())),
                        viewDomain);
    if (const char* compression = GDALGetMetadataItem(file.get(), "COMPRESSION", "IMAGE_STRUCTURE")) {
        GDALSetMetadataItem(copy.get(), fileCompressionItem, compression, viewDomain);
    }
    if (view) {
        GDALSetMetadataItem(copy.get(), viewIdItem, std::to_string(view->id).c_str(), viewDomain);
        if (!settings.mask.empty()) {
            GDALSetMetadataItem(copy.get(), maskItem, settings.mask.c_str(), viewDomain);
        }
    }
    // Each band of the copy holds a reference of its own to the file's dataset and drops it when it closes.
    GDALReleaseDataset(file.release());
    return copy;
}

std::uint64_t ViewIdOf(GDALDatasetH dataset) {
    const char* id = dataset != nullptr ? GDALGetMetadataItem(dataset, viewIdItem, viewDomain) : nullptr;
    return id != nullptr ? std::strtoull(id, nullptr, 10) : 0;
}

DatasetPtr OpenThroughView(const std::string& path, const char* const* drivers, const char* const* options,
                           std::uint64_t id) {
    DatasetPtr file = OpenFileDataset(path, drivers, options);
    if (!file || GDALGetRasterCount(file.get()) < 1) {
        return file;
    }
    const std::optional<View> view = TheViews().For(path, id);
    return NeedsView(file.get(), view) ? ViewOf(std::move(file), view) : std::move(file);
}

int IdentifyView(GDALOpenInfo* info) {
    return std::strncmp(info->pszFilename, viewNamePrefix, std::strlen(viewNamePrefix)) == 0 ? TRUE : FALSE;
}

GDALDataset* OpenViewByName(GDALOpenInfo* info) {
    if (IdentifyView(info) == FALSE || info->eAccess != GA_ReadOnly) {
        return nullptr;
    }
    const char* rest = info->pszFilename + std::strlen(viewNamePrefix);
    char* end = nullptr;
    const std::uint64_t id = std::strtoull(rest, &end, 10);
    if (end == rest || *end != ':') {
        return nullptr;
    }
    return GDALDataset::FromHandle(OpenThroughView(end + 1, nullptr, nullptr, id).release());
}

void RegisterViewDriver() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        if (GDALGetDriverByName(viewDriverName) != nullptr) {
            return;
        }
        auto* driver = new GDALDriver();
        driver->SetDescription(viewDriverName);
        driver->SetMetadataItem(GDAL_DCAP_RASTER, "YES");
        driver->pfnIdentify = IdentifyView;
        driver->pfnOpen = OpenViewByName;
        GetGDALDriverManager()->RegisterDriver(driver);
    });
}

}  // namespace

DatasetPtr OpenFileDataset(const std::string& path, const char* const* drivers, const char* const* options) {
    const std::optional<std::string> virtualRaster = VirtualRasterDescription(path);
    // A driver may read the file's system as it opens it (an ESRI grid's .prj).
    RequireProjDatabase();
    const GdalErrorCapture quiet;
    DatasetPtr dataset(GDALOpenEx(virtualRaster ? virtualRaster->c_str() : path.c_str(),
                                  GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, options, nullptr));
    if (!dataset) {
        if (quiet.OutOfMemory()) {
            RaiseFailure("GDAL ran out of memory opening " + Quoted(path), quiet);
        }
        if (!virtualRaster) {
            RequireNoShortageOpening(path);
        }
        return nullptr;
    }
    RequireSideFilesRead(dataset.get(), quiet);
    return dataset;
}

DatasetPtr OpenSourceDataset(const std::string& path, const char* const* drivers, const char* const* options,
                             GDALDatasetH like) {
    return OpenThroughView(path, drivers, options, ViewIdOf(like));
}

GDALDriverH FileDriverOf(GDALDatasetH dataset) {
    const char* name = GDALGetMetadataItem(dataset, fileDriverItem, viewDomain);
    return name != nullptr ? GDALGetDriverByName(name) : GDALGetDatasetDriver(dataset);
}

bool FileIsCompressed(GDALDatasetH dataset) {
    const char* compression = GDALGetMetadataItem(dataset, fileDriverItem, viewDomain) != nullptr
                                  ? GDALGetMetadataItem(dataset, fileCompressionItem, viewDomain)
                                  : GDALGetMetadataItem(dataset, "COMPRESSION", "IMAGE_STRUCTURE");
    return compression != nullptr && !EQUAL(compression, "NONE");
}

std::string StatedSystemOf(GDALDatasetH dataset) {
    const char* wkt = GDALGetMetadataItem(dataset, statedSystemItem, viewDomain);
    return wkt != nullptr ? wkt : std::string();
}

std::optional<CellLayout> FileLayoutOf(GDALDatasetH dataset) {
    const char* stored = GDALGetMetadataItem(dataset, fileLayoutItem, viewDomain);
    return stored != nullptr ? std::optional<CellLayout>(static_cast<CellLayout>(std::atoi(stored)))
                             : ReadCellLayout(dataset);
}

std::string MaskOf(GDALDatasetH dataset) {
    const char* mask = GDALGetMetadataItem(dataset, maskItem, viewDomain);
    return mask != nullptr ? mask : std::string();
}

}  // namespace kesto::engine

SourceView::SourceView(const SourceSettings& settings) {
    using namespace kesto::engine;
    std::string wkt;
    if (!settings.system.empty()) {
        const TargetSystem parsed = ParseTargetSystem(settings.system);
        const OGRSpatialReference* srs = TargetSrs(parsed.coorSys.get(), parsed.projection.get());
        wkt = srs != nullptr ? ToWkt(*srs, "WKT2_2019") : std::string();
        if (wkt.empty()) {
            RaiseFailure("The text " + Quoted(settings.system) + " is not a coordinate system GDAL can write as WKT");
        }
    }
    std::shared_ptr<NoDataTally> tally;
    if (settings.noData) {
        RegisterViewDriver();
        tally = std::make_shared<NoDataTally>(settings.path, *settings.noData, settings.unscale);
    }
    m_id = TheViews().Add({0, IdentityOf(settings.path), settings, std::move(wkt), std::move(tally)});
}

SourceView::~SourceView() { kesto::engine::TheViews().Remove(m_id); }

SourceViewScope::SourceViewScope(const SourceView& view) : m_outer(kesto::engine::scopedView) {
    kesto::engine::scopedView = view.Id();
}

SourceViewScope::~SourceViewScope() { kesto::engine::scopedView = m_outer; }

std::optional<SourceBands> ReadSourceBands(const std::string& path, int band) {
    using namespace kesto::engine;
    const DatasetPtr file = OpenFileDataset(path);
    if (!file || GDALGetRasterCount(file.get()) < 1) {
        return std::nullopt;
    }
    SourceBands bands;
    bands.count = GDALGetRasterCount(file.get());
    bands.colourImage = IsColourImage(file.get());
    const int number = band > 0 ? band : 1;
    if (number <= bands.count) {
        GDALRasterBandH read = GDALGetRasterBand(file.get(), number);
        bands.scale = GDALGetRasterScale(read, nullptr);
        bands.offset = GDALGetRasterOffset(read, nullptr);
    }
    return bands;
}
