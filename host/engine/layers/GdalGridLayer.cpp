/*
 * Presents a raster that GDAL reads as a grid layer: opening yields a GdalRaster, Adopt stores it
 * with a data API built on it, and the getters answer from its geometry. The layer's type is fixed
 * at construction, so a later Open takes only a raster of that type.
 */
#include "GdalGridLayer.h"

#include "RasterLayout.h"

#include <optional>
#include <utility>

namespace kesto::engine {

GdalGridLayer::GdalGridLayer(std::unique_ptr<GdalRaster> raster) : m_type(DataTypeOf(raster->Layout())) {
    Adopt(std::move(raster));
}

bool GdalGridLayer::Open(const std::u16string& path, int /*mode*/, bool /*readOnly*/) {
    std::unique_ptr<GdalRaster> raster = GdalRaster::Open(path);
    // A refused file leaves the layer as it was, with an earlier raster still open.
    if (!raster || DataTypeOf(raster->Layout()) != m_type) {
        return false;
    }
    Adopt(std::move(raster));
    return true;
}

void GdalGridLayer::Adopt(std::unique_ptr<GdalRaster> raster) {
    // The API is built on the raster object, which stays in place when its owning pointer moves.
    // Replacing the API first also ends the old one while its raster still lives.
    m_api = std::make_unique<GdalSpatialAPI>(*raster);
    m_raster = std::move(raster);
}

bool GdalGridLayer::GetExtent(GeoBox& box) {
    if (!m_raster) {
        return false;
    }
    const GridGeometry& geometry = m_raster->Geometry();
    box.xMin = geometry.west;
    box.xMax = geometry.west + geometry.width * geometry.cellX;
    box.yMax = geometry.north;
    // Rows run south from the north edge with a positive cell height: north 50, 4 rows of 0.5 give
    // yMin 48.
    box.yMin = geometry.north - geometry.height * geometry.cellY;
    return true;
}

std::uint32_t GdalGridLayer::GetWidth(int /*index*/) { return m_raster ? m_raster->Geometry().width : 0; }

std::uint32_t GdalGridLayer::GetHeight(int /*index*/) { return m_raster ? m_raster->Geometry().height : 0; }

double GdalGridLayer::GetCellX(int /*index*/) { return m_raster ? m_raster->Geometry().cellX : 0.0; }

double GdalGridLayer::GetCellY(int /*index*/) { return m_raster ? m_raster->Geometry().cellY : 0.0; }

bool GdalGridLayer::GetNoValue(int /*index*/, float& value) {
    const std::optional<float> noData = m_raster ? m_raster->FloatNoData() : std::nullopt;
    if (noData) {
        value = *noData;
    }
    return noData.has_value();
}

bool GdalGridLayer::GetNoValue(int /*index*/, std::uint8_t& value) {
    const std::optional<std::uint8_t> noData = m_raster ? m_raster->ByteNoData() : std::nullopt;
    if (noData) {
        value = *noData;
    }
    return noData.has_value();
}

std::unique_ptr<GdalGridLayer> OpenGridLayer(const std::u16string& path) {
    std::unique_ptr<GdalRaster> raster = GdalRaster::Open(path);
    return raster ? std::make_unique<GdalGridLayer>(std::move(raster)) : nullptr;
}

}  // namespace kesto::engine
