/*
 * Builds the digit tables at compile time and formats the floats that the inline fast path leaves
 * over. FormatAnyCell sorts a value by its bits: NaN and infinity become words, values from 2^64
 * on go to std::to_chars, those from 2^32 on are integers with fixed zero decimals, and smaller
 * ones are rounded to millionths and split at the point. The writers store at `out` and return the
 * new end. Some store a whole word and return an end inside it, so the next store overwrites the
 * surplus.
 */
#include "asciigrid/CellFormat.h"

#include <charconv>

namespace KESTO::Solvers::cell_format {

namespace {

constexpr std::array<std::uint8_t, 10000> MakeShortIntegerLengths() {
    std::array<std::uint8_t, 10000> lengths{};
    for (std::uint32_t n = 0; n < lengths.size(); ++n) {
        lengths[n] = static_cast<std::uint8_t>(n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4);
    }
    return lengths;
}

constexpr std::array<std::uint32_t, 10000> MakeShortIntegers() {
    std::array<std::uint32_t, 10000> texts{};
    for (std::uint32_t n = 0; n < texts.size(); ++n) {
        std::uint32_t text = 0;
        std::uint32_t rest = n;
        do {
            // The last digit comes first and is pushed up by those before it: 42 becomes 0x3234,
            // in memory '4', '2' and two zero bytes. The do loop gives 0 its one digit.
            text = (text << 8) | ('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        texts[n] = text;
    }
    return texts;
}

// The three digits of n < 1000 with leading zeros, first digit in the lowest byte.
constexpr std::uint32_t ThreeDigits(std::uint32_t n) {
    return ('0' + n / 100) | (('0' + n / 10 % 10) << 8) | (('0' + n % 10) << 16);
}

template <class Make>
constexpr std::array<std::uint32_t, 1000> ThousandTexts(Make make) {
    std::array<std::uint32_t, 1000> texts{};
    for (std::uint32_t n = 0; n < texts.size(); ++n) {
        texts[n] = make(n);
    }
    return texts;
}

}  // namespace

// constinit guarantees that the tables are filled before any code runs, other static initialisers
// included.
constinit const std::array<std::uint32_t, 10000> shortIntegers = MakeShortIntegers();
constinit const std::array<std::uint8_t, 10000> shortIntegerLengths = MakeShortIntegerLengths();
constinit const std::array<std::uint32_t, 1000> pointDigits =
    ThousandTexts([](std::uint32_t n) { return '.' | (ThreeDigits(n) << 8); });
constinit const std::array<std::uint32_t, 1000> digitsBlank =
    ThousandTexts([](std::uint32_t n) { return ThreeDigits(n) | (std::uint32_t{' '} << 24); });

namespace {

template <class Word>
void Store(char* out, Word word) noexcept {
    // memcpy because `out` can have any alignment.
    std::memcpy(out, &word, sizeof word);
}

// An integer below 10^4.
char* WriteShort(char* out, std::uint32_t integer) noexcept {
    // Four bytes are written even for one digit, so `out` needs that room; the returned end counts
    // the digits only.
    Store(out, shortIntegers[integer]);
    return out + shortIntegerLengths[integer];
}

// Four digits with leading zeros.
std::uint32_t FourDigits(std::uint32_t n) noexcept {
    // For 42 the table gives "004" and a blank; the mask clears the blank's byte and '2' takes it,
    // for "0042".
    return (digitsBlank[n / 10] & 0xFFFFFFU) | (('0' + n % 10) << 24);
}

// The integer part, up to 2^64 (twenty digits): groups of four digits, the first without leading zeros.
char* WriteInteger(char* out, std::uint64_t integer) noexcept {
    // Four groups are enough: of at most twenty digits, sixteen go into groups and four remain for
    // WriteShort.
    std::array<std::uint32_t, 4> groups{};
    std::size_t count = 0;
    while (integer >= 10000) {
        groups[count++] = static_cast<std::uint32_t>(integer % 10000);
        integer /= 10000;
    }
    out = WriteShort(out, static_cast<std::uint32_t>(integer));
    // Groups were split off from the low end, so they are written last first: 1234567 leaves 123
    // and the group 4567.
    while (count > 0) {
        Store(out, FourDigits(groups[--count]));
        out += 4;
    }
    return out;
}

// '.' and six decimals, and a blank as scratch.
char* WriteSixDecimals(char* out, std::uint32_t fraction) noexcept {
    // `fraction` is below 10^6. 250007 splits into 250 and 7, written as ".250" and "007 "; the
    // end returned lies before the blank.
    const std::uint32_t high = fraction / 1000;
    Store(out, pointDigits[high]);
    Store(out + 4, digitsBlank[fraction - high * 1000]);
    return out + 7;
}

char* WriteText(char* out, const char* text, std::size_t length) noexcept {
    std::memcpy(out, text, length);
    return out + length;
}

}  // namespace

char* FormatAnyCell(float value, char* out) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // Without the sign bit, the bits of floats order as their magnitudes do, so the limits below
    // compare as integers.
    const std::uint32_t magnitude = bits & 0x7FFFFFFFU;
    const std::uint32_t biased = magnitude >> 23;
    // An exponent of all ones means infinity, or NaN when any mantissa bit is set.
    if (biased == 0xFFU) {
        if ((bits & 0x7FFFFFU) != 0) {
            return (bits >> 31) != 0 ? WriteText(out, "-nan", 4) : WriteText(out, "nan", 3);
        }
        return (bits >> 31) != 0 ? WriteText(out, "-inf", 4) : WriteText(out, "inf", 3);
    }
    if (biased > 190U) {
        // 2^64 and beyond, the rare huge values: exact and locale-free as well.
        const auto [end, error] =
            std::to_chars(out, out + cellTextCapacity, static_cast<double>(value), std::chars_format::fixed, 6);
        return error == std::errc{} ? end : out;
    }
    *out = '-';
    // The minus sign is always stored but stepped over only when the sign bit is set; otherwise
    // the first digit overwrites it.
    out += bits >> 31;
    if (magnitude >= 0x4F800000U) {
        // 2^32 (0x4F800000) <= |value| < 2^64: the integer mantissa * 2^(biased - 150).
        const std::uint64_t mantissa = (bits & 0x7FFFFFU) | 0x800000U;
        // The largest exponent here, 190, shifts the 24-bit mantissa by 40, which just fits 64
        // bits.
        return WriteText(WriteInteger(out, mantissa << (biased - 150U)), ".000000", 7);
    }
    const std::uint64_t micros = RoundedMicros(magnitude);
    // 12345.5 gives 12345500000 millionths: integer 12345, fraction 500000. Splitting after
    // rounding lets a carry reach the integer part.
    out = WriteInteger(out, micros / 1000000U);
    return WriteSixDecimals(out, static_cast<std::uint32_t>(micros % 1000000U));
}

}  // namespace KESTO::Solvers::cell_format
