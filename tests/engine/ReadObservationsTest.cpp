// SPDX-License-Identifier: MIT
// What the engine observes while an export reads cells: the cells that the conversion to 32-bit float changed,
// counted for the raster the reads came from, while the floats delivered stay those of GDAL's own conversion.

#include "EngineFixture.h"
#include "SystemString.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <thread>

namespace enginetest {
namespace {

using ::testing::ElementsAreArray;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double floatMax = std::numeric_limits<float>::max();

// How much the nearest float changes a double.
double Change(double value) { return std::fabs(value - static_cast<double>(static_cast<float>(value))); }

struct NarrowingCase {
    const char* name;
    GDALDataType type;
    // One row of cells; the 64-bit integer types take theirs from the integer lists, which a double cannot hold.
    std::vector<double> cells;
    std::vector<std::int64_t> int64Cells;
    std::vector<std::uint64_t> uint64Cells;
    std::optional<double> noData;
    std::uint64_t changed;
    std::uint64_t changedToNoData;
    double largest;
};

void PrintTo(const NarrowingCase& value, std::ostream* out) { *out << value.name; }

// Writes the 64-bit integer cells of a case over the ones RasterFactory wrote.
void WriteWholeCells(const std::string& path, const NarrowingCase& c) {
    const std::unique_ptr<void, decltype(&GDALClose)> dataset(GDALOpen(path.c_str(), GA_Update), &GDALClose);
    ASSERT_TRUE(dataset);
    GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);
    if (!c.int64Cells.empty()) {
        std::vector<std::int64_t> cells = c.int64Cells;
        ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, static_cast<int>(cells.size()), 1, cells.data(),
                               static_cast<int>(cells.size()), 1, GDT_Int64, 0, 0),
                  CE_None);
    }
    if (!c.uint64Cells.empty()) {
        std::vector<std::uint64_t> cells = c.uint64Cells;
        ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, static_cast<int>(cells.size()), 1, cells.data(),
                               static_cast<int>(cells.size()), 1, GDT_UInt64, 0, 0),
                  CE_None);
    }
}

// The floats that GDAL itself gives for the first band, NaN as `noData`: what the export wrote before the engine
// looked at wide cells, and must still write.
std::vector<float> GdalFloats(const std::string& path, float noData) {
    const std::unique_ptr<void, decltype(&GDALClose)> dataset(GDALOpen(path.c_str(), GA_ReadOnly), &GDALClose);
    std::vector<float> cells(static_cast<std::size_t>(GDALGetRasterXSize(dataset.get())) *
                             static_cast<std::size_t>(GDALGetRasterYSize(dataset.get())));
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset.get(), 1), GF_Read, 0, 0, GDALGetRasterXSize(dataset.get()),
                           GDALGetRasterYSize(dataset.get()), cells.data(), GDALGetRasterXSize(dataset.get()),
                           GDALGetRasterYSize(dataset.get()), GDT_Float32, 0, 0),
              CE_None);
    for (float& cell : cells) {
        cell = std::isnan(cell) ? noData : cell;
    }
    return cells;
}

class NarrowingTest : public EngineTest, public ::testing::WithParamInterface<NarrowingCase> {
protected:
    // Loads every cell of the case's raster through the engine.
    std::vector<float> LoadAll(const std::string& name) {
        const NarrowingCase& c = GetParam();
        TestRaster raster;
        raster.type = c.type;
        raster.width = static_cast<int>(std::max({c.cells.size(), c.int64Cells.size(), c.uint64Cells.size()}));
        raster.height = 1;
        raster.noData = c.noData;
        raster.values = {c.cells};
        path = dir / name;
        Make(name, raster);
        WriteWholeCells(path, c);
        const auto layer = Open(Utf8ToUtf16(path));
        EXPECT_NE(layer, nullptr);
        if (!layer) {
            return {};
        }
        std::vector<float> cells(static_cast<std::size_t>(raster.width));
        layer->getDataAPI()->getRasterMap(0)->LoadRect(0, 0, 0, 0, static_cast<std::uint32_t>(raster.width - 1),
                                                       cells.data());
        layer->GetNoValue(0, noData);
        return cells;
    }

    std::string path;
    float noData = 0.0F;
};

TEST_P(NarrowingTest, CountsTheChangedCellsAndDeliversGdalsFloats) {
    const NarrowingCase& c = GetParam();
    const std::vector<float> cells = LoadAll("cells.tif");

    EXPECT_THAT(cells, ElementsAreArray(GdalFloats(path, noData)));
    const ReadObservations observations = TakeReadObservations(path);
    EXPECT_TRUE(observations.read);
    EXPECT_EQ(observations.cellType, GDALGetDataTypeName(c.type));
    EXPECT_EQ(observations.changedCells, c.changed);
    EXPECT_EQ(observations.changedToNoData, c.changedToNoData);
    EXPECT_EQ(observations.largestChange, c.largest);
}

