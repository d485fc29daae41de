#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KESTO::Solvers {

// The longest cell text: "-340282346638528859811704183484516925440.000000", the lowest float.
inline constexpr std::size_t cellTextCapacity = 47;

namespace cell_format {

static_assert(std::endian::native == std::endian::little, "digit words are stored first digit first");

// Texts in words, first character in the lowest byte: every integer below 10^4 without leading zeros and zero
// bytes after it, and its length (a load: counting the word's bits takes a slow instruction on some processors);
// '.' and three digits; three digits and a blank.
extern const std::array<std::uint32_t, 10000> shortIntegers;
extern const std::array<std::uint8_t, 10000> shortIntegerLengths;
extern const std::array<std::uint32_t, 1000> pointDigits;
extern const std::array<std::uint32_t, 1000> digitsBlank;

// Values below 10^4 in magnitude, those of most grids, take the fast path (0x461C4000 is 10^4 as a float).
inline bool BelowTenThousand(std::uint32_t bits) noexcept { return (bits & 0x7FFFFFFFU) < 0x461C4000U; }

// |value| * 10^6 rounded to an integer, a tie to the even one, as printf rounds, for the bits of |value| below
// 2^32. The product is exact in double (24 + 14 significant bits, below 2^52), and adding 2^52 leaves it rounded
// to the nearest integer in the low 52 bits (the default rounding mode, which printf follows as well).
inline std::uint64_t RoundedMicros(std::uint32_t magnitude) noexcept {
    const double scaled = static_cast<double>(std::bit_cast<float>(magnitude)) * 1e6 + 0x1p52;
    return std::bit_cast<std::uint64_t>(scaled) & ((std::uint64_t{1} << 52) - 1);
}

// The text of a value below 10^4 in magnitude (its bits), then a blank, in three stores: the sign's byte
// (overwritten when there is no sign), the integer's word, the word of the point, six decimals and the blank.
inline char* AppendSmallCell(std::uint32_t bits, char* out) noexcept {
    const std::uint64_t micros = RoundedMicros(bits & 0x7FFFFFFFU);
    const auto integer = static_cast<std::uint32_t>(micros / 1000000U);
    const auto fraction = static_cast<std::uint32_t>(micros - std::uint64_t{integer} * 1000000U);
    const std::uint32_t high = fraction / 1000U;
    const std::uint32_t integerText = shortIntegers[integer];
    const std::uint64_t decimals = pointDigits[high] | (std::uint64_t{digitsBlank[fraction - high * 1000U]} << 32);
    *out = '-';
    out += bits >> 31;
    std::memcpy(out, &integerText, sizeof integerText);
    out += shortIntegerLengths[integer];
    std::memcpy(out, &decimals, sizeof decimals);
    return out + sizeof decimals;
}

// FormatCell for every value; FormatCell and AppendCell take the common ones themselves.
char* FormatAnyCell(float value, char* out) noexcept;

}  // namespace cell_format

// Writes the text that printf's "%.6f" gives for `value` widened to double under the classic locale (the exact
// value rounded to six decimals, ties to even; "nan", "-nan", "inf", "-inf"; a negative value that rounds to
// zero keeps its sign) at `out`, without terminator, and returns its end. `out` must have room for
// cellTextCapacity characters: all of them may be used as scratch, none past them.
inline char* FormatCell(float value, char* out) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    if (cell_format::BelowTenThousand(bits)) [[likely]] {
        return cell_format::AppendSmallCell(bits, out) - 1;
    }
    return cell_format::FormatAnyCell(value, out);
}

// FormatCell's text followed by one blank, as a data line holds a value; returns the end after the blank. `out`
// must have room for cellTextCapacity + 1 characters. The one branch depends on magnitude only, which neighbouring
// cells share.
inline char* AppendCell(float value, char* out) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    if (cell_format::BelowTenThousand(bits)) [[likely]] {
        return cell_format::AppendSmallCell(bits, out);
    }
    out = cell_format::FormatAnyCell(value, out);
    *out = ' ';
    return out + 1;
}

}  // namespace KESTO::Solvers
