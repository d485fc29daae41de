#pragma once

#include <cpl_progress.h>
#include <cpl_string.h>
#include <gdal.h>

#include <string>

class WarpCancel;

namespace kesto::engine {

// What a float grid without no-data value reports as one (see GdalRaster::FloatNoData); the warps mark the cells
// outside the source with it.
inline constexpr double missingFloatNoData = -9999.0;

// The working memory of a warp into a copy, in MB: it bounds the chunks that the warp makes the grid in and reports
// progress after, so that a cancel takes effect within some 0.1 s; the warp is no slower for it.
inline constexpr int warpMemoryMegabytes = 16;

// The arguments of a warp that mark the cells the source does not cover with the no-data value that the export
// reads them as. A declared one carries over by itself. A real-valued grid without one gets the value it reports;
// when its cells cannot hold that (unsigned integers), the warp makes floats: 32-bit ones, into which the export
// turns every real-valued cell anyway, or 64-bit ones for cells that a 32-bit float does not all hold, whose
// narrowing the export counts. Byte and colour grids without one keep 0 there, the value their export declares as
// no-data; so do signed bytes, which cannot hold -9999 and whose sign the warp would lose in any wider type.
CPLStringList MarginArguments(GDALDatasetH source);

// The arguments that make a warp's copy a tiled GeoTIFF, warped in chunks small enough that a cancel takes effect
// soon, whose cells the export reads as it reads the source's: the signed-byte mark, and MarginArguments.
CPLStringList ScratchCopyArguments(GDALDatasetH source);

// Stops a warp into a scratch copy when its caller or the WarpCancel of the thread that made the object asks:
// the copy is emptied at once, so that the kernel drops its unwritten pages instead of writing them out when
// GDAL closes it (seconds for a copy of a gigabyte); the copy is removed once the warp returns.
class WarpStop {
public:
    explicit WarpStop(std::string copyPath);

    // What the warp's progress report answers: false once `goOn` was false or the cancellation was asked for.
    bool Continue(bool goOn);
    bool Stopped() const { return m_stopped; }

private:
    std::string m_copyPath;
    const WarpCancel* m_cancel;
    bool m_stopped = false;
};

// Warps `source` with `arguments` into a new GeoTIFF at `destination` and closes it. False when GDAL failed, the copy
// being unusable then; `failure` holds GDAL's messages.
bool WarpToFile(GDALDatasetH source, const std::string& destination, CPLStringList arguments, GDALProgressFunc progress,
                void* progressData, std::string& failure);

}  // namespace kesto::engine
