// SPDX-License-Identifier: MIT
// The next band read on a thread of the raster map's while the caller writes the current one: the cells it
// delivers, and where its failures and the end of an export meet the thread.

#include "BandReadAhead.h"
#include "EngineFixture.h"
#include "GdalHandles.h"
#include "HookedRaster.h"
#include "ReadingDataset.h"

#include <cpl_conv.h>
#include <gmock/gmock.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {
namespace {

using kesto::engine::BandReadAhead;
using kesto::engine::CellWindow;
using kesto::engine::DatasetPtr;
using ::testing::HasSubstr;

// Windows of a grid 10 columns wide, in bands of 4 rows.
CellWindow Band(int index) { return {0, index * 4, 10, 4}; }

// A read function that fills every cell with its window's first row and notes on which thread it ran; reads
// of the window `blocked` wait until Release().
class RecordingReads {
public:
    BandReadAhead::ReadFunction Function() {
        return [this](const CellWindow& window, void* buffer) {
            std::unique_lock lock(m_mutex);
            m_reads.push_back({window.y, std::this_thread::get_id()});
            if (window == failing) {
                throw std::runtime_error("band at row " + std::to_string(window.y) + " is damaged");
            }
            if (blocked && window == *blocked) {
                m_started = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_released; });
                m_finished = true;
            }
            auto* cells = static_cast<std::int32_t*>(buffer);
            std::fill(cells, cells + window.Cells(), window.y);
        };
    }

    struct Read {
        int row;
        std::thread::id thread;
    };
    std::vector<Read> Reads() {
        const std::scoped_lock lock(m_mutex);
        return m_reads;
    }
    void WaitUntilStarted() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_started; });
    }
    void Release() {
        const std::scoped_lock lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool Finished() {
        const std::scoped_lock lock(m_mutex);
        return m_finished;
    }

    std::optional<CellWindow> failing;
    std::optional<CellWindow> blocked;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Read> m_reads;
    bool m_started = false;
    bool m_released = false;
    bool m_finished = false;
};

std::vector<std::int32_t> Deliver(BandReadAhead& reader, const CellWindow& window,
                                  const std::optional<CellWindow>& next) {
    std::vector<std::int32_t> cells(window.Cells(), -1);
    reader.Deliver(window, cells.data(), next);
    return cells;
}

TEST(BandReadAheadThreadTest, TheNextBandIsReadOnTheThreadAndDeliveredFromIt) {
    RecordingReads reads;
    BandReadAhead reader(reads.Function(), sizeof(std::int32_t));
    EXPECT_EQ(Deliver(reader, Band(0), Band(1)), std::vector<std::int32_t>(40, 0));
    EXPECT_EQ(Deliver(reader, Band(1), Band(2)), std::vector<std::int32_t>(40, 4));
    EXPECT_EQ(Deliver(reader, Band(2), std::nullopt), std::vector<std::int32_t>(40, 8));

    const std::vector<RecordingReads::Read> done = reads.Reads();
    ASSERT_EQ(done.size(), 3U);
    EXPECT_EQ(done[0].thread, std::this_thread::get_id());
    EXPECT_NE(done[1].thread, std::this_thread::get_id());
    EXPECT_EQ(done[2].thread, done[1].thread);
}

TEST(BandReadAheadThreadTest, AWindowOtherThanTheOneReadAheadIsReadOnTheCallersThread) {
    RecordingReads reads;
    BandReadAhead reader(reads.Function(), sizeof(std::int32_t));
    Deliver(reader, Band(0), Band(1));
    const CellWindow narrower{2, 4, 3, 4};
    EXPECT_EQ(Deliver(reader, narrower, std::nullopt), std::vector<std::int32_t>(12, 4));
    EXPECT_EQ(Deliver(reader, Band(3), std::nullopt), std::vector<std::int32_t>(40, 12));

    const std::vector<RecordingReads::Read> done = reads.Reads();
    ASSERT_EQ(done.size(), 4U);
    EXPECT_EQ(done[2].thread, std::this_thread::get_id());
    EXPECT_EQ(done[3].thread, std::this_thread::get_id());
}

