#pragma once

// The GDAL/PROJ host engine as the host program sees it.

#include "HostEngine.h"
#include "Localization.h"
#include "ReadObservations.h"
#include "ReprojectionNet.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A new GDAL host engine whose localization service has `systemCulture`. The first call registers GDAL's drivers,
// keeps GDAL's block cache small (memory stays bounded by the band being exported) and silences GDAL's own error
// printing: its messages reach callers inside the engine's exceptions instead.
std::shared_ptr<HostEngine> CreateGdalEngine(CultureInfo systemCulture);

// The cancellation of one export's reprojections. Any thread may cancel it; the engine's reprojections that run
// on a thread holding a WarpCancelScope on it stop at their next progress report and leave no copy.
class WarpCancel {
public:
    void Cancel() { m_requested.store(true); }
    bool Requested() const { return m_requested.load(); }

private:
    std::atomic<bool> m_requested{false};
};

// While it lives, the reprojections that the exporter asks for on this thread honour `cancel`, and so do the
// warps onto a template (WarpOntoTemplate) made on this thread. Scopes nest: the innermost one holds.
class WarpCancelScope {
public:
    explicit WarpCancelScope(const WarpCancel& cancel);
    WarpCancelScope(const WarpCancelScope&) = delete;
    WarpCancelScope& operator=(const WarpCancelScope&) = delete;
    ~WarpCancelScope();

private:
    const WarpCancel* m_outer;
};

// A target coordinate system for the exporter's reprojection.
struct TargetSystem {
    std::unique_ptr<CoorSys> coorSys;
    // Null for a geographic target.
    std::unique_ptr<Projection> projection;
    // The system's name and, when it has one, its authority code, e.g. "WGS 84 (EPSG:4326)".
    std::string description;
};

// The target system a user names: "EPSG:n" (or another authority's code), WKT, a PROJ string, or the path of a
// file holding one of them (a .prj). Raises BaseException naming the text when it is not a geographic or
// projected system that an ESRI projection file can state.
TargetSystem ParseTargetSystem(const std::string& text);

// While it lives, the engine reads the raster at `path` (UTF-8, as the user named it) as if its coordinate system
// were `system` (any text that ParseTargetSystem takes): every opening of that path by the engine (the data type,
// the layer, the raster map, the system the exporter asks for, the warps) goes through a virtual copy (a GDAL VRT
// in memory) with that system; the file itself is never touched. Raises BaseException naming the text when it is
// not a geographic or projected system an ESRI projection file can state. Several may live at once, on
// different paths, from different threads; for one path the latest holds.
class StatedSourceSystem {
public:
    StatedSourceSystem(std::string path, const std::string& system);
    StatedSourceSystem(const StatedSourceSystem&) = delete;
    StatedSourceSystem& operator=(const StatedSourceSystem&) = delete;
    ~StatedSourceSystem();

private:
    std::uint64_t m_id = 0;
};

// The name of the coordinate system of the raster at `path` when it has one that no ESRI projection file can state (an
// engineering or local system); empty otherwise, also for a raster without a system or a file that cannot be opened.
std::string UnstatableSystemName(const std::string& path);

// The observations gathered for the raster at `path` (UTF-8, as the user named it to the program; a relative
// path counts from the current folder) since the last call, and forgets them: call it once the export of that
// raster ended. A reprojected copy that the engine's warp made from `path` counts for `path`. Exports of other
// rasters may run meanwhile on other threads; each raster has its own observations.
ReadObservations TakeReadObservations(const std::string& path);

namespace kesto::engine {
class ScratchFile;
}  // namespace kesto::engine

// The grid that every file of a stack must describe: a template raster's coordinate system, extent, cell size,
// rows and columns. Row 0 is the north row.
struct GridTemplate {
    std::string path;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    double west = 0.0;
    double north = 0.0;
    double cellX = 0.0;
    double cellY = 0.0;
    // The system in WKT2; empty when the template has none.
    std::string systemWkt;
    // The system's name and authority code, or "no coordinate system".
    std::string systemDescription;

    double East() const { return west + cellX * columns; }
    double South() const { return north - cellY * rows; }
};

// The grid of the raster at `path` (anything GDAL opens as a raster; an .asc with the .prj beside it). Raises
// BaseException naming the file when GDAL cannot open it, when it has no geotransform or one that is rotated or
// not north-up, when its cells are not square (an ESRI grid's are), or when its system has no ESRI form that a
// projection file could state.
GridTemplate ReadGridTemplate(const std::string& path);

enum class Resampling { nearest, bilinear, cubic };

// "nearest", "bilinear", "cubic": the names GDAL's warp and the command line use.
const char* ResamplingName(Resampling resampling);

// Told the fraction of a warp done (0 to 1); false asks the warp to stop.
using WarpProgress = std::function<bool(double)>;

// A source warped onto a template's grid: a hidden GeoTIFF in the destination folder, deleted with its sidecar
// when the object ends.
class WarpedCopy {
public:
    WarpedCopy(std::unique_ptr<kesto::engine::ScratchFile> file, Resampling resampling);
    WarpedCopy(const WarpedCopy&) = delete;
    WarpedCopy& operator=(const WarpedCopy&) = delete;
    ~WarpedCopy();

    const std::string& Path() const;
    // The resampling the warp used.
    Resampling Used() const { return m_resampling; }

private:
    std::unique_ptr<kesto::engine::ScratchFile> m_file;
    Resampling m_resampling;
};

// Warps the raster at `source` onto exactly the template's grid, into a hidden GeoTIFF in `folder`, with
// `resampling` or, when none is named, nearest neighbour for byte and colour grids and bilinear for the others.
// The template's cells that the source does not cover are no-data: a declared no-data value carries over, a
// real-valued grid without one gets -9999, and byte and colour grids without one get 0, which is what their
// export declares as no-data. Null when `progress` or the thread's WarpCancel stopped the warp; no file is left
// then. Raises BaseException naming the source when it cannot be placed on the grid: not a raster, no
// geotransform, a coordinate system on one side only, palette indices or signed bytes with an interpolating
// resampling, signed bytes without a declared no-data value, or a failed warp.
std::unique_ptr<WarpedCopy> WarpOntoTemplate(const std::string& source, const GridTemplate& grid,
                                             std::optional<Resampling> resampling, const std::string& folder,
                                             const WarpProgress& progress);
