#pragma once

// Reference answers for the fuzz targets, computed another way than the code under test: printf under the C
// locale, and the general format built from printf's digits.

#include "Localization.h"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzref {

// printf's text under the C locale, whatever the process locale is.
inline std::string ClassicPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string ClassicPrintf(const char* format, ...) {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(classic);
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(arguments);
    uselocale(previous);
    return text;
}

// Reports a finding and ends the run, so that libFuzzer keeps the input.
[[noreturn]] inline void Finding(const std::string& what) {
    std::fprintf(stderr, "FINDING: %s\n", what.c_str());
    std::abort();
}

inline std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += c;
        } else {
            out += ClassicPrintf("\\x%02X", static_cast<unsigned char>(c));
        }
    }
    return out;
}

// Trims white space, then drops each last '0' that stands more than one place after the first '.'.
inline std::string Tidy(std::string text) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.back())) {
        text.pop_back();
    }
    std::size_t first = 0;
    while (first < text.size() && space(text[first])) {
        ++first;
    }
    text.erase(0, first);
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        while (text.size() > point + 2 && text.back() == '0') {
            text.pop_back();
        }
    }
    return text;
}

inline std::u16string Ascii(std::string_view text) { return {text.begin(), text.end()}; }

// The general format with 15 significant digits: the exponent from printf's "%.14e" chooses the notation; fixed
// notation is printed by "%.*f" with the decimals that leave 15 significant digits, scientific notation is put
// together from the "%.14e" digits.
inline std::u16string General15(double value, const NumberFormatInfo& format) {
    if (std::isnan(value)) {
        return format.NaNSymbol;
    }
    if (std::isinf(value)) {
        return value > 0 ? format.PositiveInfinitySymbol : format.NegativeInfinitySymbol;
    }
    if (value == 0.0) {
        return u"0";
    }
    const std::string scientific = ClassicPrintf("%.14e", std::fabs(value));  // d.dddddddddddddde[+-]xx
    const std::size_t e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    std::u16string out = value < 0 ? format.NegativeSign : u"";
    if (exponent > -5 && exponent < 15) {
        std::string fixed = ClassicPrintf("%.*f", 14 - exponent, std::fabs(value));
        if (fixed.find('.') != std::string::npos) {
            while (fixed.back() == '0') {
                fixed.pop_back();
            }
            if (fixed.back() == '.') {
                fixed.pop_back();
            }
        }
        const std::size_t point = fixed.find('.');
        if (point == std::string::npos) {
            return out + Ascii(fixed);
        }
        return out + Ascii(fixed.substr(0, point)) + format.NumberDecimalSeparator + Ascii(fixed.substr(point + 1));
    }
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    out += Ascii(digits.substr(0, 1));
    if (digits.size() > 1) {
        out += format.NumberDecimalSeparator + Ascii(digits.substr(1));
    }
    out += u'E';
    out += exponent < 0 ? format.NegativeSign : format.PositiveSign;
    return out + Ascii(ClassicPrintf("%02d", std::abs(exponent)));
}

// Number formats of cultures that differ in every symbol the general format uses.
inline NumberFormatInfo Culture(unsigned choice) {
    switch (choice % 4) {
        case 0:
            return {};
        case 1:
            return {u",", u"-", u"+", u"NaN", u"+unendlich", u"-unendlich"};
        case 2:
            return {u",", u"\u2212", u"+", u"n. def.", u"\u221E", u"\u2212\u221E"};
        default:
            return {u"\u066B", u"\u061C-", u"\u061C+", u"ليس رقم", u"∞", u"-∞"};
    }
}

}  // namespace fuzzref
