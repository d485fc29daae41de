#pragma once

// Cells of the real-valued types that a 32-bit float does not all hold, read in their own type and converted to
// float as GDAL converts them, with a count of the cells whose value the conversion changed.

#include "ReadObservations.h"

#include <cpl_error.h>
#include <gdal.h>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace kesto::engine {

// What the conversion to float did to the cells read.
struct Narrowing {
    std::uint64_t changedCells = 0;
    // Of the changed cells, those whose float equals the no-data value.
    std::uint64_t changedToNoData = 0;
    double largestChange = 0.0;
    // Cells that hold data (not the no-data value), counted with the narrowing so that a band read ahead counts
    // only once it is delivered; and of those, the ones that six decimals cannot carry.
    std::uint64_t dataCells = 0;
    FaintCells faint;
};

// True for Int32, UInt32, Int64, UInt64 and Float64: the types whose values a float does not all hold. Byte,
// Int16, UInt16 and Float32 values are all exact in a float.
bool IsWideCellType(GDALDataType type);

// A value other than `noData` that cells of `type` can hold and whose nearest float is that of `noData`: the 32-bit
// float cells of the grid written cannot tell such a cell from no data. Nullopt when there is none. Only integer
// cells beyond 2^24 in magnitude have one; real cells that the float changes are told by the precision warning.
std::optional<double> FloatTwinOf(GDALDataType type, double noData);

using WideScratch = std::variant<std::vector<std::int32_t>, std::vector<std::uint32_t>, std::vector<std::int64_t>,
                                 std::vector<std::uint64_t>, std::vector<double>>;

// Reads the windows of one band of a wide type; its scratch buffer serves every read, so that a band costs one
// allocation. Reads on one object must not overlap.
class WideCells {
public:
    // Reads a window of `band` into `cells` as floats, as RasterIO to Float32 would: rounded to the nearest float,
    // infinite beyond the float range, and a NaN cell as `noData`. Adds to `narrowing` the cells whose float
    // differs from their value; NaN cells and cells equal to the band's declared no-data value do not count.
    CPLErr Read(GDALRasterBandH band, int x, int y, int width, int height, float* cells, float noData,
                Narrowing& narrowing);

private:
    WideScratch m_scratch;
};

}  // namespace kesto::engine
