#pragma once

#include "VLSystem.h"

#include <gdal.h>

#include <optional>

namespace kesto::engine {

// How the cells of a raster are stored, as far as the export tells them apart.
enum class CellLayout {
    byte,        // one Byte band without colour table
    indexed,     // one Byte band with a colour table: palette indices
    rgb,         // three Byte bands of a colour image
    rgba,        // four Byte bands of a colour image
    real,        // any other raster whose first band holds real numbers
    signedByte,  // a first band of signed bytes, which GDAL 3.6 types as Byte with PIXELTYPE=SIGNEDBYTE
    complex,     // a first band of complex numbers
};

// Three or four Byte bands that say they are red, green, blue (and alpha), as the bands of a photometric RGB TIFF
// do: a colour image, whose bands are not grids of values of their own.
bool IsColourImage(GDALDatasetH dataset);

// The layout of a dataset's cells, by its first band unless it is a colour image; nullopt for a dataset without
// bands.
std::optional<CellLayout> ReadCellLayout(GDALDatasetH dataset);

VLSystem::SpatialDataEnum DataTypeOf(CellLayout layout);

// Whether a band of `type` stores `value` as it is: neither clamped to the type's range nor rounded.
bool TypeHolds(GDALDataType type, double value);
VLSystem::ObjectsEnum PixelKindOf(CellLayout layout);
// Bytes of one cell as LoadRect delivers it.
int BytesPerCell(CellLayout layout);

}  // namespace kesto::engine
