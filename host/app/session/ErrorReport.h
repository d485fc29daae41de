#pragma once

#include <exception>
#include <string>

namespace gridexport {

// A failure as the user reads it: what failed and the path it concerns, then the failures it wraps. `verbose`
// adds each host exception's type name, for those who look into the program.
std::string DescribeFailure(const std::exception_ptr& failure, bool verbose = false);

// True when the failure says no more than that the grid could not be read or its files written, so that the
// destination's own state is the better reason.
bool SaysNothingOfItsCause(const std::exception_ptr& failure);

}  // namespace gridexport
