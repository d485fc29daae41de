#pragma once

#include <cstddef>

namespace KESTO::Solvers {

// The longest cell text: "-340282346638528859811704183484516925440.000000", the lowest float.
inline constexpr std::size_t cellTextCapacity = 47;

// Writes the text that printf's "%.6f" gives for `value` widened to double under the classic locale (the exact
// value rounded to six decimals, ties to even; "nan", "-nan", "inf", "-inf"; a negative value that rounds to
// zero keeps its sign) at `out`, without terminator, and returns its end. `out` must have room for
// cellTextCapacity characters: all of them may be used as scratch, none past them.
char* FormatCell(float value, char* out) noexcept;

}  // namespace KESTO::Solvers
