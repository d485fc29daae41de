// SPDX-License-Identifier: MIT
// --check-stack cancelled while it reads the cells: the request made when the first progress is told (an event of
// the reading, on the caller's thread) stops the reading threads, and the check ends cancelled without a verdict.
// A stack's own check, which reads each grid as it is written, ends the same way.

#include "CancelRequest.h"
#include "HeldFiles.h"
#include "HiddenNames.h"
#include "HiddenOutputs.h"
#include "Reporter.h"
#include "StackCheck.h"
#include "TempDir.h"
#include "WrittenStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class CancellingReporter final : public gridexport::Reporter {
public:
    explicit CancellingReporter(gridexport::CancelRequest& cancel) : m_cancel(cancel) {}

    void Starting(const std::string&, const std::string&) override {}
    void StageBegins(const gridexport::StageReport&) override {}
    void Progress(double) override {
        ++progress;
        m_cancel.Request();
    }
    void Warning(const std::string&, const std::string&) override { ++warnings; }
    void Checked(const gridexport::CheckReport&) override {}
    void FileKept(const std::string&) override {}
    void Note(const std::string&) override {}
    void GridFileChecked(const gridexport::GridFileReport&) override { ++grids; }
    void GridChecked(bool, const std::string&) override { ++checked; }
    void End(const gridexport::Outcome&) override {}

    int progress = 0;
    int warnings = 0;
    int grids = 0;
    int checked = 0;

private:
    gridexport::CancelRequest& m_cancel;
};

// A grid of 300 000 cells, so that its reading takes blocks enough for a cancel to fall within.
std::string LargeGrid() {
    std::string text = "ncols 1000\nnrows 300\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (int i = 0; i < 300000; ++i) {
        text += "1.5 ";
    }
    return text;
}

TEST(DoctorCancelTest, StopsTheReadingAndEndsCancelled) {
    const fakes::TempDir dir;
    const std::string grid = LargeGrid();
    for (int i = 0; i < 8; ++i) {
        std::string name = "g";
        name += std::to_string(i);
        fakes::WriteFile(dir / (name + ".asc"), grid);
    }
    gridexport::CancelRequest cancel;
    CancellingReporter reporter(cancel);
    const gridexport::Outcome outcome = gridexport::CheckStack(dir.path(), reporter, cancel);
    EXPECT_EQ(outcome.status, gridexport::Status::cancelled);
    EXPECT_EQ(outcome.code, gridexport::exitCancelled);
    EXPECT_GE(reporter.progress, 1);
    EXPECT_EQ(reporter.grids, 0);
    EXPECT_EQ(reporter.warnings, 0);
}

// Cancelled after its first grid was handed over and before the others: whatever the reading threads had done by
// then, the check tells no verdict and says the folder is no stack.
TEST(DoctorCancelTest, AStacksCheckCancelledWhileItReadsTellsNothing) {
    const fakes::TempDir dir;
    const std::string grid = LargeGrid();
    const kesto::engine::HeldFolder work(dir / gridexport::WorkFolderName("aZ09bY18"));
    std::vector<std::unique_ptr<gridexport::HiddenOutputs>> outputs;
    for (int i = 0; i < 4; ++i) {
        std::string name = "g";
        name += std::to_string(i);
        outputs.push_back(std::make_unique<gridexport::HiddenOutputs>(dir / (name + ".asc")));
        outputs.back()->Reserve(work.Path());
        fakes::WriteFile(outputs.back()->HiddenGrid(), grid);
    }
    gridexport::CancelRequest cancel;
    CancellingReporter reporter(cancel);
    gridexport::WrittenStackCheck check(2, cancel);
    check.Add(0, *outputs[0]);
    cancel.Request();
    for (std::size_t i = 1; i < outputs.size(); ++i) {
        check.Add(i, *outputs[i]);
    }
    EXPECT_FALSE(check.Finish(reporter, dir.path()));
    EXPECT_EQ(reporter.warnings, 0);
    EXPECT_EQ(reporter.checked, 0);
}

// Cancelled before the folder's other grids are read at the end: their reading stops, and no verdict is told.
TEST(DoctorCancelTest, AStacksCheckCancelledBeforeTheFoldersOtherGridsTellsNothing) {
    const fakes::TempDir dir;
    const std::string grid = LargeGrid();
    for (int i = 0; i < 8; ++i) {
        std::string name = "older";
        name += std::to_string(i);
        fakes::WriteFile(dir / (name + ".asc"), grid);
    }
    const kesto::engine::HeldFolder work(dir / gridexport::WorkFolderName("aZ09bY18"));
    gridexport::HiddenOutputs outputs(dir / "g.asc");
    outputs.Reserve(work.Path());
    fakes::WriteFile(outputs.HiddenGrid(), grid);
    gridexport::CancelRequest cancel;
    CancellingReporter reporter(cancel);
    gridexport::WrittenStackCheck check(2, cancel);
    check.Add(0, outputs);
    cancel.Request();
    EXPECT_FALSE(check.Finish(reporter, dir.path()));
    EXPECT_EQ(reporter.warnings, 0);
    EXPECT_EQ(reporter.checked, 0);
}

}  // namespace
