// SPDX-License-Identifier: MIT
// The cells of a source that hold its view's no-data value as data: counted once per block of the file, however
// many datasets read it and however their windows overlap; not those of the file's own no-data value.
#include "EngineFixture.h"
#include "GdalEngine.h"
#include "GdalHandles.h"
#include "SourceViews.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enginetest {
namespace {

constexpr int side = 64;
constexpr double given = 7.0;

// Blocks of 16 x 16; every fifth cell holds 7, every seventh of the others the file's own no-data value, -1.
TestRaster Tiled(int& sevens) {
    TestRaster raster;
    raster.width = side;
    raster.height = side;
    raster.type = GDT_Int16;
    raster.noData = -1.0;
    raster.creationOptions = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"};
    std::vector<double> cells;
    sevens = 0;
    for (int i = 0; i < side * side; ++i) {
        const bool seven = i % 5 == 0;
        sevens += seven ? 1 : 0;
        cells.push_back(seven ? given : i % 7 == 0 ? -1.0 : 1.0);
    }
    raster.values.push_back(cells);
    return raster;
}

// The settings of a source read with `noData` as its no-data value.
SourceSettings WithNoData(const std::string& path, double noData) {
    SourceSettings settings;
    settings.path = path;
    settings.noData = noData;
    return settings;
}

void Read(GDALDatasetH dataset, int x, int y, int width, int height) {
    std::vector<float> cells(static_cast<std::size_t>(width) * height);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, x, y, width, height, cells.data(), width, height,
                           GDT_Float32, 0, 0),
              CE_None);
}

using NoDataTallyTest = EngineTest;

TEST_F(NoDataTallyTest, CountsEachBlockOnceForEveryReaderOfTheView) {
    int sevens = 0;
    const std::string path = dir / "classes.tif";
    WriteRaster(path, Tiled(sevens));
    const SourceView view(WithNoData(path, given));
    {
        const kesto::engine::DatasetPtr first = kesto::engine::OpenSourceDataset(path);
        const kesto::engine::DatasetPtr second = kesto::engine::OpenSourceDataset(path);
        ASSERT_TRUE(first && second);
        Read(first.get(), 0, 0, side, side);
        Read(second.get(), 5, 9, 40, 30);
        Read(first.get(), 0, 0, side, side);
        Read(second.get(), 0, 0, side, side);
    }

    const ReadObservations observations = TakeReadObservations(path);

    EXPECT_EQ(observations.dataAsNoData, static_cast<std::uint64_t>(sevens));
    EXPECT_EQ(observations.givenNoData, given);
}

TEST_F(NoDataTallyTest, AWindowCountsOnlyTheBlocksItTouches) {
    int sevens = 0;
    const std::string path = dir / "classes.tif";
    WriteRaster(path, Tiled(sevens));
    const SourceView view(WithNoData(path, given));
    {
        const kesto::engine::DatasetPtr dataset = kesto::engine::OpenSourceDataset(path);
        ASSERT_TRUE(dataset);
        // The first block alone: rows 0 to 15 of columns 0 to 15.
        Read(dataset.get(), 2, 3, 10, 10);
    }
    int inFirstBlock = 0;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            inFirstBlock += (row * side + column) % 5 == 0 ? 1 : 0;
        }
    }

    EXPECT_EQ(TakeReadObservations(path).dataAsNoData, static_cast<std::uint64_t>(inFirstBlock));
}

TEST_F(NoDataTallyTest, TheFilesOwnNoDataValueIsNotCounted) {
    int sevens = 0;
    const std::string path = dir / "classes.tif";
    WriteRaster(path, Tiled(sevens));
    const SourceView view(WithNoData(path, -1.0));
    {
        const kesto::engine::DatasetPtr dataset = kesto::engine::OpenSourceDataset(path);
        ASSERT_TRUE(dataset);
        Read(dataset.get(), 0, 0, side, side);
    }

    EXPECT_EQ(TakeReadObservations(path).dataAsNoData, 0U);
}

}  // namespace
}  // namespace enginetest
