#include "NoDataValue.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace gridexport {

namespace {

// The shortest text that reads as `value`, or its six decimals, independent of the process locale.
template <typename Number>
std::string Text(Number value, std::optional<int> decimals = std::nullopt) {
    std::array<char, 400> text{};
    const auto [end, error] =
        decimals ? std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, *decimals)
                 : std::to_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? std::string(text.data(), end) : std::string("?");
}

}  // namespace

std::optional<std::string> NoDataFault(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::isnan(value)) {
        return "it is not a number";
    }
    // GDAL turns every value beyond the largest float into an infinity, which readers do not take for no data.
    if (!(std::fabs(value) <= largest)) {
        return "it lies beyond the range of the 32-bit float cells (" + Text(largest) +
               " at most in magnitude), which would hold it as infinity";
    }
    if (value == 0.0) {
        return std::nullopt;
    }
    const auto cell = static_cast<float>(value);
    const std::string written = Text(static_cast<double>(cell), 6);
    float read = 0.0F;
    std::from_chars(written.data(), written.data() + written.size(), read);
    if (cell != 0.0F && read == cell) {
        return std::nullopt;
    }
    const std::string readText = Text(read);
    return "its six decimals " + written + " read as " + readText + ", so the cells that hold " + readText +
           " would read as no data as well";
}

std::optional<std::string> NoDataValueProblem(const std::string& text, double value) {
    const std::optional<std::string> fault = NoDataFault(value);
    if (!fault) {
        return std::nullopt;
    }
    return "the no-data value '" + text + "' cannot be written: " + *fault;
}

}  // namespace gridexport
