// SPDX-License-Identifier: MIT
// The host contract under load: a thousand exports on one exporter object while a poller thread calls
// GetProgress, GetTaskDescription, GetTerminate and, at random moments, TerminateCalculation. Every export ends
// either cancelled, with no output left, or complete, with the same files as an undisturbed export; never in
// between. Run under ThreadSanitizer by the sanitizer script.
#include "FakeEngine.h"
#include "HostExceptions.h"
#include "TempDir.h"
#include "exporter/LayerList.h"
#include "exporter/VLExportESRIAsciiArcGIS.h"
#include "exporter/VLExportESRIAsciiArcView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using KESTO::Solvers::LayerList;
using KESTO::Solvers::LayerListHandle;
using KESTO::Solvers::VLExportESRIAsciiArcGIS;
using KESTO::Solvers::VLExportESRIAsciiArcView;

constexpr int exportCount = 1000;
constexpr std::uint32_t columns = 7;
constexpr std::uint32_t rows = 24;
constexpr std::uint32_t bandRows = 3;
constexpr std::uint32_t bands = rows / bandRows;
// Not a whole percent, so that a progress read shows where it came from.
constexpr double bridgeProgress = 42.5;

// What the export thread and the poller agree on for one export.
struct Control {
    std::atomic<bool> stop{false};
    // Polls left before the poller cancels; 0 when it is not to cancel. Counted down and taken back under
    // `fireLock`, so that a request is never made after the export thread has taken the arming back.
    std::mutex fireLock;
    std::atomic<int> pollsBeforeCancel{0};
    // Set by the export thread at a read, which then waits until the poller has cancelled and cleared it.
    std::atomic<bool> cancelAtRead{false};
    std::atomic<int> badReads{0};
};

// What a poller may see: as texts the destination's name, a stage text or no text at all; as progress a whole
// percent, or the bridge's value where a bridge is published.
struct Allowed {
    std::set<std::u16string> texts;
    bool bridgeProgress = false;
};

// Calls the status operations at random until stopped; cancels when armed.
template <class Exporter>
class Poller {
public:
    Poller(Exporter& exporter, Control& control, const Allowed& allowed, std::uint64_t seed)
        : m_thread([&exporter, &control, &allowed, seed] { Poll(exporter, control, allowed, seed); }) {}
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;
    ~Poller() { m_thread.join(); }

private:
    static void Poll(Exporter& exporter, Control& control, const Allowed& allowed, std::uint64_t seed) {
        std::mt19937_64 random(seed);
        exporter.GetTaskDescription();  // the first call ever names the destination; later ones give stages
        while (!control.stop.load()) {
            switch (random() % 3) {
                case 0: {
                    const double progress = exporter.GetProgress();
                    const bool percent = progress >= 0.0 && progress <= 100.0 && progress == std::floor(progress);
                    if (!percent && !(allowed.bridgeProgress && progress == bridgeProgress)) {
                        ++control.badReads;
                    }
                    break;
                }
                case 1: {
                    const SystemString text = exporter.GetTaskDescription();
                    if (!text.IsNull() && allowed.texts.count(text.Str()) == 0) {
                        ++control.badReads;
                    }
                    break;
                }
                default:
                    exporter.GetTerminate();
                    break;
            }
            if (control.cancelAtRead.load()) {
                exporter.TerminateCalculation();
                control.cancelAtRead.store(false);
                control.cancelAtRead.notify_one();
            }
            if (control.pollsBeforeCancel.load() > 0) {
                const std::lock_guard guard(control.fireLock);
                if (control.pollsBeforeCancel > 0 && --control.pollsBeforeCancel == 0) {
                    exporter.TerminateCalculation();
                }
            }
            if (random() % 8 == 0) {
                std::this_thread::yield();
            }
        }
    }

    std::thread m_thread;
};

// How the poller is asked to take part in one export.
enum class Plan {
    none,        // it never cancels: the export completes
    randomPoll,  // it cancels after a random number of polls: cancelled or complete
    atRead,      // it cancels while the export waits at the read of a chosen band
};

