// SPDX-License-Identifier: MIT
// Time per cell of the raster writer's hot path: the cell formatter alone, data lines as the writer assembles them
// (formatter, no-data shortcut, the file's buffer), and whole bands (read, convert, format, write to /dev/null) of
// each pixel kind. Run: cell_format_bench; the time/cell counter is the figure.
#include "BenchGrid.h"
#include "TextFile.h"
#include "asciigrid/BandStage.h"
#include "asciigrid/CellFormat.h"
#include "asciigrid/DataLineWriter.h"
#include "asciigrid/GridGeometry.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t benchWidth = 4000;
constexpr std::uint32_t benchRows = 64;

// Elevations with centimetres, some no-data: what a float grid of terrain holds.
std::vector<float> TerrainValues(std::size_t count) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> height(-50.0F, 3500.0F);
    std::vector<float> values(count);
    for (float& value : values) {
        value = random() % 16 == 0 ? -9999.0F : static_cast<float>(static_cast<int>(height(random) * 100.0F)) / 100.0F;
    }
    return values;
}

// Seconds per cell, shown with an SI prefix: "9.8n" is 9.8 ns.
void TimePerCell(benchmark::State& state, std::size_t cellsPerIteration) {
    state.counters["time/cell"] =
        benchmark::Counter(static_cast<double>(cellsPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void FormatCellFloat(benchmark::State& state) {
    const std::vector<float> values = TerrainValues(benchWidth);
    std::vector<char> line(values.size() * (KESTO::Solvers::cellTextCapacity + 1));
    for (auto _ : state) {
        char* out = line.data();
        for (const float value : values) {
            out = KESTO::Solvers::AppendCell(value, out);
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    TimePerCell(state, values.size());
}
BENCHMARK(FormatCellFloat);

void DataLineFloat(benchmark::State& state) {
    const std::vector<float> values = TerrainValues(benchWidth);
    KESTO::Solvers::DataLineWriter lines(benchWidth, -9999.0F);
    auto sink = TextFile::OpenForWriting(u"/dev/null");
    for (auto _ : state) {
        lines.Write(*sink, values.data());
    }
    TimePerCell(state, values.size());
}
BENCHMARK(DataLineFloat);

void FormatCellUniformBits(benchmark::State& state) {
    // Every exponent alike: mostly tiny and huge magnitudes, the slow path's share included.
    std::mt19937 random(7);
    std::vector<float> values(benchWidth);
    for (float& value : values) {
        const auto bits = static_cast<std::uint32_t>(random());
        std::memcpy(&value, &bits, sizeof value);
    }
    std::vector<char> line(values.size() * (KESTO::Solvers::cellTextCapacity + 1));
    for (auto _ : state) {
        char* out = line.data();
        for (const float value : values) {
            out = KESTO::Solvers::FormatCell(value, out);
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    TimePerCell(state, values.size());
}
BENCHMARK(FormatCellUniformBits);

enum class Path { floats, bytes, rgba, resampledFloats };

// One band of benchRows rows per iteration through the band stage, formatted on state.range(0) threads.
void Band(benchmark::State& state, Path path) {
    bench::BenchGrid grid;
    bench::BenchRaster& raster = grid.api.raster;
    raster.width = benchWidth;
    raster.tileHeight = benchRows;
    grid.height = benchRows;
    const std::size_t cells = std::size_t{benchWidth} * benchRows;
    std::mt19937 random(3);
    switch (path) {
        case Path::floats:
        case Path::resampledFloats: {
            const std::vector<float> values = TerrainValues(cells);
            raster.cells.resize(cells * sizeof(float));
            std::memcpy(raster.cells.data(), values.data(), raster.cells.size());
            if (path == Path::resampledFloats) {
                grid.cellY = 1.25;  // 3200 written columns
            }
            break;
        }
        case Path::bytes:
            raster.kind = VLSystem::objectByteGrid;
            raster.bytesPerCell = 1;
            raster.cells.resize(cells);
            for (auto& cell : raster.cells) {
                cell = static_cast<std::uint8_t>(random());
            }
            break;
        case Path::rgba:
            raster.kind = VLSystem::objectRgbaGrid;
            raster.cells.resize(cells * 4);
            for (auto& cell : raster.cells) {
                cell = static_cast<std::uint8_t>(random());
            }
            break;
    }
    const KESTO::Solvers::GridGeometry geometry = KESTO::Solvers::ReadGridGeometry(grid);
    KESTO::Solvers::BandStage stage(grid, raster, geometry, benchRows,
                                    {static_cast<unsigned>(state.range(0)), std::size_t{2} << 20});
    auto sink = TextFile::OpenForWriting(u"/dev/null");
    for (auto _ : state) {
        stage.WriteBand(*sink, 0, benchRows);
    }
    TimePerCell(state, std::size_t{geometry.ncols} * benchRows);
}
BENCHMARK_CAPTURE(Band, Float, Path::floats)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();
BENCHMARK_CAPTURE(Band, Byte, Path::bytes)->Arg(1)->UseRealTime();
BENCHMARK_CAPTURE(Band, Rgba, Path::rgba)->Arg(1)->UseRealTime();
BENCHMARK_CAPTURE(Band, ResampledFloat, Path::resampledFloats)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
