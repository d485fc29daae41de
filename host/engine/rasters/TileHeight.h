#pragma once

#include <cstdint>

namespace kesto::engine {

// What one band of rows may take, about, unless one row of the raster's blocks takes more: the export holds two
// bands, the one it writes and the one read ahead, beside GDAL's block cache and the decoders' buffers.
inline constexpr std::uint64_t bandBudgetBytes = std::uint64_t{4} << 20;

// The grid and its storage as the choice of band rows sees them.
struct BandShape {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t blockRows;
    int bytesPerCell;
};

// Rows per band: a whole number of the raster's block rows, at least one block, as many as keep the band within
// the budget, and no more blocks than the raster needs to cover its height. Reading whole blocks spares GDAL
// decoding a block twice.
std::uint32_t ChooseTileHeight(const BandShape& shape);

}  // namespace kesto::engine
