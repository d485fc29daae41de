// SPDX-License-Identifier: MIT
// Signals during an export, on each road (alone with a reprojection, onto a template, a stack): a second signal
// close behind the first is the same cancel; a later, distinct one ends the program at once and still removes
// the hidden files it made; an export killed outright leaves hidden files that the next export of its name
// removes; two exports of one destination at once both end whole.
#include "FileLock.h"
#include "FolderWatch.h"
#include "GridExportProgram.h"
#include "HiddenNames.h"
#include "KeptRecipe.h"
#include "ReprojectedCopyName.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

using ::testing::HasSubstr;

enum class Road { reprojecting, onTemplate, stack };

struct SignalCase {
    const char* name;
    Road road;
    int signal;
};

void PrintTo(const SignalCase& value, std::ostream* out) { *out << value.name; }

// Until the child is stopped (SIGSTOP), as the system tells.
void WaitUntilStopped(const ChildProcess& child) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const std::string stat = fakes::ReadFile("/proc/" + std::to_string(child.Pid()) + "/stat");
        const std::size_t end = stat.rfind(')');
        if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T') {
            return;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the export did not stop";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Until no thread of the child has `signal` pending: the child took it, and its handler runs.
void WaitUntilTaken(const ChildProcess& child, int signal) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const unsigned long long bit = 1ULL << (signal - 1);
    for (;;) {
        bool pending = false;
        const std::filesystem::path tasks = "/proc/" + std::to_string(child.Pid()) + "/task";
        std::error_code gone;
        for (const auto& task : std::filesystem::directory_iterator(tasks, gone)) {
            const std::string status = fakes::ReadFile((task.path() / "status").string());
            for (const char* key : {"\nSigPnd:\t", "\nShdPnd:\t"}) {
                const std::size_t at = status.find(key);
                if (at != std::string::npos && (std::stoull(status.substr(at + 9, 16), nullptr, 16) & bit) != 0) {
                    pending = true;
                }
            }
        }
        if (!pending) {
            return;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the signal was not taken";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class SignalTest : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override {
        WriteLargeSource(sources / "large.tif");
        // A stack's folder lies in the watched folder, where its staging folder is made.
        folder = GetParam().road == Road::stack ? out / "stack" : out.path().string();
        std::filesystem::create_directories(folder);
        fakes::WriteFile(folder + "/notes.txt", "not the export's");
        fakes::WriteFile(folder + "/large.asc", "an earlier export's grid");
        fakes::WriteFile(folder + "/large.prj", "an earlier export's system");
        before = Files(out.path());
    }

    std::vector<std::string> Arguments() const {
        switch (GetParam().road) {
            case Road::reprojecting:
                return {"-t", "EPSG:4326", sources / "large.tif", out / "large.asc"};
            case Road::onTemplate:
                return {"--like", sources / "large.tif", sources / "large.tif", out / "large.asc"};
            case Road::stack:
                break;
        }
        return {"--like", sources / "large.tif", "-o", folder, sources / "large.tif"};
    }

    void ExpectAsBefore() const {
        EXPECT_EQ(Files(out.path()), before);
        EXPECT_EQ(fakes::ReadFile(folder + "/large.asc"), "an earlier export's grid");
        EXPECT_EQ(fakes::ReadFile(folder + "/large.prj"), "an earlier export's system");
    }

    fakes::TempDir sources;
    fakes::TempDir out;
    std::string folder;
    std::map<std::string, std::uintmax_t> before;
};

TEST_P(SignalTest, ASecondSignalCloseBehindTheFirstIsTheSameCancel) {
    const std::unique_ptr<ChildProcess> child = StartGridExport(Arguments());
    ASSERT_NO_FATAL_FAILURE(WaitUntilBegun(*child, out.path(), before));
    child->Signal(GetParam().signal);
    // Taken, so that the second is a signal of its own (two pending signals of one kind are one).
    ASSERT_NO_FATAL_FAILURE(WaitUntilTaken(*child, GetParam().signal));
    child->Signal(GetParam().signal);
    const std::optional<Ending> ending = child->Wait(patience);

    ASSERT_TRUE(ending) << "the interrupted export did not end";
    EXPECT_EQ(*ending, Exited(130)) << child->Errors();
    EXPECT_THAT(child->Errors(), HasSubstr("cancelled"));
    ExpectAsBefore();
}

// The export is held still (SIGSTOP) between the two signals once it took the first, so that the second one comes
// later than the first by more than the time in which it would be the same cancel, whatever the machine's load.
TEST_P(SignalTest, ALaterSignalEndsAtOnceAndStillRemovesTheHiddenFiles) {
    const std::unique_ptr<ChildProcess> child = StartGridExport(Arguments());
    ASSERT_NO_FATAL_FAILURE(WaitUntilBegun(*child, out.path(), before));
    child->Signal(GetParam().signal);
    ASSERT_NO_FATAL_FAILURE(WaitUntilTaken(*child, GetParam().signal));
    child->Signal(SIGSTOP);
    ASSERT_NO_FATAL_FAILURE(WaitUntilStopped(*child));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    child->Signal(GetParam().signal);
    child->Signal(SIGCONT);
    const std::optional<Ending> ending = child->Wait(patience);

    ASSERT_TRUE(ending) << "the interrupted export did not end";
    EXPECT_EQ(*ending, (Ending{-1, GetParam().signal})) << child->Errors();
    ExpectAsBefore();
}

