#pragma once

#include "DataEngine.h"
#include "GdalRaster.h"
#include "GdalSpatialAPI.h"
#include "GeoTypes.h"
#include "VLSystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kesto::engine {

// A grid layer on a raster file that GDAL reads: a byte, real-valued or colour grid.
class GdalGridLayer final : public VLGridLayer {
public:
    // A layer of `type`, not open yet.
    explicit GdalGridLayer(VLSystem::SpatialDataEnum type) : m_type(type) {}
    // A layer open on `raster`, of the type that it holds.
    explicit GdalGridLayer(std::unique_ptr<GdalRaster> raster);

    // Opens the file read-only whatever `mode` and `readOnly` ask: the engine never writes a source. False when
    // GDAL cannot open it or it is not a grid of this layer's type; raises BaseException naming the file for a
    // grid that is not north-up.
    bool Open(const std::u16string& path, int mode, bool readOnly) override;
    VLSystem::SpatialDataEnum getType() override { return m_type; }
    // Null until the layer is open.
    SpatialAPI* getDataAPI() override { return m_api.get(); }
    std::u16string getFileName() override { return m_raster ? m_raster->Path() : std::u16string(); }
    bool GetExtent(GeoBox& box) override;

    std::uint32_t GetWidth(int index) override;
    std::uint32_t GetHeight(int index) override;
    double GetCellX(int index) override;
    double GetCellY(int index) override;
    // True with the no-data value when the layer has one of that form; `value` stays as it is otherwise.
    bool GetNoValue(int index, float& value) override;
    bool GetNoValue(int index, std::uint8_t& value) override;

private:
    void Adopt(std::unique_ptr<GdalRaster> raster);

    VLSystem::SpatialDataEnum m_type;
    std::unique_ptr<GdalRaster> m_raster;
    std::unique_ptr<GdalSpatialAPI> m_api;
};

// A new layer open on a grid file, of the type that the file holds; null when GDAL cannot open it as a grid.
// Raises as Open does.
std::unique_ptr<GdalGridLayer> OpenGridLayer(const std::u16string& path);

}  // namespace kesto::engine
