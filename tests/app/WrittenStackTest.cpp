// SPDX-License-Identifier: MIT
// A stack's own check judges its folder as a model reads it: the grids that the run wrote (under their hidden
// names until they are put in place) and every other grid there, each named as not of this run; an earlier grid
// of a name that the run writes is the run's own.

#include "CancelRequest.h"
#include "HeldFiles.h"
#include "HiddenNames.h"
#include "HiddenOutputs.h"
#include "Reporter.h"
#include "TempDir.h"
#include "WrittenStack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class RecordingReporter final : public gridexport::Reporter {
public:
    void Starting(const std::string&, const std::string&) override {}
    void StageBegins(const gridexport::StageReport&) override {}
    void Progress(double) override {}
    void Warning(const std::string& id, const std::string& text) override { warnings.push_back(id + ": " + text); }
    void Checked(const gridexport::CheckReport&) override {}
    void FileKept(const std::string&) override {}
    void Note(const std::string&) override {}
    void GridFileChecked(const gridexport::GridFileReport&) override {}
    void GridChecked(bool sound, const std::string& text) override { verdict = (sound ? "sound: " : "not: ") + text; }
    void End(const gridexport::Outcome&) override {}

    std::vector<std::string> warnings;
    std::string verdict;
};

std::string Grid(int ncols) {
    std::string text = "ncols " + std::to_string(ncols) +
                       "\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                       "NODATA_value -9999\n";
    for (int i = 0; i < 2 * ncols; ++i) {
        text += "1.5 ";
    }
    return text + "\n";
}

const std::string otherGridThatDoesNotLineUp =
    "other-grid: OLDER.ASC: not of this run: a model would read it as a layer; it is no layer of this stack (remove "
    "it, move it out of the folder or write the stack into a folder of its own)";

struct FolderCase {
    const char* name;
    // Files of the folder before the run: name and text.
    std::vector<std::pair<std::string, std::string>> files;
    bool sound;
    std::vector<::testing::Matcher<std::string>> warnings;
    std::string verdict;
};

class WrittenStackFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(WrittenStackFolderTest, JudgesEveryGridOfTheFolder) {
    const fakes::TempDir dir;
    for (const auto& [name, text] : GetParam().files) {
        fakes::WriteFile(dir / name, text);
    }
    // The run's work folder in the folder, as a stack that cannot exchange its folder has it.
    const kesto::engine::HeldFolder work(dir / gridexport::WorkFolderName("aZ09bY18"));
    std::vector<std::unique_ptr<gridexport::HiddenOutputs>> outputs;
    for (const char* stem : {"a", "b"}) {
        outputs.push_back(std::make_unique<gridexport::HiddenOutputs>(dir / (std::string(stem) + ".asc")));
        outputs.back()->Reserve(work.Path());
        fakes::WriteFile(outputs.back()->HiddenGrid(), Grid(3));
    }
    gridexport::CancelRequest cancel;
    RecordingReporter reporter;
    gridexport::WrittenStackCheck check(2, cancel);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        check.Add(i, *outputs[i]);
    }
    EXPECT_EQ(check.Finish(reporter, dir.path()), GetParam().sound) << reporter.verdict;
    EXPECT_THAT(reporter.warnings, ElementsAreArray(GetParam().warnings));
    EXPECT_THAT(reporter.verdict, HasSubstr(GetParam().verdict));
}

// The address space of this process, in bytes.
rlim_t AddressSpace() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// 0 when the grid of `outputs`, read with little more memory than this process holds, is judged unfit and the
// shortage told; 2 otherwise.
int JudgedShortOfMemory(const gridexport::HiddenOutputs& outputs, const std::string& folder) {
    gridexport::CancelRequest cancel;
    RecordingReporter reporter;
    gridexport::WrittenStackCheck check(1, cancel);
    const rlim_t room = AddressSpace() + (rlim_t{24} << 20);
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    check.Add(0, outputs);
    const bool sound = check.Finish(reporter, folder);
    const bool told = std::any_of(reporter.warnings.begin(), reporter.warnings.end(), [](const std::string& text) {
        return text.find("not enough memory") != std::string::npos;
    });
    return !sound && told ? 0 : 2;
}

// A grid that cannot be read for want of memory (the marks of its 400 million cells take 50 MB, which this
// process cannot have) fails the judgement with a finding that says so; its reading thread ends no program.
TEST(WrittenStackShortageTest, AGridThatCannotBeReadForWantOfMemoryFailsTheJudgement) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fakes::TempDir dir;
    const kesto::engine::HeldFolder work(dir / gridexport::WorkFolderName("aZ09bY18"));
    gridexport::HiddenOutputs outputs(dir / "a.asc");
    outputs.Reserve(work.Path());
    fakes::WriteFile(outputs.HiddenGrid(),
                     "ncols 20000\nnrows 20000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n1 ");
    // Sparse: as large as 400 million cells take, on no disk.
    std::filesystem::resize_file(outputs.HiddenGrid(), std::uintmax_t{1} << 30);
    EXPECT_EXIT(std::_Exit(JudgedShortOfMemory(outputs, dir.path())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, WrittenStackFolderTest,
    ::testing::Values(
        // The run's own names hold the earlier grids that the new ones replace: they are not read.
        FolderCase{"EarlierGridsOfTheRunsNames",
                   {{"a.asc", Grid(7)}, {"b.asc", "no grid"}},
                   true,
                   {"no-prj: a.asc: no a.prj beside it: a modelling tool knows no coordinate system for the grid",
                    "no-prj: b.asc: no b.prj beside it: a modelling tool knows no coordinate system for the grid"},
                   "sound: the 2 grids in "},
        FolderCase{"AnOlderLayerThatLinesUp",
                   {{"older.asc", Grid(3)}},
                   true,
                   {HasSubstr("no-prj: a.asc"), HasSubstr("no-prj: b.asc"), HasSubstr("no-prj: older.asc"),
                    "other-grid: older.asc: not of this run: a model would read it as a layer"},
                   "sound: the 3 grids in "},
        FolderCase{"AnOlderGridOnAnotherGrid",
                   {{"OLDER.ASC", Grid(4)}},
                   false,
                   {HasSubstr("no-prj: a.asc"), HasSubstr("no-prj: b.asc"),
                    "grid-lines: OLDER.ASC: ncols 4 where the others have 3 (1 column more)", HasSubstr("no-prj"),
                    otherGridThatDoesNotLineUp},
                   "not: 1 of the 3 grids in "},
        // Older grids that most of the folder's are: this run's grids differ from them, and each older one is named
        // with the remedy though it is what most grids have.
        FolderCase{"OlderGridsOfAnotherGridInTheMajority",
                   {{"o1.asc", Grid(4)}, {"o2.asc", Grid(4)}, {"o3.asc", Grid(4)}},
                   false,
                   {HasSubstr("grid-lines: a.asc: ncols 3 where 3 of the 5 grids have 4"), HasSubstr("no-prj: a.asc"),
                    HasSubstr("grid-lines: b.asc"), HasSubstr("no-prj: b.asc"), HasSubstr("no-prj: o1.asc"),
                    HasSubstr("other-grid: o1.asc: not of this run: a model would read it as a layer; it is no layer "
                              "of this stack (remove it"),
                    HasSubstr("no-prj: o2.asc"), HasSubstr("other-grid: o2.asc"), HasSubstr("no-prj: o3.asc"),
                    HasSubstr("other-grid: o3.asc")},
                   "not: 2 of the 5 grids in "}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

}  // namespace
