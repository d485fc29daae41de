#pragma once

#include "BandReadAhead.h"
#include "CellWindow.h"
#include "DataEngine.h"
#include "GdalHandles.h"
#include "GdalRaster.h"
#include "VLSystem.h"
#include "WideCells.h"
#include "WindowNarrowings.h"

#include <cpl_error.h>
#include <gdal.h>
#include <cstdint>
#include <memory>

namespace kesto::engine {

// The cells of an open raster, read band by band in the layout of its pixel kind. While the caller converts and
// writes one band, the next one is read on a thread of the map's, through a handle of its own on the file.
class GdalRasterMap final : public RasterMap {
public:
    explicit GdalRasterMap(const GdalRaster& raster);
    GdalRasterMap(const GdalRasterMap&) = delete;
    GdalRasterMap& operator=(const GdalRasterMap&) = delete;
    // Waits for a read ahead in progress and joins its thread.
    ~GdalRasterMap() override;

    std::uint32_t TileHeight(int index) override;
    int getBytePerAttribute() override;
    VLSystem::ObjectsEnum getMapType() override;
    // Raises BaseException naming the file when GDAL cannot read the cells: a damaged file must not be exported
    // as zeros. A band read ahead that failed raises here, when it is asked for.
    bool LoadRect(int index, std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol,
                  std::uint32_t lastCol, void* buffer) override;

private:
    // Reads a window of the cells in the layout of the map's pixel kind; raises as LoadRect does.
    void ReadWindow(const CellWindow& window, void* buffer) const;
    // Raises when the raster names a mask that cannot be read on its grid.
    void OpenMask();
    CPLErr ReadCells(GDALDatasetH dataset, const CellWindow& window, void* buffer, Narrowing& narrowing) const;

    const GdalRaster& m_raster;
    // Used by one read at a time (the read-ahead never overlaps a read of the caller's), hence mutable.
    mutable WideCells m_wideCells;
    mutable WindowNarrowings m_narrowings;
    DatasetPtr m_reader;  // null until the first LoadRect, and when the file no longer opens
    // The raster whose no-data cells (of its band 1) are no-data cells of this one (see MaskOf); opened with the
    // reader.
    DatasetPtr m_mask;
    std::unique_ptr<BandReadAhead> m_readAhead;  // last: its thread ends before the handle and the scratch go
};

}  // namespace kesto::engine
