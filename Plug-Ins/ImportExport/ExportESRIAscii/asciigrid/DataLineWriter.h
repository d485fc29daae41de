#pragma once

#include "TextFile.h"
#include "asciigrid/CellFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace KESTO::Solvers {

// The no-data value's bits and its cell text (the text and a blank), formatted once.
struct NoValueText {
    std::uint32_t bits = 0;
    std::array<char, cellTextCapacity + 1> text{};
    std::size_t length = 0;
};

// Writes data lines straight into the grid file's buffer: each value's text followed by a blank, then the line
// end. The no-data value, often the most frequent value of a grid and sometimes one of the slow huge ones, is
// formatted once when it is one of those.
class DataLineWriter {
public:
    DataLineWriter(std::uint32_t ncols, float noValue) noexcept;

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
    bool m_slowNoValue = false;
};

}  // namespace KESTO::Solvers
