// SPDX-License-Identifier: MIT
// A number in a message: the C library's %.15g by default, whatever the locale, and each format asked for.
#include "MessageNumber.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <charconv>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using gridexport::MessageNumber;

// printf's text in the C locale, whichever locale the test runs under.
std::string CPrintf(double value) {
    const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t before = uselocale(c);
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    uselocale(before);
    freelocale(c);
    return text;
}

TEST(MessageNumber, ByDefaultAsPrintfWritesFifteenDigits) {
    for (const double value :
         {0.0, -0.0, 1.0, 0.1, 1.0 / 3.0, 30.0, 0.000833333333333333, 1e-5, 123456789012345.0, 1e15, 1e16, -2.5e-300,
          std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()}) {
        EXPECT_EQ(MessageNumber(value), CPrintf(value));
    }
}

TEST(MessageNumber, TakesTheFormatAndPrecisionAskedFor) {
    struct Case {
        double value;
        std::chars_format format;
        int precision;
        const char* text;
    };
    const Case cases[] = {
        {0.5, std::chars_format::fixed, 1, "0.5"},
        {1234.5678, std::chars_format::fixed, 6, "1234.567800"},
        {0.000012345, std::chars_format::general, 2, "1.2e-05"},
        {2.0 / 3.0, std::chars_format::general, 6, "0.666667"},
        // Longer than a message's figure may be.
        {1e300, std::chars_format::fixed, 6, "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageNumber(c.value, c.format, c.precision), c.text) << c.text;
    }
}

}  // namespace
