/*
 * Shortens number text in place, first at its ends and then behind the point.
 */
#include "numbers/ExtractValue.h"

#include <algorithm>
#include <string_view>

namespace KESTO::Solvers {

void extractValue(std::string& source) {
    constexpr std::string_view whiteSpace = " \t\n\v\f\r";
    const std::size_t first = source.find_first_not_of(whiteSpace);
    if (first == std::string::npos) {
        source.clear();
        return;
    }
    source.erase(source.find_last_not_of(whiteSpace) + 1);
    source.erase(0, first);

    const std::size_t point = source.find('.');
    if (point == std::string::npos) {
        return;
    }
    // For 12.500 both candidates are 4, giving 12.5; for 3.000 they are 2 and 3, and the larger
    // keeps 3.0.
    const std::size_t keep = std::max(source.find_last_not_of('0') + 1, point + 2);
    if (keep < source.size()) {
        source.erase(keep);
    }
}

}  // namespace KESTO::Solvers
