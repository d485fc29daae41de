/*
 * Converts raster cells of the exported pixel kinds into floats, one to one or through a table of
 * source columns. The public functions take untyped cells and a kind; WithTypedCells turns the
 * kind into a cell type once per call, and the template loops then pick ValueOf by overload, so no
 * cell tests the kind. ResampledColumns builds the table that ResampleCells applies to each row.
 */
#include "asciigrid/CellConversion.h"

#include <cmath>

namespace KESTO::Solvers {

namespace {

float ValueOf(float cell) noexcept { return cell; }
float ValueOf(std::uint8_t cell) noexcept { return static_cast<float>(cell); }
float ValueOf(const RgbaPixel& cell) noexcept { return GreyOf(cell); }

template <class Cell>
void Convert(const Cell* cells, std::size_t count, float* values) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = ValueOf(cells[i]);
    }
}

// Only columns are resampled; rows stay one to one. The indices are not checked here: each must be
// below `width`, as ResampledColumns ensures.
template <class Cell>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width, then rows, as everywhere
void Resample(const Cell* cells, std::uint32_t width, std::uint32_t rows, std::span<const std::uint32_t> columns,
              float* values) noexcept {
    for (std::uint32_t r = 0; r < rows; ++r) {
        // Input rows are `width` cells apart, output rows columns.size() values.
        const Cell* row = cells + std::size_t{r} * width;
        float* out = values + std::size_t{r} * columns.size();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            out[c] = ValueOf(row[columns[c]]);
        }
    }
}

// Calls `action` with the cells typed by their kind.
template <class Action>
void WithTypedCells(VLSystem::ObjectsEnum kind, const void* cells, Action action) {
    // The types here must match the sizes CellBytes reports, by which the band is checked. For
    // another kind `action` is not called and the output stays as it was.
    switch (kind) {
        case VLSystem::objectFloatGrid:
            action(static_cast<const float*>(cells));
            break;
        case VLSystem::objectRgbaGrid:
            action(static_cast<const RgbaPixel*>(cells));
            break;
        case VLSystem::objectByteGrid:
        case VLSystem::objectIndexedGrid:
            action(static_cast<const std::uint8_t*>(cells));
            break;
        default:
            break;
    }
}

}  // namespace

int CellBytes(VLSystem::ObjectsEnum kind) noexcept {
    switch (kind) {
        case VLSystem::objectFloatGrid:
            return sizeof(float);
        case VLSystem::objectRgbaGrid:
            return sizeof(RgbaPixel);
        // An indexed cell yields its index as the value, not a colour looked up for it.
        case VLSystem::objectByteGrid:
        case VLSystem::objectIndexedGrid:
            return 1;
        default:
            return 0;
    }
}

float GreyOf(const RgbaPixel& pixel) noexcept {
    // Red 100, green 200 and blue 50 give 30 + 118 + 5.5 = 153.5.
    const double grey = 0.3 * pixel.r + 0.59 * pixel.g + 0.11 * pixel.b;
    return static_cast<float>(grey);
}

std::vector<std::uint32_t> ResampledColumns(const GridGeometry& geometry) {
    std::vector<std::uint32_t> columns(geometry.ncols);
    // A width of 0 would wrap around to the largest index.
    const std::uint32_t last = geometry.width - 1;
    for (std::uint32_t c = 0; c < geometry.ncols; ++c) {
        // With cellsize 5 and cellX 10, column 3 gives 3.5 * 5 / 10 = 1.75, so source column 1,
        // and column 7 gives 3.75, so column 3.
        const double source = std::trunc((c + 0.5) * geometry.cellsize / geometry.cellX);
        // Written as a negation so that a NaN, for which every comparison is false, lands here
        // too. Both limits come before the cast, which is undefined for a double outside the
        // integer's range.
        if (!(source >= 0.0)) {
            columns[c] = 0;
        } else if (source >= static_cast<double>(last)) {
            columns[c] = last;
        } else {
            columns[c] = static_cast<std::uint32_t>(source);
        }
    }
    return columns;
}

void ConvertCells(VLSystem::ObjectsEnum kind, const void* cells, std::size_t count, float* values) {
    WithTypedCells(kind, cells, [&](const auto* typed) { Convert(typed, count, values); });
}

void ResampleCells(VLSystem::ObjectsEnum kind, const void* cells, std::uint32_t width, std::uint32_t rows,
                   std::span<const std::uint32_t> columns, float* values) {
    WithTypedCells(kind, cells, [&](const auto* typed) { Resample(typed, width, rows, columns, values); });
}

}  // namespace KESTO::Solvers
