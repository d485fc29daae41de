// SPDX-License-Identifier: MIT
// FormatGeneral15 against a reference built from printf's digits, under number formats with '.' and ',' and other
// symbols; RoundHalfToEven against the C library's rounding to nearest, ties to even.
#include "NumberFormat.h"
#include "Reference.h"
#include "SystemString.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double) + 1) {
        return 0;
    }
    double value = 0.0;
    std::memcpy(&value, data, sizeof value);
    const NumberFormatInfo format = fuzzref::Culture(data[sizeof value]);

    const std::u16string text = FormatGeneral15(value, format);
    const std::u16string expected = fuzzref::General15(value, format);
    if (text != expected) {
        fuzzref::Finding(fuzzref::ClassicPrintf("FormatGeneral15(%a) gives \"%s\", expected \"%s\"", value,
                                                Utf16ToUtf8(text).c_str(), Utf16ToUtf8(expected).c_str()));
    }

    const double rounded = RoundHalfToEven(value);
    const double nearest = std::nearbyint(value);  // the default rounding mode: to nearest, ties to even
    if (std::bit_cast<std::uint64_t>(rounded) != std::bit_cast<std::uint64_t>(nearest) &&
        !(std::isnan(rounded) && std::isnan(nearest)) && !(rounded == 0.0 && nearest == 0.0)) {
        fuzzref::Finding(fuzzref::ClassicPrintf("RoundHalfToEven(%a) gives %a, expected %a", value, rounded, nearest));
    }
    return 0;
}
