#pragma once

#include <cstddef>

namespace kesto::engine {

// A rectangle of a raster's cells: its north-west cell and its size.
struct CellWindow {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    std::size_t Cells() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    bool operator==(const CellWindow&) const = default;
};

}  // namespace kesto::engine
