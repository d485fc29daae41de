#include "NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace gridexport {

namespace {

// Fixed notation from here on would be mostly zeros.
constexpr double largestFixed = 1e15;
constexpr double smallestFixed = 1e-5;
// Three significant digits of larger values would need an exponent.
constexpr double wholeFrom = 1000.0;

}  // namespace

std::string NumberText(double value) {
    std::array<char, 400> text{};
    const double size = std::fabs(value);
    const bool fixed = size == 0.0 || (size < largestFixed && size >= smallestFixed);
    const auto result = fixed ? std::to_chars(text.begin(), text.end(), value, std::chars_format::fixed)
                              : std::to_chars(text.begin(), text.end(), value);
    return {text.begin(), result.ptr};
}

std::string RoundedText(double value) {
    if (std::fabs(value) >= wholeFrom) {
        return NumberText(std::round(value));
    }
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.begin(), text.end(), value, std::chars_format::general, 3);
    return {text.begin(), result.ptr};
}

}  // namespace gridexport
