#pragma once

#include "asciigrid/CellFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace KESTO::Solvers {

// Assembles data lines in one reused buffer: each value's text followed by a blank, then "\n". The no-data
// value, often the most frequent value of a grid and sometimes one of the slow huge ones, is formatted once.
class DataLineWriter {
public:
    // Raises std::bad_alloc when a line of ncols values cannot be held.
    DataLineWriter(std::uint32_t ncols, float noValue);

    // The line of the ncols values at `values`; valid until the next call.
    std::string_view Format(const float* values) noexcept;
    std::size_t Capacity() const noexcept { return m_capacity; }

private:
    std::uint32_t m_ncols;
    std::uint32_t m_noValueBits;
    std::array<char, cellTextCapacity> m_noValueText{};
    std::size_t m_noValueLength;
    std::size_t m_capacity;
    std::unique_ptr<char[]> m_line;
};

}  // namespace KESTO::Solvers
