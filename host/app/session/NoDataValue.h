#pragma once

// Whether a number can be the no-data value of a written grid: its cells are 32-bit floats written with six
// decimals, and a no-data value is only of use when its cells read back as that value and no data cell reads as
// it.

#include <optional>
#include <string>

namespace gridexport {

// Why the written cells cannot carry `value` as their no-data value, e.g. "its six decimals 0.000000 read as 0, so
// the cells that hold 0 would read as no data as well"; nullopt when they can. A value beyond the range of a
// 32-bit float (infinite there, as GDAL converts it) and a non-zero value whose six decimals read as another float
// cannot.
std::optional<std::string> NoDataFault(double value);

// The usage message for the no-data value `value`, which the user spelled `text`, when the written cells cannot
// carry it; nullopt when they can. The command line's --nodata and the recipe's `nodata` take it.
std::optional<std::string> NoDataValueProblem(const std::string& text, double value);

}  // namespace gridexport
