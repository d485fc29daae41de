// SPDX-License-Identifier: MIT
// A poller and an export thread meet in one exporter object. Run under ThreadSanitizer by the test command.
#include "FakeEngine.h"
#include "exporter/VLExportESRIAsciiArcView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

using KESTO::Solvers::VLExportESRIAsciiArcView;

class Worker : public VLExportESRIAsciiArcView {
public:
    void SetStage(const SystemString& text) { m_taskDescription.Set(text); }
    void SetSource(const SystemString& text) { m_sourceName.Set(text); }
    void SetProgress(double value) { m_progress = value; }
    void Publish() { reprojectTool.Publish(std::make_unique<ReprojectionNet>()); }
    // Withdraws the bridge and destroys it on this thread, as the export does.
    void Withdraw() { reprojectTool.Withdraw().reset(); }
    bool Cancelled() const { return terminate.load(); }
};

// The poller counts its finished rounds in `polls` and wakes whoever waits on it.
void FinishedARound(std::atomic<int>& polls) {
    polls.fetch_add(1);
    polls.notify_all();
}

// The export thread's side: waits until the poller has finished two more rounds than it had when last asked, so
// that at least one whole round ran after the previous checkpoint, amid the export thread's writes since.
void AwaitTwoMoreRounds(const std::atomic<int>& polls, int& checkpoint) {
    const int wanted = checkpoint + 2;
    for (int seen = polls.load(); seen < wanted; seen = polls.load()) {
        polls.wait(seen);
    }
    checkpoint = polls.load();
}

TEST(Concurrency, PollerAndExportThreadReadEverythingWhole) {
    fakes::FakeEngineFixture fixture;
    fixture.engine().bridgeProgress = 55.0;
    Worker exporter;
    const SystemString stageA(u"Reprojecting Data...");
    const SystemString stageB(u"Exporting ESRI ArcView ASCII Raster Data...");
    constexpr int rounds = 20000;
    constexpr int roundsPerCheckpoint = 1000;

    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::atomic<int> polls{0};
    std::thread poller([&] {
        exporter.GetTaskDescription();  // the first call names the destination; later ones give stages
        while (!done.load()) {
            const double progress = exporter.GetProgress();
            if (!(progress == 55.0 ||
                  (progress >= 0.0 && progress <= 100.0 && progress == static_cast<int>(progress)))) {
                ++badReads;
            }
            const SystemString text = exporter.GetTaskDescription();
            if (!(text.IsNull() || text == stageA || text == stageB)) {
                ++badReads;
            }
            exporter.TerminateCalculation();
            if (!exporter.GetTerminate()) {
                ++badReads;
            }
            FinishedARound(polls);
        }
    });

    // Before the first write the poller is inside its loop and has cancelled; between checkpoints it reads
    // while the writes go on, however the threads are scheduled.
    int checkpoint = 0;
    for (int i = 0; i < rounds; ++i) {
        if (i % roundsPerCheckpoint == 0) {
            AwaitTwoMoreRounds(polls, checkpoint);
        }
        exporter.SetSource(i % 2 == 0 ? u"/out/a.asc" : u"/out/b.asc");
        exporter.SetStage(i % 2 == 0 ? stageA : stageB);
        exporter.Publish();
        exporter.SetProgress(i % 101);
        exporter.Withdraw();
    }
    AwaitTwoMoreRounds(polls, checkpoint);
    done = true;
    poller.join();

    EXPECT_EQ(badReads, 0);
    EXPECT_GE(polls, 2 * (rounds / roundsPerCheckpoint + 1));
    EXPECT_TRUE(exporter.Cancelled());
    EXPECT_EQ(fixture.engine().bridges->created, rounds);
    EXPECT_EQ(fixture.engine().bridges->destroyed, rounds);
}

TEST(Concurrency, ReleaseAfterTheExportWhilePolling) {
    fakes::FakeEngineFixture fixture;
    Worker exporter;
    std::atomic<bool> done{false};
    std::atomic<int> polls{0};
    std::thread poller([&] {
        while (!done.load()) {
            exporter.GetProgress();
            FinishedARound(polls);
        }
    });
    int checkpoint = 0;
    for (int i = 0; i < 2000; ++i) {
        if (i % 100 == 0) {
            AwaitTwoMoreRounds(polls, checkpoint);
        }
        exporter.Publish();
        exporter.Release();
    }
    AwaitTwoMoreRounds(polls, checkpoint);
    done = true;
    poller.join();
    EXPECT_EQ(fixture.engine().bridges->disposed, 2000);
    EXPECT_EQ(fixture.engine().bridges->destroyed, 2000);
}

}  // namespace