TEST(BandReadAheadThreadTest, AFailureAheadRaisesAtTheDeliverOfItsBandOnly) {
    RecordingReads reads;
    reads.failing = Band(1);
    BandReadAhead reader(reads.Function(), sizeof(std::int32_t));
    EXPECT_NO_THROW(Deliver(reader, Band(0), Band(1)));
    try {
        Deliver(reader, Band(1), Band(2));
        ADD_FAILURE() << "the failed band was delivered";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "band at row 4 is damaged");
    }
    // Band 2 was not started for the failed call; asked for, it is read here.
    EXPECT_EQ(Deliver(reader, Band(2), std::nullopt), std::vector<std::int32_t>(40, 8));
    EXPECT_EQ(reads.Reads().back().thread, std::this_thread::get_id());
}

TEST(BandReadAheadThreadTest, AFailureAheadOfABandNotAskedForIsDropped) {
    RecordingReads reads;
    reads.failing = Band(1);
    BandReadAhead reader(reads.Function(), sizeof(std::int32_t));
    Deliver(reader, Band(0), Band(1));
    EXPECT_EQ(Deliver(reader, Band(2), std::nullopt), std::vector<std::int32_t>(40, 8));
}

TEST(BandReadAheadCancelTest, DestructionDuringAReadAheadWaitsForItAndJoinsTheThread) {
    RecordingReads reads;
    reads.blocked = Band(1);
    auto reader = std::make_unique<BandReadAhead>(reads.Function(), sizeof(std::int32_t));
    Deliver(*reader, Band(0), Band(1));
    reads.WaitUntilStarted();
    // The export ends here, as a cancelled one does; the read is let go whether or not the destructor waits yet.
    std::thread release([&reads] { reads.Release(); });
    reader.reset();
    EXPECT_TRUE(reads.Finished());
    release.join();
}

TEST(BandReadAheadCancelTest, DestructionAfterAFailureAheadJoinsTheThread) {
    RecordingReads reads;
    reads.failing = Band(1);
    auto reader = std::make_unique<BandReadAhead>(reads.Function(), sizeof(std::int32_t));
    Deliver(*reader, Band(0), Band(1));
    EXPECT_THROW(Deliver(*reader, Band(1), Band(2)), std::runtime_error);
    reader.reset();
    EXPECT_EQ(reads.Reads().size(), 2U);
}

// GDAL_NUM_THREADS for one test.
class ScopedDecodingThreads {
public:
    explicit ScopedDecodingThreads(const char* threads) { CPLSetConfigOption("GDAL_NUM_THREADS", threads); }
    ScopedDecodingThreads(const ScopedDecodingThreads&) = delete;
    ScopedDecodingThreads& operator=(const ScopedDecodingThreads&) = delete;
    ~ScopedDecodingThreads() { CPLSetConfigOption("GDAL_NUM_THREADS", nullptr); }
};

int UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    return sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

// Decoding and warping take the usable cores (decoding at most eight), whatever else runs in the process, since GDAL
// runs them all in one pool; GDAL_NUM_THREADS, when set, holds for both.
TEST(DecodingThreadsTest, DecodingAndWarpingTakeTheCoresUnlessConfigured) {
    const int cores = UsableCores();
    struct Case {
        const char* configured;
        int decoding;
        int warping;
    };
    for (const Case& c :
         {Case{nullptr, std::min(cores, 8), cores}, Case{"3", 3, 3}, Case{"1", 1, 1}, Case{"ALL_CPUS", cores, cores}}) {
        SCOPED_TRACE(c.configured != nullptr ? c.configured : "unset");
        const ScopedDecodingThreads threads(c.configured);
        EXPECT_EQ(kesto::engine::DecodingThreads(), c.decoding);
        EXPECT_EQ(kesto::engine::WarpingThreads(), c.warping);
    }
}

constexpr std::uint32_t gridWidth = 70;
constexpr std::uint32_t gridHeight = 100;

// A compressed, tiled grid of 16-row tiles: terrain-like floats with NaN and no-data cells in each of its bands.
TestRaster TiledTerrain(int bands) {
    TestRaster raster;
    raster.width = static_cast<int>(gridWidth);
    raster.height = static_cast<int>(gridHeight);
    raster.bands = bands;
    raster.noData = -9999.0;
    raster.creationOptions = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "COMPRESS=DEFLATE", "PREDICTOR=3"};
    raster.values.resize(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b) {
        for (int i = 0; i < raster.width * raster.height; ++i) {
            const double value = 100.0 * b + std::sin(i * 0.37) * 1000.0 + i * 0.01;
            raster.values[static_cast<std::size_t>(b)].push_back(i % 53 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                                                             : (i % 31 == 0 ? -9999.0 : value));
        }
    }
    return raster;
}