INSTANTIATE_TEST_SUITE_P(
    Types, NarrowingTest,
    ::testing::Values(
        NarrowingCase{"Int32", GDT_Int32, {2147483647, 16777217, -2147483648.0, 5, 16777216}, {}, {}, {}, 2, 0, 1},
        // The cell that holds the declared value stays no data; one that rounds onto it becomes no data.
        NarrowingCase{"Int32NoData", GDT_Int32, {2147483647, 2147483600, 5}, {}, {}, 2147483647, 1, 1, 48},
        NarrowingCase{"UInt32", GDT_UInt32, {4294967295, 16777217, 7}, {}, {}, {}, 2, 0, 1},
        NarrowingCase{"Float64", GDT_Float64, {1234.56789012, 0.5, 0.1}, {}, {}, {}, 2, 0, Change(1234.56789012)},
        NarrowingCase{"Float64ThatFits", GDT_Float64, {0.5, -2.25, 1e10, 16777216, 0}, {}, {}, {}, 0, 0, 0},
        // GDAL turns a double beyond the float range into an infinity even where rounding would give the largest
        // float; the engine must write what GDAL writes. Infinite cells are not changed.
        NarrowingCase{"Float64BeyondTheFloatRange",
                      GDT_Float64,
                      {floatMax, 3.4028235677973362e38, -3.4028235677973362e38, inf, -inf},
                      {},
                      {},
                      {},
                      2,
                      0,
                      inf},
        NarrowingCase{
            "Float64BelowTheSmallestFloat", GDT_Float64, {1e-50, 1e-46, 2.5e-45}, {}, {}, {}, 3, 0, Change(2.5e-45)},
        // NaN cells become the no-data value as they always did: nothing of theirs is lost.
        NarrowingCase{"Float64NaNAndNoData", GDT_Float64, {nan, -5, 3.5, nan}, {}, {}, -5.0, 0, 0, 0},
        NarrowingCase{"Float64NaNWithoutNoData", GDT_Float64, {nan, 0.1}, {}, {}, {}, 1, 0, Change(0.1)},
        NarrowingCase{"Float64DeclaredNoDataOfNoFloat",
                      GDT_Float64,
                      {1234.56789012, 0.1},
                      {},
                      {},
                      1234.56789012,
                      1,
                      0,
                      Change(0.1)},
        NarrowingCase{"Int64",
                      GDT_Int64,
                      {},
                      {std::numeric_limits<std::int64_t>::max(), 9007199254740993, 16777217, -4},
                      {},
                      {},
                      3,
                      0,
                      1},
        NarrowingCase{
            "Int64NoData", GDT_Int64, {}, {-9999, std::numeric_limits<std::int64_t>::max()}, {}, -9999.0, 1, 0, 1},
        NarrowingCase{"UInt64", GDT_UInt64, {}, {}, {std::numeric_limits<std::uint64_t>::max(), 5}, {}, 1, 0, 1},
        NarrowingCase{"Float32", GDT_Float32, {0.1, nan, 3.4e38}, {}, {}, {}, 0, 0, 0},
        NarrowingCase{"Int16", GDT_Int16, {-32768, 32767}, {}, {}, {}, 0, 0, 0},
        NarrowingCase{"UInt16", GDT_UInt16, {65535}, {}, {}, {}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A wide grid that is warped (reprojected, or put onto a template's grid) is read from its copy: the copy must
// keep the cells wide, so that the narrowing to float is seen as it is for the grid read as it is.
struct WarpedWideCase {
    const char* name;
    GDALDataType type;
    double first;
    std::optional<double> noData;
};

void PrintTo(const WarpedWideCase& value, std::ostream* out) { *out << value.name; }

// What the engine observes of every cell of `path` and of the copies that its warps make of it onto the same
// grid: a reprojection into its own system under another spelling, and a nearest-neighbour warp onto its own grid.
class WarpedWideCellsTest : public EngineTest, public ::testing::WithParamInterface<WarpedWideCase> {
protected:
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the file read, then the raster its reads count for
    ReadObservations ReadAll(const std::string& path, const std::string& countedFor) {
        const auto layer = Open(Utf8ToUtf16(path));
        EXPECT_NE(layer, nullptr) << path;
        if (!layer) {
            return {};
        }
        std::vector<float> cells(std::size_t{layer->GetWidth(0)} * layer->GetHeight(0));
        layer->getDataAPI()->getRasterMap(0)->LoadRect(0, 0, layer->GetHeight(0) - 1, 0, layer->GetWidth(0) - 1,
                                                       cells.data());
        return TakeReadObservations(countedFor);
    }

    ReadObservations ReadReprojected(const std::string& path) {
        const auto layer = Open(Utf8ToUtf16(path));
        const TargetSystem target = ParseTargetSystem("+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs");
        std::intptr_t cancel = 0;
        const std::intptr_t copy = engine->NewBridge()->Reproject(
            reinterpret_cast<std::intptr_t>(static_cast<VLLayer*>(layer.get())), Utf8ToUtf16(dir.path().string()),
            target.coorSys.get(), target.projection.get(), 1, cancel);
        EXPECT_NE(copy, 0);
        if (copy == 0) {
            return {};
        }
        const std::unique_ptr<VLGridLayer> copyLayer(reinterpret_cast<VLGridLayer*>(copy));
        const std::string copyPath = Utf16ToUtf8(copyLayer->getFileName());
        ReadObservations observations = ReadAll(copyPath, path);
        engine->DeleteLayerFiles(copyLayer->getFileName());
        return observations;
    }

    ReadObservations ReadOntoItsOwnGrid(const std::string& path) {
        const std::unique_ptr<WarpedGrid> warped = WarpOntoTemplate(path, ReadGridTemplate(path), Resampling::nearest);
        return ReadAll(warped->Name(), path);
    }
};

void ExpectSame(const ReadObservations& warped, const ReadObservations& read) {
    EXPECT_TRUE(warped.read);
    EXPECT_EQ(warped.cellType, read.cellType);
    EXPECT_EQ(warped.changedCells, read.changedCells);
    EXPECT_EQ(warped.changedToNoData, read.changedToNoData);
    EXPECT_EQ(warped.largestChange, read.largestChange);
    EXPECT_EQ(warped.width, read.width);
    EXPECT_EQ(warped.height, read.height);
    EXPECT_EQ(warped.west, read.west);
    EXPECT_EQ(warped.south, read.south);
    EXPECT_EQ(warped.cellX, read.cellX);
    EXPECT_EQ(warped.cellY, read.cellY);
}

TEST_P(WarpedWideCellsTest, GiveTheObservationsOfTheGridReadAsItIs) {
    const WarpedWideCase& c = GetParam();
    TestRaster raster = Counting(8, 6, c.type, c.first);
    raster.geoTransform = std::array<double, 6>{500000, 100, 0, 5000000, 0, -100};
    raster.noData = c.noData;
    if (c.noData) {
        raster.values[0][5] = *c.noData;
    }
    const std::string path = dir / "wide.tif";
    Make("wide.tif", raster);
    const ReadObservations read = ReadAll(path, path);
    ASSERT_GT(read.changedCells, 0U);
    {
        SCOPED_TRACE("reprojected");
        ExpectSame(ReadReprojected(path), read);
    }
    {
        SCOPED_TRACE("onto its own grid");
        ExpectSame(ReadOntoItsOwnGrid(path), read);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, WarpedWideCellsTest,
                         ::testing::Values(WarpedWideCase{"UInt32", GDT_UInt32, 16777217.0, std::nullopt},
                                           WarpedWideCase{"UInt32NoData", GDT_UInt32, 16777217.0, 4294967295.0},
                                           WarpedWideCase{"UInt64", GDT_UInt64, 33554433.0, std::nullopt},
                                           WarpedWideCase{"Int64", GDT_Int64, -16777300.0, std::nullopt},
                                           WarpedWideCase{"Int32", GDT_Int32, 16777217.0, -1.0},
                                           WarpedWideCase{"Float64", GDT_Float64, 16777216.1, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

using ObservationsTest = EngineTest;

// The export reads a band in several windows; every window adds to the raster's observations.
TEST_F(ObservationsTest, AddUpOverTheWindowsAndTellTheGrid) {
    TestRaster raster = Counting(4, 3, GDT_Int32, 16777215);
    raster.geoTransform = std::array<double, 6>{5.0, 0.5, 0.0, 48.0, 0.0, -0.25};
    const std::u16string path = Make("counting.tif", raster);
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    RasterMap& map = *layer->getDataAPI()->getRasterMap(0);
    std::vector<float> row(4);
    for (std::uint32_t r = 0; r < 3; ++r) {
        map.LoadRect(0, r, r, 0, 3, row.data());
    }

    // 16777215 to 16777226: the odd ones from 16777217 on change by 1.
    const ReadObservations observations = TakeReadObservations(Utf16ToUtf8(path));
    EXPECT_TRUE(observations.read);
    EXPECT_EQ(observations.changedCells, 5U);
    EXPECT_EQ(observations.largestChange, 1.0);
    EXPECT_EQ(observations.width, 4U);
    EXPECT_EQ(observations.height, 3U);
    EXPECT_EQ(observations.west, 5.0);
    EXPECT_EQ(observations.south, 47.25);
    EXPECT_EQ(observations.cellX, 0.5);
    EXPECT_EQ(observations.cellY, 0.25);
}

// Wide cells are read block by block; a window that cuts through blocks must still get every cell in its place.
TEST_F(ObservationsTest, AWindowAcrossBlocksGetsGdalsFloatsInPlace) {
    TestRaster raster = Counting(40, 37, GDT_Float64, 16777216.1);
    raster.creationOptions = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"};
    const std::u16string path = Make("tiled.tif", raster);
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    constexpr std::uint32_t firstRow = 5;
    constexpr std::uint32_t lastRow = 33;
    constexpr std::uint32_t firstCol = 3;
    constexpr std::uint32_t lastCol = 38;
    std::vector<float> cells(std::size_t{lastRow - firstRow + 1} * (lastCol - firstCol + 1));
    layer->getDataAPI()->getRasterMap(0)->LoadRect(0, firstRow, lastRow, firstCol, lastCol, cells.data());

    const std::vector<float> whole = GdalFloats(dir / "tiled.tif", 0.0F);
    std::vector<float> expected;
    for (std::uint32_t row = firstRow; row <= lastRow; ++row) {
        for (std::uint32_t col = firstCol; col <= lastCol; ++col) {
            expected.push_back(whole[std::size_t{row} * 40 + col]);
        }
    }
    EXPECT_THAT(cells, ElementsAreArray(expected));
    EXPECT_EQ(TakeReadObservations(Utf16ToUtf8(path)).changedCells, cells.size());
}

TEST_F(ObservationsTest, AreFoundUnderAnotherSpellingOfThePath) {
    const std::u16string path = Make("counting.tif", Counting(4, 3, GDT_Float64, 0.1));
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    std::vector<float> cells(12);
    layer->getDataAPI()->getRasterMap(0)->LoadRect(0, 0, 2, 0, 3, cells.data());

    const ReadObservations observations = TakeReadObservations((dir.path() / "." / "counting.tif").string());
    EXPECT_TRUE(observations.read);
    EXPECT_EQ(observations.changedCells, 12U);
}

TEST_F(ObservationsTest, AreForgottenOnceTaken) {
    const std::u16string path = Make("counting.tif", Counting(4, 3, GDT_Float64, 0.1));
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    std::vector<float> cells(12);
    layer->getDataAPI()->getRasterMap(0)->LoadRect(0, 0, 2, 0, 3, cells.data());
    ASSERT_EQ(TakeReadObservations(Utf16ToUtf8(path)).changedCells, 12U);

    const ReadObservations again = TakeReadObservations(Utf16ToUtf8(path));
    EXPECT_FALSE(again.read);
    EXPECT_EQ(again.changedCells, 0U);
}

TEST_F(ObservationsTest, RasterThatWasOnlyOpenedHasNone) {
    const std::u16string path = Make("counting.tif", Counting(4, 3, GDT_Float64, 0.1));
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(TakeReadObservations(Utf16ToUtf8(path)).read);
}

struct FaintCase {
    const char* name;
    GDALDataType type;
    std::vector<double> cells;
    std::optional<double> noData;
    std::uint64_t faint;
    float faintest;
};

void PrintTo(const FaintCase& value, std::ostream* out) { *out << value.name; }

class FaintCellsTest : public EngineTest, public ::testing::WithParamInterface<FaintCase> {};

// Data cells that six decimals write with fewer than two significant digits are counted, the one nearest to zero
// kept with its sign, over the windows of a band; the no-data cells and zeros are not among them.
TEST_P(FaintCellsTest, AreCountedWithTheOneNearestToZero) {
    const FaintCase& c = GetParam();
    TestRaster raster;
    raster.type = c.type;
    raster.width = static_cast<int>(c.cells.size());
    raster.height = 2;
    raster.noData = c.noData;
    raster.values = {c.cells};
    raster.values[0].insert(raster.values[0].end(), c.cells.rbegin(), c.cells.rend());
    const std::u16string path = Make("faint.tif", raster);
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    std::vector<float> row(c.cells.size());
    for (std::uint32_t r = 0; r < 2; ++r) {
        layer->getDataAPI()->getRasterMap(0)->LoadRect(0, r, r, 0, static_cast<std::uint32_t>(row.size() - 1),
                                                       row.data());
    }
    const ReadObservations observations = TakeReadObservations(Utf16ToUtf8(path));
    EXPECT_EQ(observations.faint.count, 2 * c.faint);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(observations.faint.faintest), std::bit_cast<std::uint32_t>(c.faintest))
        << observations.faint.faintest;
    EXPECT_EQ(observations.declaredNoData, c.noData);
}

// 0.0000095 is the least magnitude written with two digits (0.000010): the float nearest to it lies below and is
// written 0.000009, the next one 0.000010.
constexpr float belowTwoDigits = 9.5e-6F;
const float twoDigits = std::nextafter(belowTwoDigits, 1.0F);
// A Float32 raster declares its no-data value as a float.
constexpr double faintNoData = static_cast<double>(1e-7F);

INSTANTIATE_TEST_SUITE_P(
    Cells, FaintCellsTest,
    ::testing::Values(FaintCase{"Float32",
                                GDT_Float32,
                                {1.5e-7, 2.5e-5, -1e-9, 0.0, -0.0, 5.0, 9e-6},
                                -9999.0,
                                3,
                                static_cast<float>(-1e-9)},
                      FaintCase{"TheEdgeOfTwoDigits",
                                GDT_Float32,
                                {twoDigits, -twoDigits, belowTwoDigits, 1e-5},
                                std::nullopt,
                                1,
                                belowTwoDigits},
                      FaintCase{"NoneFaint", GDT_Float32, {0.0, 0.5, 1e-5, -3e38, 1e38}, std::nullopt, 0, 0.0F},
                      // A faint no-data value marks no data; the cell of the other sign is data.
                      FaintCase{"FaintNoData", GDT_Float32, {faintNoData, -faintNoData, 1.0}, faintNoData, 1, -1e-7F},
                      // Doubles as the floats that are written: 1e-50 becomes 0, which the precision warning tells of.
                      FaintCase{"Float64", GDT_Float64, {1e-50, 3e-6, 0.25}, std::nullopt, 1, 3e-6F},
                      FaintCase{"Int32", GDT_Int32, {0, 1, -1}, -1.0, 0, 0.0F},
                      FaintCase{"ByteDeclaresNone", GDT_Byte, {0, 1, 255}, std::nullopt, 0, 0.0F}),
    [](const auto& info) { return std::string(info.param.name); });

// The no-data value that a real-valued raster declares is observed as it is declared, also where no float holds it.
TEST_F(ObservationsTest, TellTheDeclaredNoDataValueOfRealCells) {
    TestRaster raster = Counting(4, 1, GDT_Float64, 1.0);
    raster.noData = 1e39;
    const std::u16string path = Make("huge.tif", raster);
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    std::vector<float> row(4);
    layer->getDataAPI()->getRasterMap(0)->LoadRect(0, 0, 0, 0, 3, row.data());
    EXPECT_EQ(TakeReadObservations(Utf16ToUtf8(path)).declaredNoData, 1e39);
}

// Exports of several rasters run at once in one process; each raster keeps its own count.
TEST_F(ObservationsTest, AreKeptApartForRastersReadOnParallelThreads) {
    constexpr int rasters = 4;
    constexpr std::uint32_t size = 64;
    std::vector<std::u16string> paths;
    for (int i = 0; i < rasters; ++i) {
        TestRaster raster = Counting(size, size, GDT_Int32, 16777216);
        // Raster i holds 16777217, which a float rounds, in its first i + 1 rows, and 0 below.
        for (std::size_t cell = 0; cell < raster.values[0].size(); ++cell) {
            raster.values[0][cell] = cell / size <= static_cast<std::size_t>(i) ? 16777217.0 : 0.0;
        }
        paths.push_back(Make("raster" + std::to_string(i) + ".tif", raster));
    }
    std::vector<std::thread> readers;
    for (const std::u16string& path : paths) {
        readers.emplace_back([this, &path] {
            const auto layer = Open(path);
            std::vector<float> row(size);
            for (std::uint32_t r = 0; r < size; ++r) {
                layer->getDataAPI()->getRasterMap(0)->LoadRect(0, r, r, 0, size - 1, row.data());
            }
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    for (int i = 0; i < rasters; ++i) {
        EXPECT_EQ(TakeReadObservations(Utf16ToUtf8(paths[static_cast<std::size_t>(i)])).changedCells,
                  std::uint64_t{size} * static_cast<std::uint64_t>(i + 1))
            << "raster " << i;
    }
}

}  // namespace
}  // namespace enginetest
