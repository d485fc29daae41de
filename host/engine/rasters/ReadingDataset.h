#pragma once

#include "GdalHandles.h"

#include <gdal.h>
#include <string>

namespace kesto::engine {

// GDAL runs the threads of every decoding and every warp of the process in one pool, as large as the most threads
// any of them asked for, so the exports of a stack share the same threads: what keeps them within the cores is that
// pool's size, not a share of it for each.
//
// Threads that decode the tiles one read of a compressed GeoTIFF covers: GDAL_NUM_THREADS when set (1 switches it
// off), otherwise the cores this process may run on, at most eight: a grid whose bands are parts of a row of blocks
// has each block decoded once per part, and more decoders bring it back to the pace of whole rows, but every decoder
// holds a tile or two. Never more than the address space has room for (ThreadsWithinAddressSpace).
int DecodingThreads();

// Threads that warp the rows of a block of a warped grid: GDAL_NUM_THREADS when set, otherwise every core this
// process may run on. A stack's sources warp at unequal cost (a shift is cheap, a change of projection is not), and
// in the shared pool the costly ones take the cores that the cheap ones, done, leave. Within the address space too.
int WarpingThreads();

// Another handle on the file at `path` that `opened` reads, for the export's reads, so that the read-ahead thread
// shares it with no one; opened for decoding on `threads` threads when GDAL's GeoTIFF driver reads a compressed file.
// Null when the file no longer opens as `opened` did; read through the view that `opened` was read with.
DatasetPtr OpenReadingDataset(GDALDatasetH opened, const std::string& path, int threads);

}  // namespace kesto::engine
