// SPDX-License-Identifier: MIT
// A stack cancelled in each of its stages, in the program's own process: the reporter that is told a stage has
// begun requests the cancellation there, so that it lands in that stage and no other. Whatever the stage, the
// stack ends cancelled and keeps no file, and the output folder it made is gone.
#include "CancelRequest.h"
#include "ExportJob.h"
#include "Reporter.h"
#include "RunExport.h"
#include "Session.h"
#include "StackSources.h"
#include "SystemCulture.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace e2e {
namespace {

// Requests the cancellation when the stage `at` begins.
class CancellingReporter final : public gridexport::Reporter {
public:
    CancellingReporter(std::string at, gridexport::CancelRequest& cancel) : m_at(std::move(at)), m_cancel(cancel) {}

    void Starting(const std::string&, const std::string&) override {}
    void StageBegins(const gridexport::StageReport& stage) override {
        if (stage.id == m_at) {
            m_cancel.Request();
        }
    }
    void Progress(double) override {}
    void Warning(const std::string&, const std::string&) override {}
    void Checked(const gridexport::CheckReport&) override {}
    void FileKept(const std::string& path) override { kept.push_back(path); }
    void Note(const std::string&) override {}
    void End(const gridexport::Outcome&) override {}

    std::vector<std::string> kept;

private:
    const std::string m_at;
    gridexport::CancelRequest& m_cancel;
};

class StackStagesCancelTest : public ::testing::TestWithParam<const char*> {
protected:
    fakes::TempDir dir;
};

TEST_P(StackStagesCancelTest, EndsCancelledAndKeepsNoFile) {
    WriteRaster(dir / "template.tif", StackTemplate());
    gridexport::ExportJob job;
    job.templatePath = dir / "template.tif";
    job.folder = dir / "stack";
    for (const StackSource& source : MixedSources()) {
        WriteRaster(dir / (std::string(source.name) + ".tif"), source.recipe);
        job.sources.push_back({});
        job.sources.back().path = dir / (std::string(source.name) + ".tif");
    }
    const gridexport::Session session(gridexport::ChosenCulture(std::nullopt));
    gridexport::CancelRequest cancel;
    CancellingReporter reporter(GetParam(), cancel);

    const gridexport::Outcome outcome = gridexport::RunExport(session, job, reporter, cancel);

    EXPECT_EQ(outcome.status, gridexport::Status::cancelled) << outcome.text;
    EXPECT_EQ(outcome.code, gridexport::exitCancelled);
    EXPECT_TRUE(reporter.kept.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "stack"));
}

INSTANTIATE_TEST_SUITE_P(Stages, StackStagesCancelTest, ::testing::Values("check", "export", "gridcheck"));

}  // namespace
}  // namespace e2e
