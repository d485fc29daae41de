// SPDX-License-Identifier: MIT
// Where a source's export stands, read from an exporter whose stage text and progress the test sets: each change
// moves the source on, the stage texts move its stages on, and a cancellation reaches the exporter each time
// (again after the exporter cleared it, as the ArcGIS driver does before it reprojects).
#include "SourceStages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

using gridexport::SourceStages;
using ::testing::ElementsAre;

// An exporter of which the poller reads only the status operations.
class SteeredExporter final : public HostExporter {
public:
    bool ExportData(std::intptr_t, const SystemString&) override { return false; }
    bool ExportLayer(const SystemString&, const SystemString&) override { return false; }
    bool CanExportFile(const SystemString&) override { return false; }
    bool CheckExportFileSize(std::intptr_t, const SystemString&, std::int64_t&) override { return false; }
    bool CheckExportFileSize(const SystemString&, const SystemString&, std::uint64_t&) override { return false; }
    double GetProgress() override { return progress.load(); }
    SystemString GetTaskDescription() override {
        const std::lock_guard guard(lock);
        return SystemString::FromUtf8(text);
    }
    bool TerminateCalculation() override {
        terminate = true;
        terminations.fetch_add(1);
        return true;
    }
    bool GetTerminate() override { return terminate.load(); }
    void Release() override {}
    void SetReprojection(bool, CoorSys*, Projection*) override {}
    bool UnknownType() override { return false; }
    SystemString Type() override { return SystemString(); }

    void SetText(const std::string& stage) {
        const std::lock_guard guard(lock);
        text = stage;
    }

    std::atomic<double> progress{0.0};
    std::atomic<bool> terminate{false};
    std::atomic<int> terminations{0};
    std::mutex lock;
    std::string text;
};

std::vector<std::string> Readings(SourceStages& stages, SteeredExporter& exporter,
                                  const std::vector<std::pair<std::string, double>>& shown) {
    std::vector<std::string> readings;
    for (const auto& [text, progress] : shown) {
        exporter.SetText(text);
        exporter.progress = progress;
        stages.Read(exporter, false);
        readings.push_back(stages.Current() + " " + std::to_string(static_cast<int>(stages.StagePercent())) + " " +
                           std::to_string(static_cast<int>(stages.Overall())));
    }
    return readings;
}

TEST(SourceStagesTest, TheExportersTextsMoveTheStagesOnAndItsProgressTheirPercent) {
    SteeredExporter exporter;
    SourceStages stages({{"check", "c", 0.0}, {"reproject", "r", 50.0}, {"export", "e", 50.0}},
                        {{"Reprojecting", "reproject"}, {"Exporting", "export"}});
    stages.MoveOn("reproject");
    // The destination, shown first, names no stage; the export's progress starts again from 0 under its own
    // stage text, and a text that changed while the progress was read tells nothing.
    EXPECT_THAT(Readings(stages, exporter,
                         {{"/out/grid", 0},
                          {"Reprojecting", 20},
                          {"Reprojecting", 60},
                          {"Reprojecting", 100},
                          {"Exporting", 100},
                          {"Exporting", 10},
                          {"Exporting", 50},
                          {"Exporting", 90}}),
                ElementsAre("reproject 0 0", "reproject 20 10", "reproject 60 30", "reproject 100 50", "export 0 50",
                            "export 10 55", "export 50 75", "export 90 95"));
}

TEST(SourceStagesTest, NeitherStageNorOverallGoesBack) {
    SteeredExporter exporter;
    SourceStages stages({{"check", "c", 10.0}, {"export", "e", 90.0}}, {{"Exporting", "export"}});
    stages.MoveOn("export", 50.0);
    stages.MoveOn("check", 100.0);
    EXPECT_THAT(Readings(stages, exporter, {{"Exporting", 20}, {"Exporting", 60}}),
                ElementsAre("export 50 55", "export 60 64"));
    stages.MoveOn("unplanned", 100.0);
    EXPECT_EQ(stages.Current(), "export");
    stages.Finish();
    EXPECT_EQ(stages.Overall(), 100.0);
}

TEST(SourceStagesTest, ACancellationReachesTheExporterOnEveryRead) {
    SteeredExporter exporter;
    SourceStages stages({{"export", "e", 100.0}}, {});
    stages.Read(exporter, false);
    EXPECT_EQ(exporter.terminations.load(), 0);
    stages.Read(exporter, true);
    exporter.terminate = false;
    stages.Read(exporter, true);
    EXPECT_TRUE(exporter.terminate.load());
    EXPECT_EQ(exporter.terminations.load(), 2);
}

}  // namespace
