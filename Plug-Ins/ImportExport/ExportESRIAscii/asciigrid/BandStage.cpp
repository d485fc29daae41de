/*
 * Turns bands of raster rows into the text of the grid file. The constructor sizes the buffers for
 * the tallest band and fetches the no-data value; WriteBand then loads a band, has Convert turn
 * its cells into floats and passes them to the formatter. An unexported pixel kind ends
 * construction early without a line writer, and WriteBand throws in that state, as it does after
 * Release.
 */
#include "asciigrid/BandStage.h"

#include "HostExceptions.h"
#include "asciigrid/CellConversion.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

namespace KESTO::Solvers {

namespace {

static_assert(sizeof(std::size_t) >= 8, "two 32-bit counts multiply without overflow");

std::size_t CellCount(std::uint32_t columns, std::uint32_t rows) { return std::size_t{columns} * rows; }

// No layer's band comes near a tebibyte: a size past it is a broken layer, refused before memory is asked for.
constexpr std::size_t largestBuffer = std::size_t{1} << 40;

// Dividing the limit instead of multiplying the operands keeps the test from overflowing: for
// 4-byte cells it admits up to 2^40 / 4 = 2^38 of them.
ZeroedBuffer Allocate(std::size_t count, std::size_t size) {
    if (size != 0 && count > largestBuffer / size) {
        throw VLIncorrectFileFormatException();
    }
    try {
        return ZeroedBuffer(count, size);
    } catch (const std::bad_alloc&) {
        throw VLIncorrectFileFormatException();
    }
}

}  // namespace

BandStage::BandStage(VLGridLayer& grid, RasterMap& map, const GridGeometry& geometry, std::uint32_t tileHeight,
                     const FormattingPlan& plan, const AsciiGridDialect& dialect)
    : m_map(map),
      m_width(geometry.width),
      m_ncols(geometry.ncols),
      // A band never holds more rows than the grid.
      m_bandRows(std::min(tileHeight, geometry.nrows)),
      m_resampling(geometry.resampling) {
    const int bytesPerCell = map.getBytePerAttribute();
    if (bytesPerCell <= 0) {
        throw VLIncorrectFileFormatException();
    }
    // This comes before the kind is looked at, so a band too large to hold throws even for a kind
    // that is not exported.
    m_band = Allocate(CellCount(m_width, m_bandRows), static_cast<std::size_t>(bytesPerCell));

    m_kind = map.getMapType();
    const int kindBytes = CellBytes(m_kind);
    if (kindBytes == 0) {
        return;
    }
    // Cells are read by the kind's layout: any other size would read past the band or misread it.
    if (kindBytes != bytesPerCell || (m_width == 0 && geometry.nrows > 0)) {
        throw VLIncorrectFileFormatException();
    }
    m_supported = true;
    switch (m_kind) {
        case VLSystem::objectFloatGrid: {
            if (m_resampling) {
                m_values = Allocate(CellCount(m_ncols, m_bandRows), sizeof(float));
            }
            float noValue = 0.0F;
            grid.GetNoValue(0, noValue);
            m_noValue = noValue;
            break;
        }
        case VLSystem::objectRgbaGrid:
            m_values = Allocate(CellCount(m_ncols, m_bandRows), sizeof(float));
            // The layer is not asked for a no-data value here; the grey of pixel value 0 serves.
            m_noValue = GreyOf(RgbaPixel(0));
            break;
        default: {  // the byte kinds
            m_values = Allocate(CellCount(m_ncols, m_bandRows), sizeof(float));
            std::uint8_t noValue = 0;
            grid.GetNoValue(0, noValue);
            m_noValue = static_cast<float>(noValue);
            break;
        }
    }
    std::string noValueText;
    try {
        if (m_resampling && m_width > 0) {
            m_columns = ResampledColumns(geometry);
        }
        noValueText = NoDataCell(dialect, m_noValue);
    } catch (const std::bad_alloc&) {
        throw VLIncorrectFileFormatException();
    }
    // The formatter keeps a reference to the line writer inside the optional, so the writer is
    // built first and must not be replaced while the formatter lives.
    m_lines.emplace(m_ncols, m_noValue, noValueText);
    m_formatter.emplace(*m_lines, m_ncols, plan);
}

void BandStage::WriteBand(TextFile& file, std::uint32_t firstRow, std::uint32_t rows) {
    if (!m_lines || rows == 0 || rows > m_bandRows) {
        throw std::logic_error("band outside the prepared buffers");
    }
    // Both row and column bounds are inclusive: firstRow 512 with 256 rows reads 512 to 767.
    // Neither subtraction wraps, since rows is at least 1 and the constructor refuses a width of 0
    // when there are rows.
    m_map.LoadRect(0, firstRow, firstRow + rows - 1, 0, m_width - 1, m_band.As<void>());
    m_formatter->Write(file, Convert(rows), rows);
}

// The result points into m_values or m_band and holds for one band only. Reusing the buffers is
// possible because the formatter's Write returns after its threads have finished reading.
const float* BandStage::Convert(std::uint32_t rows) {
    if (m_resampling) {
        ResampleCells(m_kind, m_band.As<void>(), m_width, rows, m_columns, m_values.As<float>());
        return m_values.As<float>();
    }
    if (m_kind == VLSystem::objectFloatGrid) {
        return m_band.As<float>();
    }
    ConvertCells(m_kind, m_band.As<void>(), std::size_t{m_width} * rows, m_values.As<float>());
    return m_values.As<float>();
}

void BandStage::Release() noexcept {
    // The formatter goes first: its threads are joined before the line writer they use is
    // destroyed.
    m_formatter.reset();
    m_lines.reset();
    m_columns = {};
    m_values.Release();
    m_band.Release();
}

std::size_t BandStage::HeldBytes() const noexcept {
    return m_band.Bytes() + m_values.Bytes() + m_columns.capacity() * sizeof(std::uint32_t);
}

}  // namespace KESTO::Solvers
