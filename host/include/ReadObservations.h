#pragma once

// What the engine saw of a raster while an export read its cells: plain data, so that the host program's
// reporting needs no GDAL.

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

// Data cells that the six decimals of the file keep with fewer than two significant digits: non-zero cells below
// 0.0000095 in magnitude, written 0.000000 to 0.000009 (or with a '-').
struct FaintCells {
    std::uint64_t count = 0;
    // Of them, the one nearest to zero; 0 while there is none.
    float faintest = 0.0F;

    void Add(const FaintCells& more) {
        const auto magnitude = [](float value) { return std::bit_cast<std::uint32_t>(value) & 0x7FFFFFFFU; };
        if (more.count > 0 && (count == 0 || magnitude(more.faintest) < magnitude(faintest))) {
            faintest = more.faintest;
        }
        count += more.count;
    }
};

struct ReadObservations {
    // An export read cells of the raster since the observations were last taken.
    bool read = false;
    // GDAL's name of the first band's type, e.g. "Int32".
    std::string cellType;
    // Cells whose value the conversion to 32-bit float changed. NaN cells and cells holding the declared no-data
    // value are not counted: they are written as the no-data value the header declares, whatever its float form.
    std::uint64_t changedCells = 0;
    // Of the changed cells, those whose float now equals the no-data value: they read as "no data" in the file.
    std::uint64_t changedToNoData = 0;
    // The largest absolute change.
    double largestChange = 0.0;
    // Cells that hold data: not the no-data value that the header declares.
    std::uint64_t dataCells = 0;
    // Of the data cells, those that six decimals cannot carry.
    FaintCells faint;
    // Data cells of the source that hold the no-data value given to it (--nodata) and are therefore written as
    // no-data; each block of the source is counted once, however often it is read. Not those that hold the
    // source's own no-data value.
    std::uint64_t dataAsNoData = 0;
    // The no-data value those cells hold.
    double givenNoData = 0.0;
    // The no-data value that the raster read declares, when its cells are real values written as floats.
    std::optional<double> declaredNoData;
    // The grid as the export read it (the reprojected copy's grid after a reprojection).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double west = 0.0;
    double south = 0.0;
    double cellX = 0.0;
    double cellY = 0.0;
};
