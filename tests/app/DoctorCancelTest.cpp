// SPDX-License-Identifier: MIT
// --check-stack cancelled while it reads the cells: the request made when the first progress is told (an event of
// the reading, on the caller's thread) stops the reading threads, and the check ends cancelled without a verdict.

#include "CancelRequest.h"
#include "Reporter.h"
#include "StackCheck.h"
#include "TempDir.h"

#include <gtest/gtest.h>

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
    void End(const gridexport::Outcome&) override {}

    int progress = 0;
    int warnings = 0;
    int grids = 0;

private:
    gridexport::CancelRequest& m_cancel;
};

TEST(DoctorCancelTest, StopsTheReadingAndEndsCancelled) {
    const fakes::TempDir dir;
    std::string cells;
    for (int i = 0; i < 300000; ++i) {
        cells += "1.5 ";
    }
    for (int grid = 0; grid < 8; ++grid) {
        std::string name = "g";
        name += std::to_string(grid);
        fakes::WriteFile(dir / (name + ".asc"),
                         "ncols 1000\nnrows 300\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n" + cells);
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

}  // namespace
