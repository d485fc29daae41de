// SPDX-License-Identifier: MIT
// The cancellation of one export's warps: a token that the export's thread holds stops the warps made on that
// thread, and only those, and only for that export.

#include "EngineFixture.h"
#include "HookedRaster.h"

#include <gmock/gmock.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {
namespace {

// A one-way signal between threads.
class Event {
public:
    void Signal() {
        const std::scoped_lock lock(m_mutex);
        m_signalled = true;
        m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_signalled; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled = false;
};

class WarpCancelTest : public EngineTest {
protected:
    // A UTM zone 33 grid of 20 x 10 cells of 100 m.
    std::string MakeGrid(const std::string& name) {
        TestRaster raster = Counting(20, 10, GDT_Float32);
        raster.geoTransform = std::array<double, 6>{500000, 100, 0, 5000000, 0, -100};
        WriteRaster(dir / name, raster);
        return dir / name;
    }

    std::string MakeHookedGrid(const std::string& name) {
        WriteHookedRaster(dir / name, 20, 10, 10);
        return dir / name;
    }
};

// The two warps of the engine, each run on the calling thread; true when it made a copy.
struct WarpKind {
    const char* name;
    std::function<bool(HostEngine& engine, const std::string& source, const std::string& folder)> warp;
};

void PrintTo(const WarpKind& kind, std::ostream* out) { *out << kind.name; }

bool Reprojects(HostEngine& engine, const std::string& source, const std::string& folder) {
    const std::u16string path = Utf8ToUtf16(source);
    const std::unique_ptr<VLLayer> layer(engine.NewLayer(engine.DataType(path)));
    EXPECT_TRUE(layer && layer->Open(path, -1, false)) << source;
    const TargetSystem target = ParseTargetSystem("EPSG:4326");
    std::intptr_t cancelCell = 0;
    const std::intptr_t copy =
        engine.NewBridge()->Reproject(reinterpret_cast<std::intptr_t>(layer.get()), Utf8ToUtf16(folder),
                                      target.coorSys.get(), target.projection.get(), 1, cancelCell);
    if (copy == 0) {
        return false;
    }
    auto* copyLayer = reinterpret_cast<VLLayer*>(copy);  // NOLINT(performance-no-int-to-ptr)
    const std::u16string copyName = copyLayer->getFileName();
    engine.ReleaseLayer(copyLayer);
    engine.DeleteLayerFiles(copyName);
    return true;
}

class WarpCancelKindTest : public WarpCancelTest, public ::testing::WithParamInterface<WarpKind> {
protected:
    bool Warp(const std::string& source) { return GetParam().warp(*engine, source, dir.path().string()); }
};

TEST_P(WarpCancelKindTest, ATokenCancelledBeforeTheWarpMakesNoCopy) {
    const std::string source = MakeGrid("utm.tif");
    WarpCancel cancel;
    cancel.Cancel();
    const WarpCancelScope scope(cancel);
    EXPECT_FALSE(Warp(source));
    EXPECT_THAT(HiddenFiles(), ::testing::IsEmpty());
}

// The token is cancelled in the middle of the warp's reading of the source: the warp stops at its next progress
// report and its copy goes.
TEST_P(WarpCancelKindTest, ATokenCancelledDuringTheWarpStopsItAndLeavesNoCopy) {
    const std::string source = MakeHookedGrid("hooked.vrt");
    WarpCancel cancel;
    const HookedReads reads([&cancel] { cancel.Cancel(); });
    const WarpCancelScope scope(cancel);
    EXPECT_FALSE(Warp(source));
    EXPECT_TRUE(cancel.Requested());
    EXPECT_THAT(HiddenFiles(), ::testing::IsEmpty());
}

// A long-lived host cancels one export and goes on exporting: the next export's token is a fresh one, and a warp
// outside any scope knows of no cancellation.
TEST_P(WarpCancelKindTest, AFreshTokenAfterACancelledOneWarps) {
    const std::string source = MakeGrid("utm.tif");
    {
        WarpCancel cancelled;
        cancelled.Cancel();
        const WarpCancelScope scope(cancelled);
        ASSERT_FALSE(Warp(source));
    }
    {
        const WarpCancel fresh;
        const WarpCancelScope scope(fresh);
        EXPECT_TRUE(Warp(source));
    }
    EXPECT_TRUE(Warp(source));
    EXPECT_THAT(HiddenFiles(), ::testing::IsEmpty());
}

// Two exports at once: the one whose token is cancelled while the other one's warp is reading its source makes
// no copy; the other finishes its copy.
TEST_P(WarpCancelKindTest, ATokenCancelledOnOneThreadLeavesAnotherThreadsWarpAlone) {
    const std::string running = MakeHookedGrid("running.vrt");
    const std::string stopped = MakeGrid("stopped.tif");
    Event reading;
    Event otherCancelled;
    std::thread::id runningThread;
    std::mutex threadMutex;
    const HookedReads reads([&] {
        {
            const std::scoped_lock lock(threadMutex);
            if (std::this_thread::get_id() != runningThread) {
                return;
            }
        }
        reading.Signal();
        otherCancelled.Wait();
    });

    bool runningMadeCopy = false;
    std::thread runner([&] {
        {
            const std::scoped_lock lock(threadMutex);
            runningThread = std::this_thread::get_id();
        }
        const WarpCancel own;
        const WarpCancelScope scope(own);
        runningMadeCopy = Warp(running);
    });
    bool stoppedMadeCopy = true;
    std::thread canceller([&] {
        WarpCancel own;
        const WarpCancelScope scope(own);
        reading.Wait();
        own.Cancel();
        stoppedMadeCopy = Warp(stopped);
        otherCancelled.Signal();
    });
    canceller.join();
    runner.join();
    EXPECT_FALSE(stoppedMadeCopy);
    EXPECT_TRUE(runningMadeCopy);
    EXPECT_THAT(HiddenFiles(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Warps, WarpCancelKindTest, ::testing::Values(WarpKind{"Reprojection", &Reprojects}),
                         [](const ::testing::TestParamInfo<WarpKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enginetest
