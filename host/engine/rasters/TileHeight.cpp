#include "TileHeight.h"

#include <algorithm>

namespace kesto::engine {

namespace {

// What one band may take at most. A row of blocks beyond it is read in parts, the fewest that fit: GDAL then
// decodes each of its blocks once per part, the price of holding two bands of a wide grid in bounded memory.
constexpr std::uint64_t largestBandBytes = std::uint64_t{24} << 20;

}  // namespace

std::uint32_t ChooseTileHeight(const BandShape& shape) {
    const std::uint64_t block = std::max<std::uint64_t>(shape.blockRows, 1);
    const auto cellBytes = static_cast<std::uint64_t>(std::max(shape.bytesPerCell, 1));
    const std::uint64_t rowBytes = std::max<std::uint64_t>(std::uint64_t{shape.width} * cellBytes, 1);
    // A grid lower than its blocks holds only its own rows of them.
    const std::uint64_t heldRows = shape.height > 0 ? std::min<std::uint64_t>(block, shape.height) : block;
    const std::uint64_t blockRowBytes = rowBytes * heldRows;
    if (blockRowBytes > largestBandBytes) {
        const std::uint64_t parts = std::min((blockRowBytes + largestBandBytes - 1) / largestBandBytes, block);
        return static_cast<std::uint32_t>((block + parts - 1) / parts);
    }
    const std::uint64_t blocksInBudget = std::max<std::uint64_t>(bandBudgetBytes / rowBytes / block, 1);
    const std::uint64_t blocksToCover = std::max<std::uint64_t>((std::uint64_t{shape.height} + block - 1) / block, 1);
    return static_cast<std::uint32_t>(std::min(blocksInBudget, blocksToCover) * block);
}

}  // namespace kesto::engine
