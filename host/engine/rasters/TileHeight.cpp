#include "TileHeight.h"

#include <algorithm>

namespace kesto::engine {

std::uint32_t ChooseTileHeight(const BandShape& shape) {
    const std::uint64_t block = std::max<std::uint64_t>(shape.blockRows, 1);
    const auto cellBytes = static_cast<std::uint64_t>(std::max(shape.bytesPerCell, 1));
    const std::uint64_t rowBytes = std::max<std::uint64_t>(std::uint64_t{shape.width} * cellBytes, 1);
    const std::uint64_t blocksInBudget = std::max<std::uint64_t>(bandBudgetBytes / rowBytes / block, 1);
    const std::uint64_t blocksToCover = std::max<std::uint64_t>((std::uint64_t{shape.height} + block - 1) / block, 1);
    return static_cast<std::uint32_t>(std::min(blocksInBudget, blocksToCover) * block);
}

}  // namespace kesto::engine
