#include "asciigrid/CellFormat.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace KESTO::Solvers {

namespace {

static_assert(std::endian::native == std::endian::little, "digit words are stored first digit first");

// The text of every integer below 10^4 without leading zeros, first digit in the lowest byte and zero bytes
// after the last: one load and one store write it, its bit width gives its length.
constexpr std::array<std::uint32_t, 10000> MakeShortIntegers() {
    std::array<std::uint32_t, 10000> texts{};
    for (std::uint32_t n = 0; n < texts.size(); ++n) {
        std::uint32_t text = 0;
        std::uint32_t rest = n;
        do {
            text = (text << 8) | ('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        texts[n] = text;
    }
    return texts;
}
constexpr std::array<std::uint32_t, 10000> shortIntegers = MakeShortIntegers();

// Every number below 1000 as three digits with leading zeros, first digit in the lowest byte.
constexpr std::array<std::uint32_t, 1000> MakeThreeDigits() {
    std::array<std::uint32_t, 1000> texts{};
    for (std::uint32_t n = 0; n < texts.size(); ++n) {
        texts[n] = ('0' + n / 100) | (('0' + n / 10 % 10) << 8) | (('0' + n % 10) << 16);
    }
    return texts;
}
constexpr std::array<std::uint32_t, 1000> threeDigits = MakeThreeDigits();

template <class Word>
void Store(char* out, Word word) noexcept {
    std::memcpy(out, &word, sizeof word);
}

// An integer below 10^4: one load, one store; the text's bit width gives its length.
char* WriteShort(char* out, std::uint32_t integer) noexcept {
    const std::uint32_t text = shortIntegers[integer];
    Store(out, text);
    return out + (std::bit_width(text) + 7) / 8;
}

// Four digits with leading zeros.
std::uint32_t FourDigits(std::uint32_t n) noexcept { return threeDigits[n / 10] | (('0' + n % 10) << 24); }

// 10^8 and above (up to 2^64, twenty digits): groups of four digits, the first without leading zeros.
char* WriteHugeInteger(char* out, std::uint64_t integer) noexcept {
    std::array<std::uint32_t, 4> groups{};
    std::size_t count = 0;
    while (integer >= 10000) {
        groups[count++] = static_cast<std::uint32_t>(integer % 10000);
        integer /= 10000;
    }
    out = WriteShort(out, static_cast<std::uint32_t>(integer));
    while (count > 0) {
        Store(out, FourDigits(groups[--count]));
        out += 4;
    }
    return out;
}

// Writes the integer part. Every branch here depends on magnitude only, which neighbouring cells share.
char* WriteInteger(char* out, std::uint64_t integer) noexcept {
    if (integer < 10000) {
        return WriteShort(out, static_cast<std::uint32_t>(integer));
    }
    if (integer < 100000000) {
        out = WriteShort(out, static_cast<std::uint32_t>(integer / 10000));
        Store(out, FourDigits(static_cast<std::uint32_t>(integer % 10000)));
        return out + 4;
    }
    return WriteHugeInteger(out, integer);
}

char* WriteSixDecimals(char* out, std::uint32_t fraction) noexcept {
    const std::uint32_t high = fraction / 1000;
    *out = '.';
    Store(out + 1, threeDigits[high]);
    Store(out + 4, threeDigits[fraction - high * 1000]);
    return out + 7;
}

char* WriteText(char* out, const char* text, std::size_t length) noexcept {
    std::memcpy(out, text, length);
    return out + length;
}

}  // namespace

char* FormatCell(float value, char* out) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biased = (bits >> 23) & 0xFFU;
    // value = mantissa * 2^(biased - 150) for a normal value.
    const std::uint64_t mantissa = (bits & 0x7FFFFFU) | 0x800000U;

    std::uint64_t integer = 0;
    std::uint32_t fraction = 0;
    if (biased - 106U < 38U) {
        // 2^-21 <= |value| < 2^17: value * 10^6 = mantissa * 15625 / 2^right, right from 1 to 38, rounded to the
        // nearest integer, a tie to the even one, as printf rounds. Adding half - 1 carries for a remainder above
        // half; the quotient's low bit decides a tie.
        const std::uint64_t scaled = mantissa * 15625U;
        const std::uint32_t right = 144U - biased;
        const std::uint64_t half = std::uint64_t{1} << (right - 1);
        const std::uint64_t micros = (scaled + (half - 1) + ((scaled >> right) & 1U)) >> right;
        integer = micros / 1000000U;
        fraction = static_cast<std::uint32_t>(micros % 1000000U);
    } else if (biased < 106U) {
        // Below 2^-21 < 0.0000005, subnormals and zeros included: zero, with the value's sign.
    } else if (biased < 150U) {
        // 2^17 <= |value| < 2^23: value * 10^6 is the exact integer mantissa * 15625 * 2^(biased - 144).
        const std::uint64_t micros = (mantissa * 15625U) << (biased - 144U);
        integer = micros / 1000000U;
        fraction = static_cast<std::uint32_t>(micros % 1000000U);
    } else if (biased <= 190U) {
        // 2^23 <= |value| < 2^64: an integer.
        integer = mantissa << (biased - 150U);
    } else if (biased != 0xFFU) {
        // The rare huge values: exact and locale-free as well.
        const auto [end, error] =
            std::to_chars(out, out + cellTextCapacity, static_cast<double>(value), std::chars_format::fixed, 6);
        return error == std::errc{} ? end : out;
    } else if ((bits & 0x7FFFFFU) != 0) {
        return (bits >> 31) != 0 ? WriteText(out, "-nan", 4) : WriteText(out, "nan", 3);
    } else {
        return (bits >> 31) != 0 ? WriteText(out, "-inf", 4) : WriteText(out, "inf", 3);
    }

    *out = '-';
    out += bits >> 31;
    return WriteSixDecimals(WriteInteger(out, integer), fraction);
}

}  // namespace KESTO::Solvers
