#pragma once

#include "HostApi.h"
#include "Localization.h"

#include <string>

// A number in the general format with 15 significant digits, with the symbols of `format`: fixed notation for a
// decimal exponent from -5 to 14 exclusive, otherwise d.dddE+xx; no trailing zeros; NaN and infinities by their
// symbols. Independent of the process locale.
KESTO_HOST_API std::u16string FormatGeneral15(double value, const NumberFormatInfo& format);

// The nearest integer, a tie going to the even one.
KESTO_HOST_API double RoundHalfToEven(double value);
