// SPDX-License-Identifier: MIT
// extractValue on any text, and on printf's fixed notation of any double: it trims white space, then removes only
// trailing zeros, keeps the '.' and one digit after it, keeps the number's value, and changes nothing the second
// time.
#include "Reference.h"
#include "numbers/ExtractValue.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using KESTO::Solvers::extractValue;

namespace {

// Idempotence holds for number-like text: white space inside it would come to the end after the zeros behind it
// went, and go the second time.
void CheckRules(const std::string& input, bool numberLike) {
    std::string tidied = input;
    extractValue(tidied);
    const std::string expected = fuzzref::Tidy(input);
    if (tidied != expected) {
        fuzzref::Finding("extractValue(\"" + fuzzref::Printable(input) + "\") gives \"" + fuzzref::Printable(tidied) +
                         "\", expected \"" + fuzzref::Printable(expected) + "\"");
    }
    std::string again = tidied;
    extractValue(again);
    if (numberLike && again != tidied) {
        fuzzref::Finding("extractValue is not idempotent on \"" + fuzzref::Printable(input) + "\"");
    }
    const std::size_t point = tidied.find('.');
    if (point != std::string::npos && point + 1 < fuzzref::Tidy(input).size() && tidied.size() < point + 2) {
        fuzzref::Finding("extractValue dropped the digit after the point of \"" + fuzzref::Printable(input) + "\"");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    if (data[0] % 2 == 0 || size < 1 + sizeof(double)) {
        const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
        const std::string trimmed = fuzzref::Tidy(text);
        CheckRules(text, trimmed.find_first_of(" \t\n\v\f\r") == std::string::npos);
        return 0;
    }
    // The projection writer's use: fixed notation with 6 to 18 decimals, perhaps with blanks around it.
    double value = 0.0;
    std::memcpy(&value, data + 1, sizeof value);
    const int decimals = data[0] / 2 % 19;
    const std::string fixed = fuzzref::ClassicPrintf(data[0] & 0x80 ? " %.*f\t" : "%.*f", decimals, value);
    CheckRules(fixed, true);
    std::string tidied = fixed;
    extractValue(tidied);
    const double before = std::strtod(fixed.c_str(), nullptr);
    const double after = std::strtod(tidied.c_str(), nullptr);
    if (std::bit_cast<std::uint64_t>(before) != std::bit_cast<std::uint64_t>(after) &&
        !(std::isnan(before) && std::isnan(after))) {
        fuzzref::Finding("extractValue changed the value of \"" + fixed + "\" to \"" + tidied + "\"");
    }
    return 0;
}
