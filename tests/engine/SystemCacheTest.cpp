// SPDX-License-Identifier: MIT
// The engine's cache of coordinate systems: one description per version of a raster's files, whichever thread
// asks, and a new one as soon as the raster or a side file changes, comes or goes.

#include "EngineFixture.h"
#include "EsriSystems.h"
#include "GdalHandles.h"
#include "GdalRaster.h"
#include "SystemCache.h"

#include <cpl_vsi.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace enginetest {
namespace {

using kesto::engine::DatasetPtr;
using kesto::engine::DescribeSystems;
using kesto::engine::EsriSystems;
using kesto::engine::OpenRasterDataset;
using kesto::engine::SystemCache;
using kesto::engine::ToWkt;
using namespace std::chrono_literals;

constexpr const char* zone33 = "WGS_1984_UTM_Zone_33N";
constexpr const char* zone34 = "WGS_1984_UTM_Zone_34N";

// File times tick coarsely; a change within the tick of the last description is the case the cache trusts only
// briefly (RecentFilesServeOnlyBriefly), so the changes below are made in a later tick.
void WaitForTheNextFileTimeTick() { std::this_thread::sleep_for(50ms); }

std::chrono::system_clock::time_point NewestTimeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    const auto time = [](const timespec& t) {
        return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
    };
    return std::max(time(status.st_mtim), time(status.st_ctim));
}

std::string EsriTextOf(const std::string& definition) {
    OGRSpatialReference srs;
    EXPECT_EQ(srs.SetFromUserInput(definition.c_str()), OGRERR_NONE);
    return ToWkt(srs, "WKT1_ESRI");
}

// An ESRI ASCII grid, whose system comes from the .prj beside it.
void WriteAsciiGrid(const std::string& path) {
    fakes::WriteFile(path, "ncols 2\nnrows 2\nxllcorner 500000\nyllcorner 4000000\ncellsize 10\n1 2\n3 4\n");
}

class SystemCacheTest : public EngineTest {
protected:
    EsriSystems Lookup(const std::string& path) {
        const DatasetPtr dataset = OpenRasterDataset(path);
        EXPECT_TRUE(dataset) << path;
        return cache.Systems(dataset.get(), path);
    }

    // Far enough past the files' own times that their stamps alone decide.
    void LongAfter(const std::string& path) { now = NewestTimeOf(path) + 24h; }

    int descriptions = 0;
    std::chrono::system_clock::time_point now;
    SystemCache cache{[this](GDALDatasetH dataset) {
                          ++descriptions;
                          return DescribeSystems(OGRSpatialReference::FromHandle(GDALGetSpatialRef(dataset)));
                      },
                      [this] { return now; }};
};

TEST_F(SystemCacheTest, AnUnchangedFileIsDescribedOnceForEveryThread) {
    const std::string path = dir / "dem.tif";
    WriteRaster(path, TestRaster{});
    LongAfter(path);
    EXPECT_EQ(Lookup(path).projected.projectionName, zone33);
    EsriSystems fromWorker;
    std::thread worker([&] { fromWorker = Lookup(path); });
    worker.join();
    now += 24h;
    const EsriSystems later = Lookup(path);
    EXPECT_EQ(descriptions, 1);
    EXPECT_EQ(fromWorker.projected.projectionName, zone33);
    EXPECT_EQ(later.geographic.name, "GCS_WGS_1984");
    EXPECT_EQ(later.projected.parameters, fromWorker.projected.parameters);
}

// A change made in the same file time tick as the description would leave every stamp as it was.
TEST_F(SystemCacheTest, RecentFilesServeOnlyBriefly) {
    const std::string path = dir / "dem.tif";
    WriteRaster(path, TestRaster{});
    const std::chrono::system_clock::time_point written = NewestTimeOf(path);
    now = written + 500ms;
    Lookup(path);
    now = written + 1400ms;
    Lookup(path);
    EXPECT_EQ(descriptions, 1);
    now = written + 1600ms;
    Lookup(path);
    EXPECT_EQ(descriptions, 2);
}

struct ChangeCase {
    const char* name;
    // Writes the raster (returning its path) and its first version's side files.
    std::function<std::string(const fakes::TempDir&)> write;
    const char* before;  // the projected system's name, empty for none
    std::function<void(const fakes::TempDir&)> change;
    const char* after = zone34;
};

