#pragma once

#include "TextFile.h"
#include "asciigrid/CellFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace KESTO::Solvers {

// The no-data value's bits and its cell text (the text and a blank), formatted once.
struct NoValueText {
    std::uint32_t bits = 0;
    std::array<char, cellTextCapacity + 1> text{};
    std::size_t length = 0;
};

// Writes data lines straight into the grid file's buffer: each value's text followed by a blank, then the line
// end. A no-data cell is written as the text the header's dialect gives it (NoDataCell),
// which may differ from the value's own six decimals. That text, of the most frequent value of many grids and
// sometimes one of the slow huge ones, is copied when it differs or is slow to format.
class DataLineWriter {
public:
    // No-data cells written as every cell is: the value's six decimals.
    DataLineWriter(std::uint32_t ncols, float noValue) noexcept;
    // No-data cells written as `noValueText`, at most cellTextCapacity characters (longer is cut there).
    DataLineWriter(std::uint32_t ncols, float noValue, std::string_view noValueText) noexcept;

    // Writes the line of the ncols values at `values` to `file` as one line (TextFile::BeginLine, EndLine).
    void Write(TextFile& file, const float* values) const;
    // Writes the line's text, without its line end, at `out`, which has room for Capacity() characters; returns
    // its end.
    char* Append(const float* values, char* out) const noexcept;
    std::size_t Capacity() const noexcept { return m_capacity; }

private:
    std::uint32_t m_ncols;
    std::size_t m_capacity;
    NoValueText m_noValue;
    bool m_copyNoValue = false;
};

}  // namespace KESTO::Solvers
