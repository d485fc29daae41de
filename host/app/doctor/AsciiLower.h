#pragma once

#include <algorithm>
#include <string>

namespace gridexport {

// Keys, extensions and WKT keywords are ASCII: their case folds without the locale, which could fold other bytes.
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return AsciiLower(c); });
    return text;
}

}  // namespace gridexport