class ChangedFileTest : public SystemCacheTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedFileTest, IsDescribedAnew) {
    const std::string path = GetParam().write(dir);
    LongAfter(path);
    EXPECT_EQ(Lookup(path).projected.projectionName, GetParam().before);
    WaitForTheNextFileTimeTick();
    GetParam().change(dir);
    LongAfter(path);
    EXPECT_EQ(Lookup(path).projected.projectionName, GetParam().after);
    EXPECT_EQ(descriptions, 2);
}

TestRaster InZone34() {
    TestRaster raster;
    raster.srs = "EPSG:32634";
    return raster;
}

std::string WriteTiff(const fakes::TempDir& dir) {
    WriteRaster(dir / "dem.tif", TestRaster{});
    return dir / "dem.tif";
}

std::string WriteAsciiGridAlone(const fakes::TempDir& dir) {
    WriteAsciiGrid(dir / "dem.asc");
    return dir / "dem.asc";
}

std::string WriteAsciiGridInZone33(const fakes::TempDir& dir) {
    fakes::WriteFile(dir / "dem.prj", EsriTextOf("EPSG:32633"));
    return WriteAsciiGridAlone(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedFileTest,
    ::testing::Values(
        ChangeCase{"RewrittenInAnotherSystem", WriteTiff, zone33,
                   [](const fakes::TempDir& dir) { WriteRaster(dir / "dem.tif", InZone34()); }},
        ChangeCase{"ReplacedByAnotherFile", WriteTiff, zone33,
                   [](const fakes::TempDir& dir) {
                       WriteRaster(dir / "other.tif", InZone34());
                       std::filesystem::rename(dir / "other.tif", dir / "dem.tif");
                   }},
        ChangeCase{"GivenASystemByANewSideFile", WriteAsciiGridAlone, "",
                   [](const fakes::TempDir& dir) { fakes::WriteFile(dir / "dem.prj", EsriTextOf("EPSG:32634")); }},
        ChangeCase{"WithItsSideFileRewritten", WriteAsciiGridInZone33, zone33,
                   [](const fakes::TempDir& dir) { fakes::WriteFile(dir / "dem.prj", EsriTextOf("EPSG:32634")); }},
        ChangeCase{"LosingItsSideFile", WriteAsciiGridInZone33, zone33,
                   [](const fakes::TempDir& dir) { std::filesystem::remove(dir / "dem.prj"); }, ""}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// A layer describes its systems only when they are asked for: they are still those of the file as it was opened,
// and kept under the stamps the files had then, so that the file as it is now is described anew.
TEST_F(SystemCacheTest, SystemsAskedForLaterAreThoseOfTheOpening) {
    const std::string path = WriteAsciiGridInZone33(dir);
    LongAfter(path);
    const DatasetPtr opened = OpenRasterDataset(path);
    ASSERT_TRUE(opened);
    const SystemCache::Opening opening = cache.Opened(opened.get(), path);
    EXPECT_EQ(descriptions, 0);
    WaitForTheNextFileTimeTick();
    fakes::WriteFile(dir / "dem.prj", EsriTextOf("EPSG:32634"));
    EXPECT_EQ(cache.Systems(opened.get(), opening).projected.projectionName, zone33);
    LongAfter(path);
    EXPECT_EQ(Lookup(path).projected.projectionName, zone34);
    EXPECT_EQ(descriptions, 2);
}

// Files without a stat of their own (inside an archive, in memory) cannot show a change, so nothing is kept.
TEST_F(SystemCacheTest, AFileOffTheLocalDiskIsDescribedEachTime) {
    const std::string path = "/vsimem/system-cache-test.tif";
    WriteRaster(path, TestRaster{});
    Lookup(path);
    Lookup(path);
    VSIUnlink(path.c_str());
    EXPECT_EQ(descriptions, 2);
}

// Through the engine with its own cache and clock: a file rewritten between two exports in one process.
TEST_F(EngineTest, ARewrittenFileShowsItsNewSystemAtOnce) {
    const std::u16string path = Make("dem.tif", TestRaster{});
    GeoCoorSys geo;
    PrjCoorSys prj;
    ASSERT_TRUE(engine->GetProjection(path, &geo, &prj));
    EXPECT_EQ(prj.getProjectionName(), zone33);
    WaitForTheNextFileTimeTick();
    Make("dem.tif", InZone34());
    ASSERT_TRUE(engine->GetProjection(path, &geo, &prj));
    EXPECT_EQ(prj.getProjectionName(), zone34);
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getDataAPI()->getProjection()->getProjectionName(), zone34);
}

}  // namespace
}  // namespace enginetest
