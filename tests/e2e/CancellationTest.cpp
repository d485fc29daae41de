// SPDX-License-Identifier: MIT
// Ctrl-C while gridexport is at work: the program ends with status 130 and leaves no output file, neither the grid,
// nor the projection file, nor a reprojected copy; what else is in the folder stays.
#include "FolderWatch.h"
#include "GridExportProgram.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

using ::testing::HasSubstr;

struct Interruption {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const Interruption& value, std::ostream* out) { *out << value.name; }

const Interruption interruptions[] = {
    {"ArcView", {"--format", "arcview"}},
    {"ArcGIS", {"--format", "arcgis", "--culture", "C"}},
    {"ArcViewReprojecting", {"--format", "arcview", "--target", "EPSG:4326"}},
    {"ArcGISReprojecting", {"--format", "arcgis", "--culture", "C", "--target", "EPSG:4326"}},
};

class CancellationTest : public ::testing::TestWithParam<Interruption> {
protected:
    fakes::TempDir dir;
};

// An earlier export of the same name stays as it was.
TEST_P(CancellationTest, LeavesNoOutputFile) {
    WriteLargeSource(dir / "large.tif");
    fakes::WriteFile(dir / "notes.txt", "not the export's");
    fakes::WriteFile(dir / "large.asc", "an earlier export's grid");
    fakes::WriteFile(dir / "large.prj", "an earlier export's system");
    const std::map<std::string, std::uintmax_t> before = Files(dir.path());
    std::vector<std::string> arguments = GetParam().options;
    arguments.insert(arguments.end(), {dir / "large.tif", dir / "large.asc"});

    const std::unique_ptr<ChildProcess> child = StartGridExport(arguments);
    ASSERT_NO_FATAL_FAILURE(WaitUntilBegun(*child, dir.path(), before));
    child->Signal(SIGINT);
    const std::optional<Ending> ending = child->Wait(patience);

    ASSERT_TRUE(ending) << "the interrupted export did not end";
    EXPECT_EQ(*ending, Exited(130)) << child->Errors();
    EXPECT_THAT(child->Errors(), HasSubstr("cancelled"));
    EXPECT_EQ(Files(dir.path()), before);
    EXPECT_EQ(fakes::ReadFile(dir / "notes.txt"), "not the export's");
    EXPECT_EQ(fakes::ReadFile(dir / "large.asc"), "an earlier export's grid");
    EXPECT_EQ(fakes::ReadFile(dir / "large.prj"), "an earlier export's system");
}

// Killed outright mid-export, the program leaves at most hidden files of its own: the earlier grid under DEST's
// name is whole.
TEST(KilledExportTest, LeavesNoPartOfAGridUnderTheDestinationsName) {
    const fakes::TempDir dir;
    WriteLargeSource(dir / "large.tif");
    fakes::WriteFile(dir / "large.asc", "an earlier export's grid");
    const std::map<std::string, std::uintmax_t> before = Files(dir.path());

    const std::unique_ptr<ChildProcess> child = StartGridExport({dir / "large.tif", dir / "large.asc"});
    ASSERT_NO_FATAL_FAILURE(WaitUntilBegun(*child, dir.path(), before));
    child->Signal(SIGKILL);
    ASSERT_TRUE(child->Wait(patience)) << "the killed export did not end";

    EXPECT_EQ(fakes::ReadFile(dir / "large.asc"), "an earlier export's grid");
    for (const auto& [name, size] : Files(dir.path())) {
        EXPECT_TRUE(before.count(name) == 1 || name.front() == '.') << name << " is not hidden";
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, CancellationTest, ::testing::ValuesIn(interruptions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
