#pragma once

#include "AsciiGridDialects.h"
#include "TextFile.h"

#include <cstdint>
#include <string>

namespace KESTO::Solvers {

// The six header lines of an ESRI ASCII raster in a dialect, written at the file's position with one write per
// line: the dialect's keywords, each padded so that its value starts in the 15th column, and its numbers.
// fixedSix: the reals as "%f" (six decimals), classic locale. cultureGeneral: the reals in the general format with
// 15 significant digits of the host's system culture, asked for anew for each value.
void WriteHeader(TextFile& file, const AsciiGridDialect& dialect, std::uint32_t ncols, std::uint32_t nrows,
                 double xllcorner, double yllcorner, double cellsize, double fnoValue);

// The text of a no-data cell: the number that the dialect's NODATA_value line states, written as cells are ('.'
// and '-' whatever the culture), so that a reader of doubles finds the no-data cells that the header declares.
// fixedSix: the header's six decimals, which are the cells' own. cultureGeneral: the cells' six decimals when
// they read as the header's 15 significant digits, otherwise those digits (-9999.900390625 for the float -9999.9,
// whose six decimals -9999.900391 read as another double).
std::string NoDataCell(const AsciiGridDialect& dialect, float noValue);

}  // namespace KESTO::Solvers
