#include "FakeEngine.h"
#include "HostExceptions.h"
#include "TempDir.h"
#include "TextFile.h"
#include "asciigrid/BandFormatter.h"
#include "asciigrid/BandStage.h"
#include "asciigrid/DataLineWriter.h"
#include "asciigrid/GridGeometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using KESTO::Solvers::BandFormatter;
using KESTO::Solvers::BandStage;
using KESTO::Solvers::DataLineWriter;
using KESTO::Solvers::FormattingPlan;
using KESTO::Solvers::ReadGridGeometry;

// Floats that take every path of the formatter: the no-data value, zeros of both signs, huge and tiny values,
// halves that round to even, the largest and smallest, and bit patterns of a fixed generator for the rest.
std::vector<float> MixedFloats(std::size_t count) {
    const std::vector<float> special{-9999.0F, -0.0F, 0.0F,     3.4028235e38F,  -3.4028235e38F, 1e20F,   -123456789.0F,
                                     1e-7F,    5e-7F, 1.5e-6F,  -4.9999997e-7F, 1.4e-45F,       0.5F,    9999.9999F,
                                     10000.0F, 2.5F,  -1234.5F, 16777216.0F,    0.0000005F,     99.995F, -0.0000004F};
    std::vector<float> values(count);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525U + 1013904223U;
        if (i % 3 == 0) {
            values[i] = special[(state >> 8) % special.size()];
            continue;
        }
        // Any finite float: an exponent of all ones (infinities, NaN) is moved one down.
        std::uint32_t bits = state;
        if ((bits & 0x7F800000U) == 0x7F800000U) {
            bits -= 0x00800000U;
        }
        values[i] = i % 3 == 1 ? std::bit_cast<float>(bits) : static_cast<float>(state % 400000) / 100.0F - 1000.0F;
    }
    return values;
}

std::vector<std::uint8_t> MixedBytes(std::size_t count, std::size_t bytesPerCell) {
    std::vector<std::uint8_t> bytes(count * bytesPerCell);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    }
    return bytes;
}

struct GridCase {
    const char* name;
    VLSystem::ObjectsEnum kind;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t tileHeight;
    double cellX;  // the cell height is 1: another width resamples
};

// Writes every band of the layer's grid as the export does, with `plan`, and returns the text.
std::string ExportedLines(fakes::FakeGridLayer& layer, const fakes::TempDir& dir, const FormattingPlan& plan) {
    const auto geometry = ReadGridGeometry(layer);
    const std::uint32_t tileHeight = layer.api.raster.tileHeight;
    BandStage stage(layer, layer.api.raster, geometry, tileHeight, plan);
    auto file = TextFile::OpenForWriting(dir.u16("lines.asc"));
    for (std::uint32_t row = 0; row < geometry.nrows;) {
        const std::uint32_t rows = std::min(geometry.nrows - row, tileHeight);
        stage.WriteBand(*file, row, rows);
        row += rows;
    }
    file->Close();
    return fakes::ReadFile(dir / "lines.asc");
}

class ConcurrentFormatting : public ::testing::TestWithParam<GridCase> {};

// However many threads format and however small the chunks, the text is the one of a single thread writing each
// band as one chunk: odd row counts, a last band shorter than the rest, more chunks per band than slots.
TEST_P(ConcurrentFormatting, WritesTheBytesOfOneThread) {
    const GridCase& grid = GetParam();
    fakes::FakeEngineFixture fixture;
    fakes::TempDir dir;
    fakes::FakeGridLayer layer;
    layer.floatNoData = -9999.0F;
    layer.byteNoData = 7;
    layer.cellX = grid.cellX;
    const std::size_t cells = std::size_t{grid.width} * grid.height;
    switch (grid.kind) {
        case VLSystem::objectFloatGrid:
            layer.api.raster.SetFloats(grid.width, grid.height, MixedFloats(cells));
            break;
        case VLSystem::objectRgbaGrid:
            layer.api.raster.SetBytes(grid.width, grid.height, MixedBytes(cells, 4));
            layer.api.raster.kind = VLSystem::objectRgbaGrid;
            layer.api.raster.bytesPerCell = 4;
            break;
        default:
            layer.api.raster.SetBytes(grid.width, grid.height, MixedBytes(cells, 1), grid.kind);
            break;
    }
    layer.SetGeometry(grid.width, grid.height);
    layer.api.raster.tileHeight = grid.tileHeight;

    const std::string oneThread = ExportedLines(layer, dir, {1, std::numeric_limits<std::size_t>::max()});
    ASSERT_FALSE(oneThread.empty());
    for (const FormattingPlan plan : {FormattingPlan{2, 1}, FormattingPlan{3, 1}, FormattingPlan{8, 3000},
                                      FormattingPlan{4, std::size_t{2} << 20}}) {
        EXPECT_TRUE(ExportedLines(layer, dir, plan) == oneThread)
            << plan.threads << " threads, chunks of " << plan.chunkRoom << " bytes differ";
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, ConcurrentFormatting,
                         ::testing::Values(GridCase{"Floats", VLSystem::objectFloatGrid, 13, 37, 8, 1.0},
                                           GridCase{"WideFloats", VLSystem::objectFloatGrid, 3001, 21, 16, 1.0},
                                           GridCase{"ResampledFloats", VLSystem::objectFloatGrid, 17, 29, 6, 0.5},
                                           GridCase{"Bytes", VLSystem::objectByteGrid, 11, 31, 7, 1.0},
                                           GridCase{"Indexed", VLSystem::objectIndexedGrid, 9, 19, 4, 1.0},
                                           GridCase{"Rgba", VLSystem::objectRgbaGrid, 7, 23, 5, 1.0},
                                           GridCase{"ResampledRgba", VLSystem::objectRgbaGrid, 12, 15, 4, 2.0},
                                           GridCase{"OneRowBands", VLSystem::objectFloatGrid, 5, 9, 1, 1.0}),
                         [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// A file that fails mid-band ends the band: the threads let go of its values, which may go at once, and the next
// band is written whole.
TEST(ConcurrentFormattingFailure, AFailedWriteLetsGoOfTheBand) {
    constexpr std::uint32_t ncols = 50;
    constexpr std::uint32_t rows = 400;
    const DataLineWriter lines(ncols, -9999.0F);
    BandFormatter formatter(lines, ncols, {4, 1});

    auto values = std::make_unique<std::vector<float>>(MixedFloats(std::size_t{ncols} * rows));
    auto full = TextFile::OpenForWriting(u"/dev/full");
    ASSERT_TRUE(full);
    EXPECT_THROW(formatter.Write(*full, values->data(), rows), FileException);
    values.reset();

    const std::vector<float> next = MixedFloats(std::size_t{ncols} * 3);
    fakes::TempDir dir;
    auto file = TextFile::OpenForWriting(dir.u16("next.asc"));
    formatter.Write(*file, next.data(), 3);
    file->Close();
    auto expected = TextFile::OpenForWriting(dir.u16("expected.asc"));
    for (std::uint32_t row = 0; row < 3; ++row) {
        lines.Write(*expected, next.data() + std::size_t{row} * ncols);
    }
    expected->Close();
    EXPECT_EQ(fakes::ReadFile(dir / "next.asc"), fakes::ReadFile(dir / "expected.asc"));
}

}  // namespace
