#include "ReadingDataset.h"

#include "Platform.h"
#include "SourceViews.h"
#include "ThreadRoom.h"

#include <cpl_conv.h>
#include <cpl_port.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kesto::engine {

namespace {

constexpr int mostDecodingThreads = 8;

int AvailableCores() { return static_cast<int>(Platform::AvailableCores()); }

// GDAL_NUM_THREADS when set, otherwise `threads`; either within what the address space lets start.
int ConfiguredOr(int threads) {
    if (const char* configured = CPLGetConfigOption("GDAL_NUM_THREADS", nullptr)) {
        threads = EQUAL(configured, "ALL_CPUS") ? AvailableCores() : std::max(std::atoi(configured), 1);
    }
    return ThreadsWithinAddressSpace(threads);
}

}  // namespace

int DecodingThreads() { return ConfiguredOr(std::min(AvailableCores(), mostDecodingThreads)); }

int WarpingThreads() { return ConfiguredOr(AvailableCores()); }

DatasetPtr OpenReadingDataset(GDALDatasetH opened, const std::string& path, int threads) {
    const std::string decoding = "NUM_THREADS=" + std::to_string(threads);
    GDALDriverH driver = FileDriverOf(opened);
    if (driver == nullptr) {
        return nullptr;
    }
    const char* name = GDALGetDriverShortName(driver);
    const std::array<const char*, 2> drivers{name, nullptr};
    // An uncompressed GeoTIFF has nothing to decode: GDAL's threads would only split its reads into jobs.
    const bool decoded = std::strcmp(name, "GTiff") == 0 && FileIsCompressed(opened);
    const std::array<const char*, 2> options{decoded ? decoding.c_str() : nullptr, nullptr};
    DatasetPtr dataset = OpenSourceDataset(path, drivers.data(), options.data(), opened);
    // A file replaced since the raster opened is not read through this handle.
    if (dataset && (GDALGetRasterXSize(dataset.get()) != GDALGetRasterXSize(opened) ||
                    GDALGetRasterYSize(dataset.get()) != GDALGetRasterYSize(opened) ||
                    GDALGetRasterCount(dataset.get()) != GDALGetRasterCount(opened))) {
        return nullptr;
    }
    return dataset;
}

}  // namespace kesto::engine
