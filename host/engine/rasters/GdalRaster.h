#pragma once

#include "GdalHandles.h"
#include "RasterLayout.h"

#include <gdal.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kesto::engine {

// Opens a file read-only as a raster, through the view set for it if any (see SourceView); null when
// GDAL cannot.
DatasetPtr OpenRasterDataset(const std::string& nativePath);

// Where a north-up grid lies: its size in cells, its north-west corner and its cell sizes (both positive).
struct GridGeometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double west = 0.0;
    double north = 0.0;
    double cellX = 0.0;
    double cellY = 0.0;
};

// The geometry of a dataset's grid. A dataset without geotransform lies on its cell indices with its south-west
// corner at the origin. Raises BaseException naming the file when the grid is rotated, sheared or not north-up:
// the ESRI grid format has no room for that, and writing it anyway would misplace every cell.
GridGeometry ReadGridGeometry(GDALDatasetH dataset, const std::string& fileName);

// An open raster dataset with what the engine reads of it once.
class GdalRaster {
public:
    // Null when GDAL cannot open the file as a raster with bands; raises as ReadGridGeometry does.
    static std::unique_ptr<GdalRaster> Open(const std::u16string& path);

    GDALDatasetH Dataset() const { return m_dataset.get(); }
    GDALRasterBandH FirstBand() const { return GDALGetRasterBand(m_dataset.get(), 1); }
    const std::u16string& Path() const { return m_path; }
    const std::string& NativePath() const { return m_nativePath; }
    CellLayout Layout() const { return m_layout; }
    const GridGeometry& Geometry() const { return m_geometry; }

    // The first band's no-data value as a float cell carries it: the declared one converted as GDAL converts
    // cells; -9999 for a real-valued grid that declares none or declares NaN. Nullopt otherwise.
    std::optional<float> FloatNoData() const;
    // The declared no-data value when a byte holds it exactly.
    std::optional<std::uint8_t> ByteNoData() const;

private:
    GdalRaster(DatasetPtr dataset, std::u16string path, std::string nativePath, CellLayout layout,
               GridGeometry geometry);

    DatasetPtr m_dataset;
    std::u16string m_path;
    std::string m_nativePath;
    CellLayout m_layout;
    GridGeometry m_geometry;
    std::optional<double> m_declaredNoData;
};

}  // namespace kesto::engine
