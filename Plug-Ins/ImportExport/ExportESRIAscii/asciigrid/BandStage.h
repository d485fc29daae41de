#pragma once

#include "AsciiGridDialects.h"
#include "DataEngine.h"
#include "TextFile.h"
#include "VLSystem.h"
#include "asciigrid/BandFormatter.h"
#include "asciigrid/DataLineWriter.h"
#include "asciigrid/GridGeometry.h"
#include "asciigrid/HeaderWriters.h"
#include "asciigrid/ZeroedBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace KESTO::Solvers {

// The band stage of a raster export: the buffers for one band of rows of the map's pixel kind, and the
// conversion of each band into data lines, formatted on several threads. Memory is one band and a bounded amount
// of text, however many rows the grid has.
class BandStage {
public:
    // Allocates the zero-filled band buffer, reads the pixel kind and, for an exported kind, allocates the value
    // buffer (the band buffer serves for floats that are not resampled) and fetches the no-data value. Raises
    // VLIncorrectFileFormatException when a band cannot be held: sizes that overflow or cannot be allocated, a
    // cell size that does not fit the kind, a grid with rows but no columns. `tileHeight` is at least 1; the data
    // lines are formatted as `plan` says, their no-data cells as the header of `dialect` states the value.
    BandStage(VLGridLayer& grid, RasterMap& map, const GridGeometry& geometry, std::uint32_t tileHeight,
              const FormattingPlan& plan = {}, const AsciiGridDialect& dialect = arcViewDialect);

    bool Supported() const noexcept { return m_supported; }
    float NoValue() const noexcept { return m_noValue; }

    // Reads rows firstRow to firstRow + rows - 1 with one LoadRect, converts them and writes one data line per
    // row, in order, handed to the file in chunks of lines. `rows` is 1 to the tile height.
    void WriteBand(TextFile& file, std::uint32_t firstRow, std::uint32_t rows);

    // Stops the formatting threads and frees the buffers; nothing may be written afterwards. Freeing twice does
    // nothing.
    void Release() noexcept;
    // What the stage's band buffers hold now, in bytes; the text being formatted is bounded by the formatter.
    std::size_t HeldBytes() const noexcept;

private:
    const float* Convert(std::uint32_t rows);

    RasterMap& m_map;
    std::uint32_t m_width;
    std::uint32_t m_ncols;
    std::uint32_t m_bandRows;
    bool m_resampling;
    VLSystem::ObjectsEnum m_kind = VLSystem::objectUnknown;
    bool m_supported = false;
    float m_noValue = 0.0F;
    ZeroedBuffer m_band;
    ZeroedBuffer m_values;
    std::vector<std::uint32_t> m_columns;
    std::optional<DataLineWriter> m_lines;
    std::optional<BandFormatter> m_formatter;  // after the lines it formats with, so that it goes first
};

}  // namespace KESTO::Solvers
