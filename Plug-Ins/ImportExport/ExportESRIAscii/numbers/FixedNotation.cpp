#include "numbers/FixedNotation.h"

#include <array>
#include <charconv>
#include <system_error>

namespace KESTO::Solvers {

void AppendFixed(std::string& out, double value, int decimals) {
    // The largest double has 309 integer digits; the callers ask for at most 18 decimals.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (error != std::errc{}) {
        throw std::system_error(std::make_error_code(error), "fixed notation");
    }
    out.append(buffer.data(), end);
}

}  // namespace KESTO::Solvers
