// SPDX-License-Identifier: MIT
// The floor of an export: what GDAL's read of the grid and the write of the grid file's bytes take with no
// formatting at all, one after the other. Reads band 1 as Float32 in bands of at least 4 MiB of rows, in whole
// rows of the file's blocks, with one RasterIO each and a 4 MiB block cache, decoding a compressed GeoTIFF on
// every core; after each band it writes its share of BYTES from a 1 MiB buffer with write(2), then closes the file.
// With "-" for SOURCE it only writes BYTES: the write floor; then further DEST BYTES pairs may follow, written one
// file after the other in this one process, as a stack's grids are (a process of its own for each file would
// measure the program's start as often). With "sync" at the end it fsyncs each file before it closes it, as the
// export does before it puts its file in place: the floor of a durable write on that disk.
// Run: read_write_floor SOURCE DEST BYTES [sync]
//      read_write_floor - DEST BYTES [DEST BYTES]... [sync]
#include <fcntl.h>
#include <gdal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t bandBytes = std::size_t{4} << 20;
constexpr std::size_t chunkBytes = std::size_t{1} << 20;

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(dataset); }
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool durable = argc >= 5 && std::strcmp(argv[argc - 1], "sync") == 0;
    // The DEST BYTES pairs.
    const int pairs = (argc - 2 - (durable ? 1 : 0)) / 2;
    const bool writeOnly = argc >= 2 && std::strcmp(argv[1], "-") == 0;
    if (pairs < 1 || 2 + 2 * pairs + (durable ? 1 : 0) != argc || (!writeOnly && pairs != 1)) {
        std::fprintf(stderr,
                     "usage: read_write_floor SOURCE DEST BYTES [sync]\n"
                     "       read_write_floor - DEST BYTES [DEST BYTES]... [sync]\n");
        return 2;
    }
    GDALAllRegister();
    GDALSetCacheMax64(GIntBig{4} << 20);
    const std::array<const char*, 2> decoding{"NUM_THREADS=ALL_CPUS", nullptr};
    const std::unique_ptr<void, DatasetCloser> dataset(
        writeOnly ? nullptr
                  : GDALOpenEx(argv[1], GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, decoding.data(), nullptr));
    if (!writeOnly && !dataset) {
        std::fprintf(stderr, "read_write_floor: cannot open %s\n", argv[1]);
        return 1;
    }
    GDALRasterBandH band = writeOnly ? nullptr : GDALGetRasterBand(dataset.get(), 1);
    const int width = writeOnly ? 1 : GDALGetRasterBandXSize(band);
    const int height = writeOnly ? 1 : GDALGetRasterBandYSize(band);
    int blockWidth = 1;
    int blockRows = 1;
    if (!writeOnly) {
        GDALGetBlockSize(band, &blockWidth, &blockRows);
    }
    const int budgetRows = static_cast<int>(bandBytes / (sizeof(float) * static_cast<std::size_t>(width)));
    const int bandRows = std::clamp((budgetRows + blockRows - 1) / std::max(blockRows, 1) * blockRows, 1, height);
    std::vector<float> cells(writeOnly ? 0 : static_cast<std::size_t>(width) * static_cast<std::size_t>(bandRows));
    const std::vector<char> chunk(chunkBytes, '7');

    for (int pair = 0; pair < pairs; ++pair) {
        const char* const dest = argv[2 + 2 * pair];
        const std::uint64_t totalBytes = std::strtoull(argv[3 + 2 * pair], nullptr, 10);
        const int fd = ::open(dest, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            std::fprintf(stderr, "read_write_floor: cannot create %s\n", dest);
            return 1;
        }
        std::uint64_t written = 0;
        for (int row = 0; row < height; row += bandRows) {
            const int rows = std::min(bandRows, height - row);
            if (!writeOnly && GDALRasterIO(band, GF_Read, 0, row, width, rows, cells.data(), width, rows, GDT_Float32,
                                           0, 0) != CE_None) {
                std::fprintf(stderr, "read_write_floor: cannot read %s\n", argv[1]);
                return 1;
            }
            // This band's share of the bytes, in whole chunks but for the last.
            const std::uint64_t due =
                totalBytes * static_cast<std::uint64_t>(row + rows) / static_cast<std::uint64_t>(height);
            while (written < due) {
                const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(chunkBytes, due - written));
                if (!WriteAll(fd, chunk.data(), size)) {
                    std::fprintf(stderr, "read_write_floor: cannot write %s\n", dest);
                    return 1;
                }
                written += size;
            }
        }
        if (durable && ::fsync(fd) != 0) {
            std::fprintf(stderr, "read_write_floor: cannot flush %s\n", dest);
            return 1;
        }
        if (::close(fd) != 0) {
            std::fprintf(stderr, "read_write_floor: cannot close %s\n", dest);
            return 1;
        }
    }
    return 0;
}
