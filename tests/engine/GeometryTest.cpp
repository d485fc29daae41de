// SPDX-License-Identifier: MIT
// Extent, cell sizes, file length, tile height and free space.

#include "EngineFixture.h"
#include "TileHeight.h"

#include <sys/statvfs.h>

#include <filesystem>

namespace enginetest {
namespace {

using GeometryTest = EngineTest;

struct ExtentCase {
    const char* name;
    int width;
    int height;
    std::optional<std::array<double, 6>> geoTransform;
    double west;
    double east;
    double north;
    double south;
    double cellX;
    double cellY;
};

class ExtentTest : public EngineTest, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(ExtentTest, FollowsTheGeotransform) {
    const ExtentCase& c = GetParam();
    TestRaster raster;
    raster.width = c.width;
    raster.height = c.height;
    raster.geoTransform = c.geoTransform;
    const auto layer = Open(Make("grid.tif", raster));
    ASSERT_NE(layer, nullptr);

    GeoBox box;
    EXPECT_TRUE(layer->GetExtent(box));
    EXPECT_DOUBLE_EQ(box.xMin, c.west);
    EXPECT_DOUBLE_EQ(box.xMax, c.east);
    EXPECT_DOUBLE_EQ(box.yMax, c.north);
    EXPECT_DOUBLE_EQ(box.yMin, c.south);
    EXPECT_EQ(layer->GetWidth(0), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(layer->GetHeight(0), static_cast<std::uint32_t>(c.height));
    EXPECT_DOUBLE_EQ(layer->GetCellX(0), c.cellX);
    EXPECT_DOUBLE_EQ(layer->GetCellY(0), c.cellY);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, ExtentTest,
    ::testing::Values(ExtentCase{"SquareCells", 4, 3, std::array<double, 6>{500000, 10, 0, 4000000, 0, -10}, 500000,
                                 500040, 4000000, 3999970, 10, 10},
                      ExtentCase{"NonSquareCells", 5, 2, std::array<double, 6>{-180, 0.5, 0, 90, 0, -0.25}, -180,
                                 -177.5, 90, 89.5, 0.5, 0.25},
                      // Without a geotransform the grid lies on its cell indices, south-west corner at the origin.
                      ExtentCase{"NoGeotransform", 4, 3, std::nullopt, 0, 4, 3, 0, 1, 1}),
    [](const ::testing::TestParamInfo<ExtentCase>& info) { return std::string(info.param.name); });

TEST_F(GeometryTest, TheDataFileLengthIsTheMainFilesSize) {
    const std::u16string path = Make("grid.tif", Counting(40, 30, GDT_Float64));
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getDataAPI()->getFile()->GetLength(), std::filesystem::file_size(dir / "grid.tif"));
}

// A raster table of a GeoPackage is no file of its own: its length is its container's.
TEST_F(GeometryTest, TheDataFileOfATableIsItsContainer) {
    Make("grid.tif", Counting(40, 30, GDT_Byte));
    const std::string container = dir / "grid.gpkg";
    const GDALDatasetH source = GDALOpen((dir / "grid.tif").c_str(), GA_ReadOnly);
    ASSERT_NE(source, nullptr);
    char* options[] = {const_cast<char*>("RASTER_TABLE=elev"), nullptr};
    const GDALDatasetH copy =
        GDALCreateCopy(GDALGetDriverByName("GPKG"), container.c_str(), source, FALSE, options, nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    GDALClose(copy);
    GDALClose(source);
    const auto layer = Open(Utf8ToUtf16("GPKG:" + container + ":elev"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getDataAPI()->getFile()->GetLength(), std::filesystem::file_size(container));
}

struct TileCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t blockRows;
    int bytesPerCell;
    std::uint32_t expected;
    bool wholeBlocks = true;  // false where a row of blocks is too large for one band
};

class TileHeightRuleTest : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileHeightRuleTest, IsWholeBlocksWithinTheBudget) {
    const TileCase& c = GetParam();
    const std::uint32_t rows = kesto::engine::ChooseTileHeight({c.width, c.height, c.blockRows, c.bytesPerCell});
    EXPECT_EQ(rows, c.expected);
    if (c.wholeBlocks) {
        EXPECT_EQ(rows % std::max(c.blockRows, 1U), 0U);
    }
}

constexpr std::uint32_t mebi = 1U << 20;

INSTANTIATE_TEST_SUITE_P(
    Rules, TileHeightRuleTest,
    ::testing::Values(
        // 4 MiB / (1024 * 4 bytes) = 1024 rows of single-row blocks, within the 10000 rows.
        TileCase{"RowBlocksUpToTheBudget", 1024, 10000, 1, 4, 1024},
        // 1048 rows rounded down to whole 256-row blocks.
        TileCase{"RoundedDownToWholeBlocks", 1000, 100000, 256, 4, 1024},
        TileCase{"NotMoreBlocksThanTheHeightNeeds", 1000, 300, 256, 4, 512},
        TileCase{"SmallGridInOneBand", 10, 7, 1, 4, 7},
        // A block row beyond the budget still makes one band, up to 24 MiB.
        TileCase{"OneBlockAtLeast", 12288, 100000, 512, 4, 512},
        // Beyond 24 MiB a block row is read in the fewest equal parts that fit: 39 MiB in two, 59 MiB in three.
        TileCase{"WideBlockRowInHalves", 20000, 20000, 512, 4, 256, false},
        TileCase{"WiderBlockRowInThirds", 30000, 20000, 512, 4, 171, false},
        // 300 rows of those blocks take 23 MiB: one band.
        TileCase{"AWideGridLowerThanItsBlocksInOneBand", 20000, 300, 512, 4, 512},
        // A row of 32 MiB is the least a band holds.
        TileCase{"OneRowOfAWideBlockAtLeast", 8 * mebi, 1000, 8, 4, 1, false},
        TileCase{"OneRowAtLeast", 64 * mebi, 10, 1, 1, 1}, TileCase{"ByteCellsTakeMoreRows", 1024, 100000, 1, 1, 4096},
        TileCase{"NoRows", 100, 0, 1, 4, 1}, TileCase{"NoColumns", 0, 50, 1, 4, 50}),
    [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

TEST_F(GeometryTest, TileHeightUsesTheFilesBlocks) {
    TestRaster tiled = Counting(100, 100, GDT_Float32);
    tiled.creationOptions = {"TILED=YES", "BLOCKXSIZE=32", "BLOCKYSIZE=32"};
    TestRaster strips = Counting(100, 100, GDT_Float32);
    strips.creationOptions = {"BLOCKYSIZE=7"};
    const auto tiledLayer = Open(Make("tiled.tif", tiled));
    const auto stripLayer = Open(Make("strips.tif", strips));
    ASSERT_NE(tiledLayer, nullptr);
    ASSERT_NE(stripLayer, nullptr);
    EXPECT_EQ(tiledLayer->getDataAPI()->getRasterMap(0)->TileHeight(0), 128U);
    EXPECT_EQ(stripLayer->getDataAPI()->getRasterMap(0)->TileHeight(0), 105U);
}

TEST_F(GeometryTest, FreeSpaceIsThatOfThePathsVolume) {
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &volume), 0);
    const std::uint64_t expected = std::uint64_t{volume.f_bavail} * volume.f_frsize;

    std::uint64_t freeBytes = 0;
    ASSERT_TRUE(engine->GetFreeDiskSpace(dir.u16("out.asc"), freeBytes));
    // Other programs write meanwhile; the same volume answers within a few MiB.
    EXPECT_NEAR(static_cast<double>(freeBytes), static_cast<double>(expected), 64.0 * mebi);
    EXPECT_GT(freeBytes, 0U);
}

TEST_F(GeometryTest, FreeSpaceOfAMissingFolderIsUnknown) {
    std::uint64_t freeBytes = 17;
    EXPECT_FALSE(engine->GetFreeDiskSpace(dir.u16("missing/out.asc"), freeBytes));
    EXPECT_EQ(freeBytes, 17U);
}

}  // namespace
}  // namespace enginetest
