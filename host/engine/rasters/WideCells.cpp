#include "WideCells.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

namespace kesto::engine {

namespace {

// GDAL turns a double beyond the float range into an infinity, even one that rounding would bring to the largest
// float. The value is clamped before the conversion, which would be undefined out of range.
float ToFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const auto converted = static_cast<float>(std::clamp(value, -largest, largest));
    return value > largest ? infinity : (value < -largest ? -infinity : converted);
}

// Every integer type converts to the nearest float, as GDAL converts it.
template <typename Integer>
float ToFloat(Integer value) {
    return static_cast<float>(value);
}

// A type that holds every value of `Cell` and of float exactly: double for 32-bit integers and doubles, the
// 64-bit mantissa of long double for 64-bit integers.
template <typename Cell>
using Exact = std::conditional_t<std::is_integral_v<Cell> && sizeof(Cell) == 8, long double, double>;

template <typename Cell>
std::optional<Exact<Cell>> DeclaredNoData(GDALRasterBandH band) {
    int declared = 0;
    Exact<Cell> value{};
    if constexpr (std::is_same_v<Cell, std::int64_t>) {
        value = static_cast<Exact<Cell>>(GDALGetRasterNoDataValueAsInt64(band, &declared));
    } else if constexpr (std::is_same_v<Cell, std::uint64_t>) {
        value = static_cast<Exact<Cell>>(GDALGetRasterNoDataValueAsUInt64(band, &declared));
    } else {
        value = GDALGetRasterNoDataValue(band, &declared);
    }
    return declared != 0 ? std::optional(value) : std::nullopt;
}

// Without branches on the cells, so that the loop stays fast where most cells change.
template <typename Cell>
void Convert(std::span<const Cell> source, float* cells, float noData, std::optional<Exact<Cell>> sourceNoData,
             Narrowing& narrowing) {
    using Wide = Exact<Cell>;
    // NaN equals no cell.
    const Wide declared = sourceNoData.value_or(std::numeric_limits<Wide>::quiet_NaN());
    std::uint64_t changed = 0;
    std::uint64_t changedToNoData = 0;
    Wide largest = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const Cell value = source[i];
        const float converted = ToFloat(value);
        bool isNaN = false;
        if constexpr (std::is_floating_point_v<Cell>) {
            isNaN = std::isnan(value);
        }
        cells[i] = isNaN ? noData : converted;
        const auto exact = static_cast<Wide>(value);
        const auto written = static_cast<Wide>(converted);
        // NaN for a NaN cell and for an infinite one, which stays as it is; infinite for a finite cell beyond the
        // float range. Bitwise operators keep the loop free of branches.
        const Wide change = std::fabs(exact - written);
        const bool differs = static_cast<int>(change > 0) & static_cast<int>(exact != declared);
        changed += static_cast<std::uint64_t>(differs);
        changedToNoData += static_cast<std::uint64_t>(differs & (converted == noData));
        // A cell left uncounted gives 0 or NaN here, and NaN wins no comparison: no branch that random cells
        // would mispredict.
        const Wide counted = change * static_cast<Wide>(differs);
        largest = counted > largest ? counted : largest;
    }
    narrowing.changedCells += changed;
    narrowing.changedToNoData += changedToNoData;
    narrowing.largestChange = std::max(narrowing.largestChange, static_cast<double>(largest));
}

