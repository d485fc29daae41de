// SPDX-License-Identifier: MIT
// The doctor's reading of a grid's cells on any text, against a reference that splits the text at blanks and
// reads each word with std::from_chars: the same count of cells, of data, nan, inf and words that are no number,
// for a no-data value of the input's choice, compared as floats once a word or the value makes the grid float32;
// the marks of the cells with data; and the plain decimals of the no-data value, which give it back.
#include "GridText.h"
#include "PlainDecimal.h"
#include "Reference.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }

std::optional<double> Value(std::string word) {
    if (!word.empty() && word.front() == '+') {
        word.erase(0, 1);
    }
    double value = 0.0;
    const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && stop == word.data() + word.size() ? std::optional(value) : std::nullopt;
}

bool HasFraction(const std::string& word) { return word.find_first_of(".eE") != std::string::npos; }

float AsFloat(double value) {
    if (std::fabs(value) >= 3.4028235677973366e+38) {
        return value < 0.0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

void Compare(const char* what, std::uint64_t ours, std::uint64_t reference, const std::string& text) {
    if (ours != reference) {
        fuzzref::Finding(std::string(what) + ": " + std::to_string(ours) + " where the reference counts " +
                         std::to_string(reference) + " in \"" + fuzzref::Printable(text) + "\"");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 + sizeof(double)) {
        return 0;
    }
    const double choices[] = {
        -9999.0, 0.0, 255.0, -3.4028234663852886e+38, -3.4e38, 1e-5, std::numeric_limits<double>::quiet_NaN()};
    std::optional<double> noData;
    if (data[0] % 9 < 7) {
        noData = choices[data[0] % 9];
    } else if (data[0] % 9 == 7) {
        double value = 0.0;
        std::memcpy(&value, data + 1, sizeof value);
        noData = value;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1 + sizeof(double), size - 1 - sizeof(double));

    if (noData) {
        std::string plain;
        if (gridexport::PlainDecimalOf(*noData, plain) && Value(plain) != noData) {
            fuzzref::Finding("the plain decimals \"" + plain + "\" do not give the no-data value back");
        }
    }

    // As a header of this NODATA_value makes the grid float32.
    const bool floatHeader = noData && (!std::isfinite(*noData) || *noData != std::trunc(*noData) ||
                                        std::fabs(*noData) > static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    bool floatCells = floatHeader;
    gridexport::CellCounts reference;
    std::uint64_t markedData = 0;
    constexpr std::uint64_t marked = 100;
    for (std::size_t at = 0; at < text.size();) {
        if (IsBlank(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !IsBlank(text[end])) {
            ++end;
        }
        const std::string word = text.substr(at, end - at);
        const std::optional<double> value = Value(word);
        const std::uint64_t cell = reference.cells++;
        floatCells = floatCells || HasFraction(word);
        if (!value) {
            ++reference.unreadable;
        } else if (noData && (*value == *noData || (std::isnan(*value) && std::isnan(*noData)) ||
                              (floatCells && std::isfinite(*noData) && AsFloat(*value) == AsFloat(*noData)))) {
        } else if (std::isnan(*value)) {
            ++reference.nan;
        } else if (std::isinf(*value)) {
            ++reference.infinite;
        } else {
            ++reference.data;
            markedData += cell < marked ? 1 : 0;
        }
        at = end;
    }

    std::istringstream in(text);
    gridexport::GridText grid(in);
    gridexport::CellMask mask(marked);
    const gridexport::CellCounts ours = grid.Cells(
        {noData, floatHeader}, &mask, [](std::size_t) { return true; }, "fuzz.asc");
    Compare("cells", ours.cells, reference.cells, text);
    Compare("data", ours.data, reference.data, text);
    Compare("nan", ours.nan, reference.nan, text);
    Compare("inf", ours.infinite, reference.infinite, text);
    Compare("unreadable", ours.unreadable, reference.unreadable, text);
    Compare("marked", mask.Count(), markedData, text);
    return 0;
}
