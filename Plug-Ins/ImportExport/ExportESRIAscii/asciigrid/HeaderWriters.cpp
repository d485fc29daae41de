#include "asciigrid/HeaderWriters.h"

#include "Localization.h"
#include "NumberFormat.h"
#include "SystemString.h"
#include "asciigrid/CellFormat.h"
#include "asciigrid/FixedNotation.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace KESTO::Solvers {

namespace {

// Each keyword padded so that its value starts in the 15th column.
constexpr std::string_view ncolsKey = "ncols         ";
constexpr std::string_view nrowsKey = "nrows         ";
constexpr std::string_view xllcornerKey = "xllcorner     ";
constexpr std::string_view yllcornerKey = "yllcorner     ";
constexpr std::string_view cellsizeKey = "cellsize      ";
constexpr std::string_view noDataKey = "NODATA_value  ";

// Both dialects write the counts as printf's "%d" does: as signed 32-bit numbers.
void AppendCount(std::string& line, std::uint32_t count) {
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<std::int32_t>(count)).ptr;
    line.append(digits.data(), end);
}

void AppendCulture(std::string& line, double value) {
    const NumberFormatInfo format = LocalizationManager::get_Instance()->get_SystemCulture().NumberFormat;
    line += Utf16ToUtf8(FormatGeneral15(value, format));
}

// A number text as a reader of doubles takes it; NaN when it is not one (the texts of NaN and the infinities).
double ReadDouble(const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : std::numeric_limits<double>::quiet_NaN();
}

// Builds one line in the reused buffer and writes it.
template <class AppendValue>
void WriteLine(TextFile& file, std::string& line, std::string_view key, AppendValue appendValue) {
    line.assign(key);
    appendValue(line);
    line += '\n';
    file.WriteString(std::string_view(line));
}

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the header's own order
void WriteHeaderArcView(TextFile& file, std::uint32_t ncols, std::uint32_t nrows, double xllcorner, double yllcorner,
                        double cellsize, double fnoValue) {
    std::string line;
    const auto fixed = [](double value) { return [value](std::string& out) { AppendFixed(out, value, 6); }; };
    WriteLine(file, line, ncolsKey, [ncols](std::string& out) { AppendCount(out, ncols); });
    WriteLine(file, line, nrowsKey, [nrows](std::string& out) { AppendCount(out, nrows); });
    WriteLine(file, line, xllcornerKey, fixed(xllcorner));
    WriteLine(file, line, yllcornerKey, fixed(yllcorner));
    WriteLine(file, line, cellsizeKey, fixed(cellsize));
    WriteLine(file, line, noDataKey, fixed(fnoValue));
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the header's own order
void WriteHeaderArcGIS(TextFile& file, std::uint32_t ncols, std::uint32_t nrows, double xllcorner, double yllcorner,
                       double cellsize, double fnoValue) {
    std::string line;
    const auto culture = [](double value) { return [value](std::string& out) { AppendCulture(out, value); }; };
    WriteLine(file, line, ncolsKey, [ncols](std::string& out) { AppendCount(out, ncols); });
    WriteLine(file, line, nrowsKey, [nrows](std::string& out) { AppendCount(out, nrows); });
    WriteLine(file, line, xllcornerKey, culture(xllcorner));
    WriteLine(file, line, yllcornerKey, culture(yllcorner));
    WriteLine(file, line, cellsizeKey, culture(cellsize));
    WriteLine(file, line, noDataKey, culture(fnoValue));
}

std::string NoDataCellArcView(float noValue) {
    std::array<char, cellTextCapacity> text{};
    return {text.data(), FormatCell(noValue, text.data())};
}

std::string NoDataCellArcGIS(float noValue) {
    std::string cell = NoDataCellArcView(noValue);
    // The header's digits in the cells' symbols: the default ones are '.' and '-'.
    const std::string stated = Utf16ToUtf8(FormatGeneral15(noValue, NumberFormatInfo{}));
    const double header = ReadDouble(stated);
    // NaN and the infinities keep the cells' own text, which a reader takes for the same value as the header's.
    if (std::isfinite(header) && ReadDouble(cell) != header) {
        cell = stated;
    }
    return cell;
}

}  // namespace KESTO::Solvers
