#pragma once

// The GDAL/PROJ host engine as the host program sees it.

#include "HostEngine.h"
#include "Localization.h"
#include "ReadObservations.h"
#include "ReprojectionNet.h"
#include "SourceSettings.h"

#include <atomic>
#include <cstdint>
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

// While it lives, the reprojections that the exporter asks for on this thread honour `cancel`. Scopes nest: the
// innermost one holds.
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

// While it lives, the engine reads the source of `settings` as they say: every opening of that source by the
// engine (the data type, the layer, the raster map, the system the exporter asks for, the warps) on a thread that
// holds a SourceViewScope on it, or from a dataset read through it, goes through a virtual raster (a GDAL VRT in
// memory) that holds just the band read; the file itself is never touched. An opening elsewhere of the same source
// (the same file however it is named: device and inode) takes the latest view of it. Raises BaseException when the
// settings' system is not a geographic or projected system an ESRI projection file can state. Several may live at
// once, from different threads.
class SourceView {
public:
    explicit SourceView(const SourceSettings& settings);
    SourceView(const SourceView&) = delete;
    SourceView& operator=(const SourceView&) = delete;
    ~SourceView();

    std::uint64_t Id() const { return m_id; }

private:
    std::uint64_t m_id = 0;
};

// While it lives, the openings of the view's path on this thread go through `view`, whatever other views of the
// path live: so that the bands of one file can be read one after the other, each through its own view.
class SourceViewScope {
public:
    explicit SourceViewScope(const SourceView& view);
    SourceViewScope(const SourceViewScope&) = delete;
    SourceViewScope& operator=(const SourceViewScope&) = delete;
    ~SourceViewScope();

private:
    std::uint64_t m_outer;
};

// What a source file holds, as far as choosing and reading one of its bands goes.
struct SourceBands {
    int count = 0;
    // Three or four Byte bands that say they are red, green, blue (and alpha): exported as one colour grid.
    bool colourImage = false;
    // Of the band that `band` names (band 1 for 0; 1 and 0 when there is no such band): packed values, when the
    // scale is not 1 or the offset not 0.
    double scale = 1.0;
    double offset = 0.0;
};

// The bands of the file at `path` (read as it is, without a view); nullopt when GDAL cannot open it as a raster.
std::optional<SourceBands> ReadSourceBands(const std::string& path, int band);

// The name of the coordinate system of the raster at `path` when it has one that no ESRI projection file can state (an
// engineering or local system); empty otherwise, also for a raster without a system or a file that cannot be opened.
std::string UnstatableSystemName(const std::string& path);

// The observations gathered for the raster at `path` (UTF-8, as the user named it to the program; a relative
// path counts from the current folder) since the last call, and forgets them: call it once the export of that
// raster ended. A reprojected copy that the engine's warp made from `path` counts for `path`. Exports of other
// rasters may run meanwhile on other threads; each raster has its own observations.
ReadObservations TakeReadObservations(const std::string& path);

namespace kesto::engine {
class VirtualRaster;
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

// "nearest", "bilinear", "cubic": the names GDAL's warp and the command line use.
const char* ResamplingName(Resampling resampling);

// A source warped onto a template's grid as a virtual raster: GDAL's warp makes its cells as the export reads
// them, a block of rows at a time, and nothing is written to disk. The engine opens it by its name, as any raster,
// while the object lives; a cancelled export stops its reads at its next band of rows.
class WarpedGrid {
public:
    WarpedGrid(std::unique_ptr<kesto::engine::VirtualRaster> raster, Resampling resampling);
    WarpedGrid(const WarpedGrid&) = delete;
    WarpedGrid& operator=(const WarpedGrid&) = delete;
    ~WarpedGrid();

    // The name that the engine opens the warped grid by; no file carries it.
    const std::string& Name() const;
    // The resampling the warp uses.
    Resampling Used() const { return m_resampling; }

private:
    std::unique_ptr<kesto::engine::VirtualRaster> m_raster;
    Resampling m_resampling;
};

// Warps the raster at `source`, as the engine reads it (the band of its view, every band of a colour grid; only
// those are read and warped), onto exactly the template's grid, with `resampling` or, when none is named, by the
// source's own kind (as its file stores it, whatever its view's no-data value makes of it; packed values read
// unpacked are real numbers): nearest neighbour for byte, palette and colour grids and bilinear for the others. The
// template's cells that the source does not cover are no-data: a declared no-data value carries over, a real-valued
// grid without one gets -9999, and byte and colour grids without one get 0, which is what their export declares as
// no-data. Raises BaseException naming the source when it cannot be placed on the grid: not a raster, no
// geotransform, a coordinate system on one side only, palette indices or signed bytes with an interpolating
// resampling, signed bytes without a declared no-data value, or a warp that GDAL cannot set up.
std::unique_ptr<WarpedGrid> WarpOntoTemplate(const std::string& source, const GridTemplate& grid,
                                             std::optional<Resampling> resampling);
