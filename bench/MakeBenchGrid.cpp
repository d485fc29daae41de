// SPDX-License-Identifier: MIT
// Writes the benchmark grid: a Float32 GeoTIFF in EPSG:32633 (10 m cells) of terrain elevations of about 100 to
// 2900 m in centimetres, and no-data (-9999) over a ragged western edge and in scattered single cells, about 2.5%
// in all. The same column and row give the same value, so grids of more rows extend the smaller ones.
// With "deflate" the grid is held as DEMs are distributed: 512 x 512 tiles, DEFLATE with the floating-point
// predictor, and no-data only in the scattered cells, 1%.
// Run: make_bench_grid PATH ROWS [COLUMNS [deflate]]
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float noData = -9999.0F;
constexpr double cellSize = 10.0;

// A deterministic hash of a cell position, spread over 32 bits.
std::uint32_t Hash(std::uint32_t column, std::uint32_t row) {
    std::uint64_t h = (std::uint64_t{row} << 32 | column) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

float Elevation(std::uint32_t column, std::uint32_t row) {
    const double x = column * 0.0015;
    const double y = row * 0.0011;
    const double hills = 0.5 + 0.25 * std::sin(x * 1.7 + std::cos(y * 0.9)) + 0.15 * std::sin(y * 2.3 - x * 0.4) +
                         0.07 * std::sin(x * 9.1) * std::cos(y * 7.3);
    const double roughness = (Hash(column, row) % 1000) / 1000.0 * 3.0;
    const double metres = std::clamp(hills * 3000.0 + roughness, 0.0, 3000.0);
    return static_cast<float>(std::round(metres * 100.0) / 100.0);
}

float Cell(std::uint32_t column, std::uint32_t row, bool edge) {
    const double border = edge ? 60.0 + 40.0 * std::sin(row * 0.01) : 0.0;  // ragged border of the surveyed area
    if (column < border || Hash(column, row) % 100 == 0) {
        return noData;
    }
    return Elevation(column, row);
}

int Fail(const char* what) {
    std::fprintf(stderr, "make_bench_grid: %s: %s\n", what, CPLGetLastErrorMsg());
    return 1;
}

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(dataset); }
};

}  // namespace

int main(int argc, char** argv) {
    const bool deflate = argc == 5 && std::string(argv[4]) == "deflate";
    if (argc < 3 || argc > 5 || (argc == 5 && !deflate)) {
        std::fprintf(stderr, "usage: make_bench_grid PATH ROWS [COLUMNS [deflate]]\n");
        return 2;
    }
    const auto rows = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto columns = static_cast<std::uint32_t>(argc >= 4 ? std::strtoul(argv[3], nullptr, 10) : 4000);
    if (rows == 0 || columns == 0) {
        std::fprintf(stderr, "make_bench_grid: ROWS and COLUMNS must be positive\n");
        return 2;
    }
    GDALAllRegister();
    // A tile row of the largest grids in the cache, so that every tile is compressed once.
    GDALSetCacheMax64(GIntBig{256} << 20);
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    // Compression on several threads changes where tiles lie in the file, never the cells.
    std::array<const char*, 7> tiled{"TILED=YES",   "BLOCKXSIZE=512", "BLOCKYSIZE=512", "COMPRESS=DEFLATE",
                                     "PREDICTOR=3", "NUM_THREADS=4",  nullptr};
    const std::unique_ptr<void, DatasetCloser> dataset(GDALCreate(driver, argv[1], static_cast<int>(columns),
                                                                  static_cast<int>(rows), 1, GDT_Float32,
                                                                  deflate ? tiled.data() : nullptr));
    if (!dataset) {
        return Fail("cannot create the grid");
    }
    std::array<double, 6> transform{400000.0, cellSize, 0.0, 5600000.0, 0.0, -cellSize};
    GDALSetGeoTransform(dataset.get(), transform.data());
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    char* wkt = nullptr;
    if (OSRImportFromEPSG(srs, 32633) != OGRERR_NONE || OSRExportToWkt(srs, &wkt) != OGRERR_NONE) {
        return Fail("EPSG:32633");
    }
    GDALSetProjection(dataset.get(), wkt);
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);

    GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);
    GDALSetRasterNoDataValue(band, noData);
    std::vector<float> line(columns);
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            line[column] = Cell(column, row, !deflate);
        }
        if (GDALRasterIO(band, GF_Write, 0, static_cast<int>(row), static_cast<int>(columns), 1, line.data(),
                         static_cast<int>(columns), 1, GDT_Float32, 0, 0) != CE_None) {
            return Fail("cannot write a row");
        }
    }
    return 0;
}
