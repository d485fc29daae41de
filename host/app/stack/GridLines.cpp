#include "GridLines.h"

#include <charconv>
#include <fstream>
#include <stdexcept>

namespace gridexport {

namespace {

// A header line is short; a longer one means the file is not an ESRI grid.
constexpr std::size_t longestLine = 256;
constexpr const char* blanks = " \t\r\n";

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The value of a line of the ArcGIS dialect, whose decimal separator is the culture's.
bool ParseValue(std::string text, const std::string& decimalSeparator, double& value) {
    if (!decimalSeparator.empty() && decimalSeparator != ".") {
        const std::size_t at = text.find(decimalSeparator);
        if (at != std::string::npos) {
            text.replace(at, decimalSeparator.size(), ".");
        }
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

bool SameLine(const GridLines& a, const GridLines& b, std::size_t line, Format format,
              const std::string& decimalSeparator) {
    if (format == Format::arcView) {
        return a.lines[line] == b.lines[line];
    }
    double first = 0.0;
    double second = 0.0;
    return ParseValue(a.values[line], decimalSeparator, first) &&
           ParseValue(b.values[line], decimalSeparator, second) && first == second;
}

}  // namespace

GridLines ReadGridLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("the file " + path + " cannot be read");
    }
    GridLines header{path, {}, {}};
    for (std::size_t line = 0; line < gridLineKeys.size(); ++line) {
        std::string text;
        char c = 0;
        while (text.size() < longestLine && in.get(c)) {
            text.push_back(c);
            if (c == '\n') {
                break;
            }
        }
        const std::size_t keyEnd = text.find_first_of(blanks);
        const std::size_t valueStart = text.find_first_not_of(blanks, keyEnd);
        const std::size_t valueEnd =
            valueStart == std::string::npos ? valueStart : text.find_first_of(blanks, valueStart);
        if (text.empty() || text.back() != '\n' || keyEnd == std::string::npos || valueStart == std::string::npos ||
            !SameIgnoringCase(std::string_view(text).substr(0, keyEnd), gridLineKeys[line])) {
            throw std::runtime_error("the file " + path + " does not begin with the line " + gridLineKeys[line] +
                                     " of an ESRI ASCII grid");
        }
        header.values[line] = text.substr(valueStart, valueEnd - valueStart);
        header.lines[line] = std::move(text);
    }
    return header;
}

GridCheck CompareGridLines(const std::vector<GridLines>& headers, Format format, const std::string& decimalSeparator) {
    GridCheck check;
    if (headers.empty()) {
        return check;
    }
    const GridLines& first = headers.front();
    for (std::size_t file = 1; file < headers.size(); ++file) {
        for (std::size_t line = 0; line < gridLineKeys.size(); ++line) {
            if (!SameLine(first, headers[file], line, format, decimalSeparator)) {
                check.oneGrid = false;
                check.differences.push_back(headers[file].path + ": " + gridLineKeys[line] + " " +
                                            headers[file].values[line] + ", not " + first.values[line] + " as in " +
                                            first.path);
            }
        }
    }
    return check;
}

std::string DescribeGridCheck(const GridCheck& check, std::size_t headerCount) {
    if (check.oneGrid) {
        return headerCount == 1 ? "the header describes one grid"
                                : "the " + std::to_string(headerCount) + " headers describe one grid";
    }
    std::string text = "the headers describe different grids:";
    for (const std::string& difference : check.differences) {
        text += "\n  " + difference;
    }
    return text;
}

}  // namespace gridexport
