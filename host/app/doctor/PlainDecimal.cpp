/*
 * Splits a number into its sign, whole digits and fraction digits, stripped of the zeros that
 * carry no value, so that two spellings of one number give equal parts. One overload scans text;
 * the other lays a double out as plain decimals and hands that text to the first, so both apply
 * the same limits. The parts are views into the scanned characters, so the caller's text must
 * outlive them.
 */
#include "PlainDecimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace gridexport {

namespace {

// The significant digits that a decimal keeps through a double (DBL_DIG), within the range of its normal values:
// no more whole digits, nor zeros after the point before the first digit, than these.
constexpr std::size_t keptDigits = 15;
constexpr std::size_t mostWholeDigits = 300;
constexpr std::size_t mostLeadingZeros = 300;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<PlainDecimal> PlainDecimalOf(const char* begin, const char* end) {
    PlainDecimal decimal;
    const char* at = begin;
    if (at != end && *at == '-') {
        decimal.negative = true;
        ++at;
    }
    const char* whole = at;
    while (at != end && IsDigit(*at)) {
        ++at;
    }
    const char* wholeEnd = at;
    // Without a point the fraction stays an empty range here, so the later steps need no separate
    // case.
    const char* fraction = at;
    if (at != end && *at == '.') {
        fraction = ++at;
        while (at != end && IsDigit(*at)) {
            ++at;
        }
    }
    const char* fractionEnd = at;
    // The word must be used up and hold at least one digit: "5." and ".5" pass, while "-", ".",
    // "+1" and "1e5" do not.
    if (at != end || (whole == wholeEnd && fraction == fractionEnd)) {
        return std::nullopt;
    }
    while (whole != wholeEnd && *whole == '0') {
        ++whole;
    }
    while (fractionEnd != fraction && fractionEnd[-1] == '0') {
        --fractionEnd;
    }
    // From the first digit that is not 0 to the last.
    std::size_t digits = 0;
    if (whole != wholeEnd) {
        const char* last = wholeEnd;
        if (fraction == fractionEnd) {
            // Trailing zeros of a whole number do not count as significant, so 1200 has 2 digits.
            // The loop stops because the first digit left is not 0.
            while (last[-1] == '0') {
                --last;
            }
        }
        digits = static_cast<std::size_t>(last - whole) +
                 (fraction == fractionEnd
                      ? 0
                      : static_cast<std::size_t>(fractionEnd - fraction) + static_cast<std::size_t>(wholeEnd - last));
    } else {
        const char* first = fraction;
        while (first != fractionEnd && *first == '0') {
            ++first;
        }
        digits = static_cast<std::size_t>(fractionEnd - first);
    }
    // Counts the zeros between the point and the first digit: ".0005" has 4 fraction digits, 1 of
    // them significant, hence 3.
    const bool small = whole == wholeEnd && static_cast<std::size_t>(fractionEnd - fraction) > digits &&
                       static_cast<std::size_t>(fractionEnd - fraction) - digits > mostLeadingZeros;
    if (digits > keptDigits || static_cast<std::size_t>(wholeEnd - whole) > mostWholeDigits || small) {
        return std::nullopt;
    }
    decimal.whole = std::string_view(whole, static_cast<std::size_t>(wholeEnd - whole));
    decimal.fraction = std::string_view(fraction, static_cast<std::size_t>(fractionEnd - fraction));
    // Zero has one sign.
    decimal.negative = decimal.negative && !(decimal.whole.empty() && decimal.fraction.empty());
    return decimal;
}

std::optional<PlainDecimal> PlainDecimalOf(double value, std::string& text) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // The shortest digits that give the value back, "d.ddde+x", laid out as plain decimals.
    std::array<char, 64> shortest{};
    const auto result =
        std::to_chars(shortest.begin(), shortest.end(), std::fabs(value), std::chars_format::scientific);
    const std::string scientific(shortest.begin(), result.ptr);
    const std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    if (digits.size() > 1) {
        digits.erase(1, 1);
    }
    // The double 0.1 + 0.2 needs the 17 digits 30000000000000004, so it ends here.
    if (digits.size() > keptDigits) {
        return std::nullopt;
    }
    const long exponent = std::stol(scientific.substr(e + 1));
    if (exponent >= 0) {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        digits.resize(std::max(digits.size(), whole), '0');
        // 1.25e+01 has the digits 125 and 2 whole places, giving "12.5"; 1e+03 is padded to 1000
        // and gives "1000.".
        text = digits.substr(0, whole) + "." + digits.substr(whole);
    } else {
        // "." and the zeros before the first digit.
        text.assign(static_cast<std::size_t>(-exponent), '0');
        // 1.25e-03 starts as "000", becomes ".00" and ends as ".00125".
        text.front() = '.';
        text.append(digits);
    }
    if (value < 0.0) {
        text.insert(0, 1, '-');
    }
    return PlainDecimalOf(text.data(), text.data() + text.size());
}

}  // namespace gridexport
