#pragma once

#include "VLSystem.h"

#include <gdal.h>

#include <optional>

namespace kesto::engine {

// How the cells of a raster are stored, as far as the export tells them apart.
enum class CellLayout {
    byte,        // one Byte band without colour table
    indexed,     // one Byte band with a colour table: palette indices
    rgb,         // three Byte bands
    rgba,        // four Byte bands
    real,        // any other raster whose first band holds real numbers
    signedByte,  // a first band of signed bytes, which GDAL 3.6 types as Byte with PIXELTYPE=SIGNEDBYTE
    complex,     // a first band of complex numbers
};

// The layout of a dataset's cells; nullopt for a dataset without bands.
std::optional<CellLayout> ReadCellLayout(GDALDatasetH dataset);

VLSystem::SpatialDataEnum DataTypeOf(CellLayout layout);
VLSystem::ObjectsEnum PixelKindOf(CellLayout layout);
// Bytes of one cell as LoadRect delivers it.
int BytesPerCell(CellLayout layout);

}  // namespace kesto::engine
