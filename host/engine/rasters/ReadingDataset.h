#pragma once

#include "GdalHandles.h"

#include <string>

namespace kesto::engine {

// Threads that decode the tiles one read of a compressed GeoTIFF covers, and that warp a block of a warped grid:
// GDAL_NUM_THREADS when set (1 switches it off), otherwise the export's share of the cores this process may run
// on (see ShareCoresAmong), at least one and at most eight: a grid whose bands are parts of a row of blocks has
// each block decoded once per part, and more decoders bring it back to the pace of whole rows, but every decoder
// holds a tile or two.
int DecodingThreads();

// Another handle on the file at `path` that `opened` reads, for the export's reads, so that the read-ahead thread
// shares it with no one; opened for decoding on `threads` threads when GDAL's GeoTIFF driver reads a compressed file.
// Null when the file no longer opens as `opened` did; read through the view that `opened` was read with.
DatasetPtr OpenReadingDataset(GDALDatasetH opened, const std::string& path, int threads);

}  // namespace kesto::engine