// Killed outright, the export leaves its hidden files (no process can remove them then); the next export of the
// same name removes them and says so, and leaves nothing hidden.
TEST_P(SignalTest, WhatAKilledExportLeftGoesWithTheNextExportOfItsName) {
    const std::unique_ptr<ChildProcess> child = StartGridExport(Arguments());
    ASSERT_NO_FATAL_FAILURE(WaitUntilBegun(*child, out.path(), before));
    child->Signal(SIGKILL);
    ASSERT_TRUE(child->Wait(patience)) << "the killed export did not end";
    EXPECT_EQ(fakes::ReadFile(folder + "/large.asc"), "an earlier export's grid");
    std::filesystem::remove(sources / "large.tif");
    RasterRecipe small;
    small.geoTransform = {400000.0, 10000.0, 0.0, 5600000.0, 0.0, -10000.0};
    WriteRaster(sources / "large.tif", small);

    const ProgramRun next = RunGridExport(Arguments());

    EXPECT_EQ(next.ending, Exited(0)) << next.errors;
    EXPECT_THAT(next.errors, HasSubstr("that an interrupted export left in " + out.path().string()));
    for (const auto& [name, size] : Files(out.path())) {
        // What a stack's folder keeps beside its grids.
        EXPECT_TRUE(before.count(name) == 1 || std::filesystem::path(name).filename() == gridexport::keptRecipeName)
            << name << " is left";
    }
}

const SignalCase signalCases[] = {
    {"ReprojectingSigint", Road::reprojecting, SIGINT},
    {"ReprojectingSigterm", Road::reprojecting, SIGTERM},
    // A closed terminal and SIGQUIT cancel as SIGTERM does.
    {"ReprojectingSighup", Road::reprojecting, SIGHUP},
    {"OnATemplateSigquit", Road::onTemplate, SIGQUIT},
    {"OnATemplateSigint", Road::onTemplate, SIGINT},
    {"OnATemplateSigterm", Road::onTemplate, SIGTERM},
    {"StackSigint", Road::stack, SIGINT},
    {"StackSigterm", Road::stack, SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Roads, SignalTest, ::testing::ValuesIn(signalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// While an export reprojects, its work folder is held, so that no other export takes it for a leftover, and holds
// the pair and the copy that GDAL writes, itself held as it is opened by name.
TEST(HeldWhileRunningTest, EveryHiddenFileOfARunningExportIsHeld) {
    const fakes::TempDir dir;
    WriteLargeSource(dir / "large.tif");
    const std::map<std::string, std::uintmax_t> before = Files(dir.path());
    const std::unique_ptr<ChildProcess> child =
        StartGridExport({"-t", "EPSG:4326", dir / "large.tif", dir / "large.asc"});
    ASSERT_NO_FATAL_FAILURE(WaitUntilBegun(*child, dir.path(), before));

    std::set<std::string> hidden;
    for (const auto& [name, size] : Files(dir.path())) {
        if (name.front() == '.' && name.find('/') == std::string::npos) {
            hidden.insert(name);
        }
    }
    ASSERT_EQ(hidden.size(), 1U) << ::testing::PrintToString(hidden);
    const std::string work = *hidden.begin();
    EXPECT_TRUE(gridexport::IsWorkFolderName(work)) << work;
    EXPECT_TRUE(fakes::Locked(dir / work)) << work << " is not held";
    std::set<std::string> inside;
    for (const auto& entry : std::filesystem::directory_iterator(dir / work)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".aux.xml") == std::string::npos) {
            inside.insert(name);
        }
        if (kesto::engine::IsReprojectedCopyName(name)) {
            EXPECT_TRUE(fakes::Locked(entry.path().string())) << name << " is not held";
        }
    }
    EXPECT_EQ(inside.size(), 3U) << "the pair and the reprojected copy: " << ::testing::PrintToString(inside);
    child->Signal(SIGINT);
    const std::optional<Ending> ending = child->Wait(patience);
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Exited(130)) << child->Errors();
}

// Two exports of one destination at once, of two sources in two systems: both end whole, the pair that stays
// is one export's grid and its own .prj, and nothing hidden is left.
TEST(ConcurrentExportsTest, TwoExportsOfOneDestinationBothEndWhole) {
    const fakes::TempDir dir;
    RasterRecipe utm;
    utm.width = 1200;
    utm.height = 800;
    utm.geoTransform = {400000.0, 10.0, 0.0, 5600000.0, 0.0, -10.0};
    WriteRaster(dir / "utm.tif", utm);
    RasterRecipe geographic = utm;
    geographic.geoTransform = {10.0, 0.001, 0.0, 50.0, 0.0, -0.001};
    geographic.srs = "EPSG:4326";
    WriteRaster(dir / "geographic.tif", geographic);
    for (int round = 0; round < 3; ++round) {
        const std::unique_ptr<ChildProcess> first = StartGridExport({"-q", dir / "utm.tif", dir / "out.asc"});
        const std::unique_ptr<ChildProcess> second = StartGridExport({"-q", dir / "geographic.tif", dir / "out.asc"});
        for (ChildProcess* child : {first.get(), second.get()}) {
            const std::optional<Ending> ending = child->Wait(patience);
            ASSERT_TRUE(ending);
            EXPECT_EQ(*ending, Exited(0)) << child->Errors();
        }
        const std::string header = fakes::ReadFile(dir / "out.asc").substr(0, 200);
        const std::string projection = fakes::ReadFile(dir / "out.prj");
        const bool utmGrid = header.find("xllcorner     400000") != std::string::npos;
        EXPECT_EQ(projection.find("UTM_Zone_33N") != std::string::npos, utmGrid) << header << "\n" << projection;
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names, (std::set<std::string>{"geographic.tif", "out.asc", "out.prj", "utm.tif"}));
    }
}

}  // namespace
}  // namespace e2e