struct Planned {
    Plan plan = Plan::none;
    int polls = 0;
    std::uint32_t band = 0;
};

Planned NextPlan(std::mt19937_64& random) {
    switch (random() % 3) {
        case 0:
            return {};
        case 1:
            return {Plan::randomPoll, static_cast<int>(1 + random() % 400), 0};
        default:
            return {Plan::atRead, 0, static_cast<std::uint32_t>(random() % bands)};
    }
}

// A 7 x 24 float grid read in bands of three rows, with WGS 84 / UTM 33N. Its reads run `beforeRead`.
void FillLayer(fakes::FakeGridLayer& layer, const std::function<void(std::uint32_t)>& beforeRead) {
    std::vector<float> values;
    for (std::uint32_t i = 0; i < columns * rows; ++i) {
        values.push_back(static_cast<float>(i) * 0.25F - 10.0F);
    }
    layer.api.raster.SetFloats(columns, rows, values);
    layer.api.raster.tileHeight = bandRows;
    layer.SetGeometry(columns, rows, 500000.0, 6000000.0);
    layer.api.geo->Define(fakes::Wgs84());
    layer.api.prj->Define(fakes::Utm33());
    layer.api.raster.beforeLoad = beforeRead;
}

std::string EndOf(const std::function<bool()>& operation) {
    try {
        return operation() ? "true" : "false";
    } catch (const BaseException& failure) {
        return failure.TypeName();
    } catch (const std::exception& failure) {
        return std::string("not a host exception: ") + failure.what();
    }
}

class HostContractStress : public ::testing::Test {
protected:
    HostContractStress() {
        engine().catalogue[1] = fakes::TransverseMercatorRow();
        engine().esriNames[1] = u"Transverse_Mercator";
    }

    fakes::FakeEngine& engine() { return fixture.engine(); }
    std::string asc() const { return out / "grid.asc"; }
    std::string prj() const { return out / "grid.prj"; }
    SystemString dest() const { return SystemString(out.u16("grid.asc")); }

    // The read hook of every layer: counts reads and, when the plan says so, waits at the chosen band until the
    // poller has cancelled.
    void BeforeRead(std::uint32_t firstRow) {
        ++reads;
        if (planned.plan == Plan::atRead && firstRow == planned.band * bandRows) {
            control.cancelAtRead.store(true);
            control.cancelAtRead.wait(true);
        }
    }
    std::function<void(std::uint32_t)> Hook() {
        return [this](std::uint32_t firstRow) { BeforeRead(firstRow); };
    }

    // The files of an undisturbed export, taken by a fresh object of the same class without a poller.
    template <class Exporter, class Export>
    void TakeReference(Export&& run) {
        Exporter exporter;
        ASSERT_EQ(run(exporter), "true");
        referenceGrid = fakes::ReadFile(asc());
        referenceProjection = fakes::ReadFile(prj());
        ASSERT_EQ(std::count(referenceGrid.begin(), referenceGrid.end(), '\n'), 6 + rows);
        ASSERT_EQ(referenceProjection.rfind("PROJCS[\"WGS_1984_UTM_Zone_33N\"", 0), 0U);
        Clear();
    }

