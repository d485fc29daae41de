#pragma once

#include <exception>
#include <string>

namespace gridexport {

// A failure as the user reads it: what failed, the path it concerns, the host exception's type, and the failures
// it wraps.
std::string DescribeFailure(const std::exception_ptr& failure);

}  // namespace gridexport
