#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gridexport {

// A number written as plain decimals ("-12.50", "007", ".5") with at most 15 significant digits, in its parts
// without the zeros that carry no value. Two such texts state one double exactly when their parts are equal (15
// digits survive the way to a double and back), so most cells of a grid are judged without a conversion.
struct PlainDecimal {
    bool negative = false;
    // Without leading zeros; without trailing zeros.
    std::string_view whole;
    std::string_view fraction;

    bool operator==(const PlainDecimal&) const = default;
};

// The parts of the word [begin, end); nullopt when it is no plain decimal, has more than 15 significant digits or
// lies near the ends of the doubles' range (300 whole digits, or 300 zeros after the point).
std::optional<PlainDecimal> PlainDecimalOf(const char* begin, const char* end);

// `value` in the shortest decimals that give it back, laid out plain into `text`, and their parts; nullopt when
// those take more than 15 significant digits (17: no plain decimal of 15 states it) or it is nan or inf.
std::optional<PlainDecimal> PlainDecimalOf(double value, std::string& text);

}  // namespace gridexport
