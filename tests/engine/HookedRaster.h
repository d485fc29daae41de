#pragma once

// A raster whose every read runs a hook of the test's: a GDAL virtual raster (.vrt) whose band is computed by a
// pixel function, so that a test can act, or hold the reading thread, in the middle of the engine's reads.

#include <functional>
#include <string>

namespace enginetest {

// Runs on the thread that reads, once per read of a window of the band.
using ReadHook = std::function<void()>;

// Writes a .vrt of `width` x `height` Float32 cells, all 1, in UTM zone 33 north (cells of 100 m), read in blocks
// of `blockRows` full rows. Reads of it run the hook of the HookedReads that lives meanwhile.
void WriteHookedRaster(const std::string& path, int width, int height, int blockRows);

// While it lives, reads of hooked rasters run `hook`. One at a time.
class HookedReads {
public:
    explicit HookedReads(ReadHook hook);
    HookedReads(const HookedReads&) = delete;
    HookedReads& operator=(const HookedReads&) = delete;
    ~HookedReads();
};

}  // namespace enginetest
