#pragma once

#include <string>

namespace gridexport {

// A header's number as a person reads it, whatever the locale: the shortest decimals that give the value back
// ("500000", "500000.5", "0.000833333333"), in exponent form only when fixed notation would be unreadable.
std::string NumberText(double value);

// A ratio or a fraction to three significant digits ("0.25", "1.2", "3.33e-05"), from 1000 on as a whole number.
std::string RoundedText(double value);

}  // namespace gridexport
