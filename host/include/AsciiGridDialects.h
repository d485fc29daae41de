#pragma once

// The header dialects of an ESRI ASCII raster, one row each: plain data, so that the plug-in writes by a row and
// the host program names, loads and reports a dialect by the same row, with no branch on which one it is.

#include <array>
#include <cstddef>
#include <string_view>

// The header's keywords in the order of its lines: the column and row counts, the lower left corner, the cell
// size, the no-data value.
enum HeaderLine : std::size_t { ncolsLine, nrowsLine, xllcornerLine, yllcornerLine, cellsizeLine, noDataLine };
using HeaderKeywords = std::array<std::string_view, 6>;
inline constexpr HeaderKeywords esriHeaderKeywords{"ncols",     "nrows",    "xllcorner",
                                                   "yllcorner", "cellsize", "NODATA_value"};

// How a dialect writes the header's reals; the counts are signed 32-bit decimals in every dialect.
enum class HeaderNumbers {
    // Six decimals, '.' and '-' whatever the culture.
    fixedSix,
    // The general format with 15 significant digits, in the number format of the host's system culture.
    cultureGeneral,
};

struct AsciiGridDialect {
    // The name that the command line (-f) and a recipe (format) give it.
    std::string_view name;
    // The exporter class that the host creates for it.
    const char* className;
    // The string table's key of the text that the driver shows while it writes the grid.
    const char16_t* stageText;
    const HeaderKeywords* keywords;
    HeaderNumbers numbers;
};

inline constexpr AsciiGridDialect arcViewDialect{"arcview", "KESTO.Solvers.VLExportESRIAsciiArcView",
                                                 u"taskDescription_exportingAV", &esriHeaderKeywords,
                                                 HeaderNumbers::fixedSix};
inline constexpr AsciiGridDialect arcGISDialect{"arcgis", "KESTO.Solvers.VLExportESRIAsciiArcGIS",
                                                u"taskDescription_exportingAG", &esriHeaderKeywords,
                                                HeaderNumbers::cultureGeneral};

// Every dialect, the default first.
inline constexpr std::array<const AsciiGridDialect*, 2> asciiGridDialects{&arcViewDialect, &arcGISDialect};

// The string table's key of the text that a driver shows while it reprojects.
inline constexpr const char16_t* reprojectionStageText = u"taskDescription_reprojection";

// The dialect of a name; null for a name no dialect has.
constexpr const AsciiGridDialect* DialectNamed(std::string_view name) {
    for (const AsciiGridDialect* dialect : asciiGridDialects) {
        if (dialect->name == name) {
            return dialect;
        }
    }
    return nullptr;
}
