/*
 * Formats a double into a fixed 64-character buffer, so a fixed-notation 1e100, which has over 100
 * digits, comes back as "?".
 */
#include "MessageNumber.h"

#include <array>
#include <system_error>

namespace gridexport {

std::string MessageNumber(double value, std::chars_format format, int precision) {
    std::array<char, 64> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
    return error == std::errc() ? std::string(text.data(), end) : std::string("?");
}

}  // namespace gridexport
