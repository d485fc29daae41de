#include "ReadingDataset.h"

#include "GdalEngine.h"
#include "SourceViews.h"

#include <cpl_conv.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace kesto::engine {

namespace {

constexpr int mostDecodingThreads = 4;

std::atomic<unsigned> exportsAtOnce{1};

int AvailableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof(cores), &cores) == 0) {
        return std::max(CPU_COUNT(&cores), 1);
    }
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1U));
}

}  // namespace

int DecodingThreads() {
    if (const char* configured = CPLGetConfigOption("GDAL_NUM_THREADS", nullptr)) {
        if (EQUAL(configured, "ALL_CPUS")) {
            return AvailableCores();
        }
        return std::max(std::atoi(configured), 1);
    }
    const int share = AvailableCores() / static_cast<int>(std::max(exportsAtOnce.load(), 1U));
    return std::clamp(share, 1, mostDecodingThreads);
}

DatasetPtr OpenReadingDataset(GDALDatasetH opened, const std::string& path, int threads) {
    const std::string decoding = "NUM_THREADS=" + std::to_string(threads);
    GDALDriverH driver = FileDriverOf(opened);
    if (driver == nullptr) {
        return nullptr;
    }
    const char* name = GDALGetDriverShortName(driver);
    const std::array<const char*, 2> drivers{name, nullptr};
    const std::array<const char*, 2> options{std::strcmp(name, "GTiff") == 0 ? decoding.c_str() : nullptr, nullptr};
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

void ShareCoresAmong(unsigned exports) { kesto::engine::exportsAtOnce.store(exports); }