    std::set<std::string> Left() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    void Clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
            std::filesystem::remove(entry.path());
        }
    }

    void Arm() {
        planned = NextPlan(random);
        const std::lock_guard guard(control.fireLock);
        control.pollsBeforeCancel = planned.plan == Plan::randomPoll ? planned.polls : 0;
    }
    void Disarm() {
        const std::lock_guard guard(control.fireLock);
        control.pollsBeforeCancel = 0;
    }

    // Checks one export's end and what it left. `cancelledAs` is how the entry reports a cancellation;
    // `projectionMayStay` allows ExportLayer's complete-then-cancelled end, which keeps the projection file.
    void Judge(const std::string& ended, const std::string& cancelledAs, bool projectionMayStay = false) {
        if (ended == "true") {
            ++complete;
            EXPECT_EQ(Left(), (std::set<std::string>{"grid.asc", "grid.prj"}));
            EXPECT_EQ(fakes::ReadFile(asc()), referenceGrid);
            EXPECT_EQ(fakes::ReadFile(prj()), referenceProjection);
        } else if (ended == cancelledAs) {
            ++cancelled;
            const std::set<std::string> left = Left();
            if (projectionMayStay && left == std::set<std::string>{"grid.prj"}) {
                EXPECT_EQ(fakes::ReadFile(prj()), referenceProjection);
            } else {
                EXPECT_EQ(left, std::set<std::string>{}) << "a cancelled export left output";
            }
        } else {
            ADD_FAILURE() << "an export ended with " << ended;
        }
        if (planned.plan == Plan::none) {
            EXPECT_EQ(ended, "true") << "nobody cancelled this export";
        }
        // Asked at the read of any band but the last, the export stops before the next one.
        if (planned.plan == Plan::atRead && planned.band + 1 < bands) {
            EXPECT_EQ(ended, cancelledAs) << "cancelled at the read of band " << planned.band;
        }
        Clear();
    }

    void Report() {
        RecordProperty("complete", complete);
        RecordProperty("cancelled", cancelled);
        EXPECT_GT(complete, 0);
        EXPECT_GT(cancelled, 0);
        EXPECT_EQ(complete + cancelled, exportCount);
        EXPECT_EQ(control.badReads, 0);
    }

    fakes::FakeEngineFixture fixture;
    fakes::TempDir out;
    Control control;
    std::mt19937_64 random{20240611};
    Planned planned;
    std::atomic<int> reads{0};
    int complete = 0;
    int cancelled = 0;
    std::string referenceGrid;
    std::string referenceProjection;
};

// The ArcGIS driver clears the flag when it starts a reprojection, so one object serves all exports: each
// reprojects through the bridge and exports the copy, whose file in the destination folder goes every time.
TEST_F(HostContractStress, ArcGisObjectReprojectingEveryExport) {
    std::atomic<int> copiesDestroyed{0};
    engine().compatibility = 0;
    engine().bridgeProgress = bridgeProgress;
    engine().bridgeResult = [&] {
        auto* copy = new fakes::FakeGridLayer(&copiesDestroyed);
        FillLayer(*copy, Hook());
        copy->fileName = out.u16(".reprojected.tif");
        fakes::WriteFile(out / ".reprojected.tif", "the copy's cells");
        return reinterpret_cast<std::intptr_t>(static_cast<VLGridLayer*>(copy));
    };
    fakes::FakeGridLayer source;
    FillLayer(source, Hook());
    LayerList list{&source};
    CoorSys target;
    const auto run = [&](VLExportESRIAsciiArcGIS& exporter) {
        exporter.reproject = true;
        exporter.coorSys = &target;
        return EndOf([&] { return exporter.ExportData(LayerListHandle(list), dest()); });
    };
    TakeReference<VLExportESRIAsciiArcGIS>(run);
    const int copiesBefore = copiesDestroyed.load();

    VLExportESRIAsciiArcGIS exporter;
    const Allowed allowed{{u"", out.u16("grid.asc"), u"Exporting ESRI ArcGis ASCII Raster Data..."}};
    {
        const Poller<VLExportESRIAsciiArcGIS> poller(exporter, control, allowed, 1);
        for (int i = 0; i < exportCount; ++i) {
            Arm();
            const std::string ended = run(exporter);
            Disarm();
            Judge(ended, "false");
        }
        control.stop = true;
    }
    Report();
    EXPECT_EQ(copiesDestroyed - copiesBefore, exportCount);
    EXPECT_EQ(engine().bridges->created, engine().bridges->destroyed);
}