// Rows of one tile: the grid is too small for the map's own choice of band rows to make more than one band.
constexpr std::uint32_t bandRows = 16;

// Every band of the map's rows, asked for top to bottom (read ahead) or bottom to top (each read when asked).
std::vector<std::uint8_t> ReadAllBands(RasterMap& map, bool downwards) {
    const std::uint32_t width = gridWidth;
    const std::uint32_t height = gridHeight;
    const std::uint32_t tile = bandRows;
    const std::size_t rowBytes = std::size_t{width} * static_cast<std::size_t>(map.getBytePerAttribute());
    std::vector<std::uint8_t> cells(rowBytes * height);
    std::vector<std::uint32_t> firstRows;
    for (std::uint32_t row = 0; row < height; row += tile) {
        firstRows.push_back(row);
    }
    if (!downwards) {
        std::reverse(firstRows.begin(), firstRows.end());
    }
    for (const std::uint32_t row : firstRows) {
        const std::uint32_t last = std::min(height, row + tile) - 1;
        map.LoadRect(0, row, last, 0, width - 1, cells.data() + rowBytes * row);
    }
    return cells;
}

struct SameCellsCase {
    const char* name;
    int bands;  // 1: a float grid; 3: a colour one
    const char* threads;
    bool downwards;
};

class ReadAheadThreadCellsTest : public EngineTest, public ::testing::WithParamInterface<SameCellsCase> {};

// One band of rows at a time, the cells match the whole grid read in one piece on one thread.
TEST_P(ReadAheadThreadCellsTest, MatchAReadOfTheWholeGridOnOneThread) {
    const SameCellsCase& c = GetParam();
    TestRaster raster = TiledTerrain(c.bands);
    if (c.bands == 3) {
        raster.type = GDT_Byte;
        raster.noData.reset();
        raster.creationOptions.back() = "PREDICTOR=2";
        for (auto& band : raster.values) {
            for (double& value : band) {
                value = std::isnan(value) ? 7.0 : std::fmod(std::fabs(value), 256.0);
            }
        }
    }
    const std::u16string path = Make("tiled.tif", raster);
    std::vector<std::uint8_t> expected;
    {
        const ScopedDecodingThreads single("1");
        const auto layer = Open(path);
        ASSERT_NE(layer, nullptr);
        RasterMap& map = *layer->getDataAPI()->getRasterMap(0);
        expected.resize(std::size_t{gridWidth} * gridHeight * static_cast<std::size_t>(map.getBytePerAttribute()));
        map.LoadRect(0, 0, gridHeight - 1, 0, gridWidth - 1, expected.data());
    }
    const ScopedDecodingThreads threads(c.threads);
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(ReadAllBands(*layer->getDataAPI()->getRasterMap(0), c.downwards), expected);
}

INSTANTIATE_TEST_SUITE_P(Bands, ReadAheadThreadCellsTest,
                         ::testing::Values(SameCellsCase{"FloatsAheadOnFourThreads", 1, "4", true},
                                           SameCellsCase{"FloatsAheadOnOneThread", 1, "1", true},
                                           SameCellsCase{"FloatsWhenAskedOnFourThreads", 1, "4", false},
                                           SameCellsCase{"ColourAheadOnFourThreads", 3, "4", true},
                                           SameCellsCase{"ColourWhenAskedOnOneThread", 3, "1", false}),
                         [](const ::testing::TestParamInfo<SameCellsCase>& info) { return info.param.name; });

// Overwrites the compressed bytes of the tile at block (0, blockRow) with garbage.
void DamageTile(const std::filesystem::path& file, int blockRow) {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    {
        const DatasetPtr dataset(GDALOpen(file.c_str(), GA_ReadOnly));
        ASSERT_NE(dataset, nullptr);
        GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);
        const std::string item = "_0_" + std::to_string(blockRow);
        offset = std::stoull(GDALGetMetadataItem(band, ("BLOCK_OFFSET" + item).c_str(), "TIFF"));
        size = std::stoull(GDALGetMetadataItem(band, ("BLOCK_SIZE" + item).c_str(), "TIFF"));
    }
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(static_cast<std::streamoff>(offset));
    const std::vector<char> garbage(size, '\x5a');
    stream.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    ASSERT_TRUE(stream.good());
}

