#pragma once

#include <optional>
#include <string>

namespace kesto::engine {

// Whether two .prj texts state the same coordinate system, as PROJ compares the systems they describe: the same
// datum, projection, parameters and units, whatever the digits ("5.387638889" and "5.38763888888889"), names or
// order of the texts. Nullopt when either text is no system that GDAL reads, so that the caller can decide by
// another rule.
std::optional<bool> SamePrjSystem(const std::string& first, const std::string& second);

}  // namespace kesto::engine