// The ArcView driver keeps the flag: after a cancellation (or a request that came after the last band) the same
// object's next export is cancelled before its first read, and a fresh object takes over. Each export reprojects
// through a bridge that the poller's progress queries reach.
TEST_F(HostContractStress, ArcViewObjectsReprojectingEveryExport) {
    engine().compatibility = 0;
    engine().bridgeProgress = bridgeProgress;
    engine().bridgeResult = [&] {
        auto* copy = new fakes::FakeGridLayer();
        FillLayer(*copy, Hook());
        copy->fileName = out.u16(".reprojected.tif");
        fakes::WriteFile(out / ".reprojected.tif", "the copy's cells");
        return reinterpret_cast<std::intptr_t>(static_cast<VLGridLayer*>(copy));
    };
    fakes::FakeGridLayer source;
    FillLayer(source, Hook());
    LayerList list{&source};
    CoorSys target;
    const auto run = [&](VLExportESRIAsciiArcView& exporter) {
        exporter.reproject = true;
        exporter.coorSys = &target;
        return EndOf([&] { return exporter.ExportData(LayerListHandle(list), dest()); });
    };
    TakeReference<VLExportESRIAsciiArcView>(run);

    const Allowed allowed{
        {u"", out.u16("grid.asc"), u"Reprojecting Data...", u"Exporting ESRI ArcView ASCII Raster Data..."}, true};
    int objects = 0;
    for (int i = 0; i < exportCount;) {
        VLExportESRIAsciiArcView exporter;
        ++objects;
        control.stop = false;
        const Poller<VLExportESRIAsciiArcView> poller(exporter, control, allowed, static_cast<std::uint64_t>(i));
        while (i < exportCount && !exporter.GetTerminate()) {
            Arm();
            const std::string ended = run(exporter);
            Disarm();
            Judge(ended, "ProcessTerminatedException");
            ++i;
        }
        if (exporter.GetTerminate() && i < exportCount) {
            // The rule for a cancelled object, checked once per object: cancelled right after the header.
            planned = {};
            const int readsBefore = reads.load();
            const std::string ended = run(exporter);
            EXPECT_EQ(ended, "ProcessTerminatedException");
            EXPECT_EQ(reads.load(), readsBefore);
            EXPECT_EQ(Left(), std::set<std::string>{});
            Clear();
        }
        control.stop = true;
    }
    Report();
    RecordProperty("objects", objects);
    EXPECT_EQ(engine().bridges->created, engine().bridges->destroyed);
}

// ExportLayer opens the source itself and turns any request into a cancellation, also one that came after the
// last band: then the complete projection file may stay, the grid file never does.
TEST_F(HostContractStress, ExportLayerOnArcViewObjects) {
    const fakes::TempDir sources;
    fakes::WriteFile(sources / "grid.tif", "cells");
    const SystemString source(sources.u16("grid.tif"));
    engine().files[source.Str()] = {VLSystem::spatialFloatGrid, fakes::Wgs84(), fakes::Utm33(), [this] {
                                        auto* layer = new fakes::FakeGridLayer();
                                        FillLayer(*layer, Hook());
                                        return layer;
                                    }};
    const auto run = [&](VLExportESRIAsciiArcView& exporter) {
        return EndOf([&] { return exporter.ExportLayer(source, dest()); });
    };
    TakeReference<VLExportESRIAsciiArcView>(run);

    const Allowed allowed{{u"", out.u16("grid.asc"), u"Exporting ESRI ArcView ASCII Raster Data..."}};
    for (int i = 0; i < exportCount;) {
        VLExportESRIAsciiArcView exporter;
        control.stop = false;
        const Poller<VLExportESRIAsciiArcView> poller(exporter, control, allowed, static_cast<std::uint64_t>(i));
        while (i < exportCount && !exporter.GetTerminate()) {
            Arm();
            const std::string ended = run(exporter);
            Disarm();
            Judge(ended, "ProcessTerminatedException", true);
            ++i;
        }
        control.stop = true;
    }
    Report();
    EXPECT_EQ(engine().newLayerCalls, engine().releaseLayerCalls);
}

}  // namespace