class ReadAheadThreadFailureTest : public EngineTest, public ::testing::WithParamInterface<const char*> {};

// The damaged tile lies in the third band, which is read ahead while the second is delivered; the export learns
// of it when it asks for that band, with the file and GDAL's reason, and the bands before it are whole.
TEST_P(ReadAheadThreadFailureTest, ADamagedTileRaisesAtItsBandNamingTheFile) {
    const ScopedDecodingThreads threads(GetParam());
    const std::u16string path = Make("damaged.tif", TiledTerrain(1));
    DamageTile(dir / "damaged.tif", 2);
    const auto layer = Open(path);
    ASSERT_NE(layer, nullptr);
    RasterMap& map = *layer->getDataAPI()->getRasterMap(0);

    std::vector<float> band(std::size_t{gridWidth} * bandRows);
    EXPECT_NO_THROW(map.LoadRect(0, 0, 15, 0, gridWidth - 1, band.data()));
    EXPECT_NO_THROW(map.LoadRect(0, 16, 31, 0, gridWidth - 1, band.data()));
    const std::string text = FailureText([&] { map.LoadRect(0, 32, 47, 0, gridWidth - 1, band.data()); });
    EXPECT_THAT(text, HasSubstr("Reading rows 32 to 47 of"));
    EXPECT_THAT(text, HasSubstr(dir / "damaged.tif"));
    EXPECT_THAT(text, HasSubstr("failed: "));
    // The export ends at the failure: the layer goes with its thread.
}

INSTANTIATE_TEST_SUITE_P(Decoding, ReadAheadThreadFailureTest, ::testing::Values("1", "4"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("On") + info.param + "Threads";
                         });

using ReadAheadCancelTest = EngineTest;

int OpenDatasets() {
    GDALDatasetH* datasets = nullptr;
    int count = 0;
    GDALGetOpenDatasets(&datasets, &count);
    return count;
}

// A cancelled export stops asking for bands while the next one is being read, and releases the layer: the
// layer waits for that read, then its thread ends and every handle it read through closes.
TEST_F(ReadAheadCancelTest, ReleasingTheLayerDuringAReadAheadWaitsForTheReadAndClosesEverything) {
    WriteHookedRaster(dir / "hooked.vrt", 20, 64, 16);
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
    bool finished = false;
    const HookedReads reads([&] {
        if (std::this_thread::get_id() == caller) {
            return;
        }
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        finished = true;
    });
    const int openBefore = OpenDatasets();
    const std::uint64_t endedBefore = BandReadAhead::EndedDuringARead();

    auto layer = Open(dir.u16("hooked.vrt"));
    ASSERT_NE(layer, nullptr);
    std::vector<float> band(std::size_t{20} * 16);
    layer->getDataAPI()->getRasterMap(0)->LoadRect(0, 0, 15, 0, 19, band.data());
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    std::thread release([&] { layer.reset(); });
    // The layer is going while the read ahead is still held in the hook; it is let go only then.
    while (BandReadAhead::EndedDuringARead() == endedBefore) {
        std::this_thread::yield();
    }
    {
        const std::scoped_lock lock(mutex);
        EXPECT_FALSE(finished);
        released = true;
        changed.notify_all();
    }
    release.join();
    EXPECT_EQ(BandReadAhead::EndedDuringARead(), endedBefore + 1);
    EXPECT_TRUE(finished);
    EXPECT_EQ(OpenDatasets(), openBefore);
}

// On a real compressed file, at whichever point of the read ahead (and of its decoding threads) the layer goes.
TEST_F(ReadAheadCancelTest, ReleasingTheLayerAtAnyPointOfAReadAheadClosesEverything) {
    const std::u16string path = Make("tiled.tif", TiledTerrain(1));
    const int openBefore = OpenDatasets();
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto layer = Open(path);
        ASSERT_NE(layer, nullptr);
        std::vector<float> band(std::size_t{gridWidth} * bandRows);
        layer->getDataAPI()->getRasterMap(0)->LoadRect(0, 0, bandRows - 1, 0, gridWidth - 1, band.data());
        layer.reset();
        EXPECT_EQ(OpenDatasets(), openBefore);
    }
}

}  // namespace
}  // namespace enginetest
