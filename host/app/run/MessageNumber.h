#pragma once

#include <charconv>
#include <string>

namespace gridexport {

// A number for a message, with a '.' whatever the locale: by default the figures as GDAL and the files state
// them (15 significant digits, as printf's %.15g); "?" when the text would not fit.
std::string MessageNumber(double value, std::chars_format format = std::chars_format::general, int precision = 15);

}  // namespace gridexport
