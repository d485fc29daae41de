#pragma once

#include <string>

namespace KESTO::Solvers {

// Tidies a number in fixed notation in place: trims white space from both ends, then drops trailing zeros that
// stand more than one place after the first '.', so that one digit always follows the point
// (6378137.000000 -> 6378137.0). A text without '.' keeps its zeros: they belong to its integer part.
void extractValue(std::string& source);

}  // namespace KESTO::Solvers
