#include "asciigrid/DataLineWriter.h"

#include <bit>
#include <cstring>

namespace KESTO::Solvers {

static_assert(sizeof(std::size_t) >= 8, "a line of 2^32 values must be countable");

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a count and a cell value
DataLineWriter::DataLineWriter(std::uint32_t ncols, float noValue)
    : m_ncols(ncols),
      m_noValueBits(std::bit_cast<std::uint32_t>(noValue)),
      m_noValueLength(static_cast<std::size_t>(FormatCell(noValue, m_noValueText.data()) - m_noValueText.data())),
      m_capacity(std::size_t{ncols} * (cellTextCapacity + 1) + 1),
      m_line(std::make_unique_for_overwrite<char[]>(m_capacity)) {}

std::string_view DataLineWriter::Format(const float* values) noexcept {
    // Locals: the text written through char pointers could alias the members, which would be read again per cell.
    const std::uint32_t ncols = m_ncols;
    const std::uint32_t noValueBits = m_noValueBits;
    const std::array<char, cellTextCapacity> noValueText = m_noValueText;
    const std::size_t noValueLength = m_noValueLength;
    char* const line = m_line.get();
    char* out = line;
    for (std::uint32_t c = 0; c < ncols; ++c) {
        const float value = values[c];
        if (std::bit_cast<std::uint32_t>(value) == noValueBits) {
            // A whole cell's room is left for every value, so the fixed-size copy stays in the buffer.
            std::memcpy(out, noValueText.data(), cellTextCapacity);
            out += noValueLength;
        } else {
            out = FormatCell(value, out);
        }
        *out++ = ' ';
    }
    *out++ = '\n';
    return {line, static_cast<std::size_t>(out - line)};
}

}  // namespace KESTO::Solvers
