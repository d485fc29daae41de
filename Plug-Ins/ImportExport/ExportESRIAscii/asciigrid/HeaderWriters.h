#pragma once

#include "TextFile.h"

#include <cstdint>
#include <string>

namespace KESTO::Solvers {

// The six header lines of an ESRI ASCII raster, written at the file's position with one write per line. The
// keywords are the same in both dialects; they differ in how the values are written.

// ArcView: integers as "%d", the reals as "%f" (six decimals), classic locale.
void WriteHeaderArcView(TextFile& file, std::uint32_t ncols, std::uint32_t nrows, double xllcorner, double yllcorner,
                        double cellsize, double fnoValue);

// ArcGIS: integers as signed 32-bit decimals, the reals in the general format with 15 significant digits of the
// host's system culture, asked for anew for each value.
void WriteHeaderArcGIS(TextFile& file, std::uint32_t ncols, std::uint32_t nrows, double xllcorner, double yllcorner,
                       double cellsize, double fnoValue);

// The text of a no-data cell: the number that the dialect's NODATA_value line states, written as cells are ('.'
// and '-' whatever the culture), so that a reader of doubles finds the no-data cells that the header declares.
// ArcView: the header's six decimals, which are the cells' own.
std::string NoDataCellArcView(float noValue);
// ArcGIS: the cells' six decimals when they read as the header's 15 significant digits, otherwise those digits
// (-9999.900390625 for the float -9999.9, whose six decimals -9999.900391 read as another double).
std::string NoDataCellArcGIS(float noValue);

// What differs between the dialects inside the raster export: the header and the text of its no-data cells.
struct HeaderDialect {
    void (*writeHeader)(TextFile& file, std::uint32_t ncols, std::uint32_t nrows, double xllcorner, double yllcorner,
                        double cellsize, double fnoValue);
    std::string (*noDataCell)(float noValue);
};

inline constexpr HeaderDialect arcViewDialect{WriteHeaderArcView, NoDataCellArcView};
inline constexpr HeaderDialect arcGISDialect{WriteHeaderArcGIS, NoDataCellArcGIS};

}  // namespace KESTO::Solvers
