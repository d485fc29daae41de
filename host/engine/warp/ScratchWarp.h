#pragma once

#include <cpl_string.h>
#include <gdal.h>

#include <functional>
#include <string>

namespace kesto::engine {

// What a float grid without no-data value reports as one (see GdalRaster::FloatNoData); the warps mark the cells
// outside the source with it.
inline constexpr double missingFloatNoData = -9999.0;

// The arguments that make a warp's copy a tiled GeoTIFF, warped in chunks small enough that a cancel takes effect
// soon, whose cells the export reads as it reads the source's: the
// signed-byte mark, and the no-data value of the cells the source does not cover. A declared one carries over by
// itself. A real-valued grid without one gets the value it reports; when its cells cannot hold that (unsigned
// integers), the copy holds 32-bit floats, into which the export turns every real-valued cell anyway. Byte and
// colour grids without one keep 0 there, the value their export declares as no-data; so do signed bytes, which
// cannot hold -9999 and whose sign the warp would lose in any wider type.
CPLStringList ScratchCopyArguments(GDALDatasetH source);

// Warps `source` with `arguments` into a new GeoTIFF at `destination`, lets `finish` adjust the copy while it is
// open, and closes it. False when GDAL failed, the copy being unusable then; `failure` holds GDAL's messages.
bool WarpToFile(GDALDatasetH source, const std::string& destination, CPLStringList arguments, GDALProgressFunc progress,
                void* progressData, std::string& failure, const std::function<void(GDALDatasetH)>& finish = {});

}  // namespace kesto::engine
