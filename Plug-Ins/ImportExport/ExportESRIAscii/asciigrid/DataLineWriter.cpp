#include "asciigrid/DataLineWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace KESTO::Solvers {

static_assert(sizeof(std::size_t) >= 8, "a line of 2^32 values must be countable");

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a count and a cell value
DataLineWriter::DataLineWriter(std::uint32_t ncols, float noValue) noexcept
    : m_ncols(ncols), m_capacity(std::size_t{ncols} * (cellTextCapacity + 1)) {
    m_noValue.bits = std::bit_cast<std::uint32_t>(noValue);
    m_noValue.length = static_cast<std::size_t>(AppendCell(noValue, m_noValue.text.data()) - m_noValue.text.data());
    // A value below 10^4 in magnitude takes the formatter's fast path, which is no slower than the copy.
    m_copyNoValue = !cell_format::BelowTenThousand(m_noValue.bits);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a count and a cell value
DataLineWriter::DataLineWriter(std::uint32_t ncols, float noValue, std::string_view noValueText) noexcept
    : DataLineWriter(ncols, noValue) {
    const std::string_view own(m_noValue.text.data(), m_noValue.length - 1);
    if (noValueText == own) {
        return;
    }
    const std::size_t length = std::min(noValueText.size(), cellTextCapacity);
    m_noValue.text.fill(' ');
    std::memcpy(m_noValue.text.data(), noValueText.data(), length);
    m_noValue.length = length + 1;
    m_copyNoValue = true;
}

namespace {

// Appends the cells of `count` values, with the no-data value's prepared text when `Shortcut` holds.
template <bool Shortcut>
char* AppendValues(const float* values, std::uint32_t count, const NoValueText& noValue, char* out) noexcept {
    // A local copy: the text written through char pointers could alias it, which would be read again per cell.
    const NoValueText prepared = noValue;
    const auto append = [&](float value) {
        if (Shortcut && std::bit_cast<std::uint32_t>(value) == prepared.bits) {
            // A whole cell's room is left for every value, so the fixed-size copy stays in the room.
            std::memcpy(out, prepared.text.data(), prepared.text.size());
            out += prepared.length;
        } else {
            out = AppendCell(value, out);
        }
    };
    std::uint32_t c = 0;
    // Four values are read at once: a load of its own per cell, issued after the stores of the cells before it,
    // was measured up to two and a half times slower, held back behind those stores.
    for (; count - c >= 4; c += 4) {
        std::array<float, 4> four{};
        std::memcpy(four.data(), values + c, sizeof four);
        for (const float value : four) {
            append(value);
        }
    }
    for (; c < count; ++c) {
        append(values[c]);
    }
    return out;
}

}  // namespace

void DataLineWriter::Write(TextFile& file, const float* values) const {
    file.EndLine(Append(values, file.BeginLine(m_capacity)));
}

char* DataLineWriter::Append(const float* values, char* out) const noexcept {
    return m_copyNoValue ? AppendValues<true>(values, m_ncols, m_noValue, out)
                         : AppendValues<false>(values, m_ncols, m_noValue, out);
}

}  // namespace KESTO::Solvers
