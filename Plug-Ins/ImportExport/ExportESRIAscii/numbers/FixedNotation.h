#pragma once

#include <string>

namespace KESTO::Solvers {

// Appends the text that printf's "%.<decimals>f" gives for `value` under the classic locale: the exact value
// rounded to `decimals` places, ties to even, '.' as the decimal point whatever the process locale.
void AppendFixed(std::string& out, double value, int decimals);

}  // namespace KESTO::Solvers