template <typename Cell>
CPLErr ReadAs(GDALDataType type, WideScratch& scratch, GDALRasterBandH band, int x, int y, int width, int height,
              float* cells, float noData, Narrowing& narrowing) {
    // The window is read block by block: the scratch then holds one block and stays in the processor's cache,
    // and every block is read once. It keeps its capacity from window to window: a band's type does not change.
    if (!std::holds_alternative<std::vector<Cell>>(scratch)) {
        scratch.emplace<std::vector<Cell>>();
    }
    std::vector<Cell>& values = std::get<std::vector<Cell>>(scratch);
    int blockWidth = 0;
    int blockRows = 0;
    GDALGetBlockSize(band, &blockWidth, &blockRows);
    blockWidth = std::max(blockWidth, 1);
    blockRows = std::max(blockRows, 1);
    values.resize(static_cast<std::size_t>(std::min(blockWidth, width)) *
                  static_cast<std::size_t>(std::min(blockRows, height)));
    const std::optional<Exact<Cell>> declared = DeclaredNoData<Cell>(band);
    for (int top = y; top < y + height;) {
        const int bottom = std::min(y + height, (top / blockRows + 1) * blockRows);
        for (int left = x; left < x + width;) {
            const int right = std::min(x + width, (left / blockWidth + 1) * blockWidth);
            const int columns = right - left;
            const int rows = bottom - top;
            const CPLErr result =
                GDALRasterIO(band, GF_Read, left, top, columns, rows, values.data(), columns, rows, type, 0, 0);
            if (result != CE_None) {
                return result;
            }
            for (int row = 0; row < rows; ++row) {
                const std::span<const Cell> source(values.data() + static_cast<std::size_t>(row) * columns,
                                                   static_cast<std::size_t>(columns));
                Convert<Cell>(source,
                              cells + static_cast<std::size_t>(top - y + row) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(left - x),
                              noData, declared, narrowing);
            }
            left = right;
        }
        top = bottom;
    }
    return CE_None;
}

}  // namespace

bool IsWideCellType(GDALDataType type) {
    switch (type) {
        case GDT_Int32:
        case GDT_UInt32:
        case GDT_Int64:
        case GDT_UInt64:
        case GDT_Float64:
            return true;
        default:
            return false;
    }
}

std::optional<double> FloatTwinOf(GDALDataType type, double noData) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (!IsWideCellType(type) || type == GDT_Float64 || !(std::fabs(noData) <= largest)) {
        return std::nullopt;
    }
    const auto nearest = static_cast<float>(noData);
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // The reals that round to `nearest` lie between the midpoints to its neighbours; whole numbers in there
    // besides `noData` are its twins: two candidates at each end find one when there is any.
    const double low = (static_cast<double>(std::nextafter(nearest, -infinity)) + nearest) / 2.0;
    const double high = (static_cast<double>(std::nextafter(nearest, infinity)) + nearest) / 2.0;
    double least = 0.0;
    double most = 0.0;
    switch (type) {
        case GDT_Int32:
            least = std::numeric_limits<std::int32_t>::min();
            most = std::numeric_limits<std::int32_t>::max();
            break;
        case GDT_UInt32:
            most = std::numeric_limits<std::uint32_t>::max();
            break;
        case GDT_Int64:
            // The doubles within the 64-bit range: its largest value rounds up to 2^63 (2^64) in a double.
            least = -0x1p63;
            most = std::nextafter(0x1p63, 0.0);
            break;
        default:
            most = std::nextafter(0x1p64, 0.0);
            break;
    }
    // Beyond 2^53 the doubles next to a whole number are the next whole numbers.
    const double first = std::ceil(low);
    const double last = std::floor(high);
    const double second = std::max(first + 1.0, std::nextafter(first, high));
    const double penultimate = std::min(last - 1.0, std::nextafter(last, low));
    for (const double candidate : {first, second, penultimate, last}) {
        if (candidate != noData && candidate >= least && candidate <= most &&
            static_cast<float>(candidate) == nearest) {
            return candidate;
        }
    }
    return std::nullopt;
}

CPLErr WideCells::Read(GDALRasterBandH band, int x, int y, int width, int height, float* cells, float noData,
                       Narrowing& narrowing) {
    const GDALDataType type = GDALGetRasterDataType(band);
    switch (type) {
        case GDT_Int32:
            return ReadAs<std::int32_t>(type, m_scratch, band, x, y, width, height, cells, noData, narrowing);
        case GDT_UInt32:
            return ReadAs<std::uint32_t>(type, m_scratch, band, x, y, width, height, cells, noData, narrowing);
        case GDT_Int64:
            return ReadAs<std::int64_t>(type, m_scratch, band, x, y, width, height, cells, noData, narrowing);
        case GDT_UInt64:
            return ReadAs<std::uint64_t>(type, m_scratch, band, x, y, width, height, cells, noData, narrowing);
        default:
            // Float64, and any other real type: a double holds each of their values.
            return ReadAs<double>(GDT_Float64, m_scratch, band, x, y, width, height, cells, noData, narrowing);
    }
}

}  // namespace kesto::engine
