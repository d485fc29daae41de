// SPDX-License-Identifier: MIT
// A stack cancelled after its first source was written: the program ends with status 130 and keeps no file of
// the stack, neither the finished outputs nor the running ones nor a warped copy; the folder it made is gone.
#include "GridExportProgram.h"
#include "HiddenNames.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>

namespace e2e {
namespace {

using ::testing::HasSubstr;

constexpr auto patience = std::chrono::minutes(2);

std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct StackInterruption {
    const char* name;
    // 0: a line on standard input.
    int signal;
};

class StackCancellationTest : public ::testing::TestWithParam<StackInterruption> {
protected:
    fakes::TempDir dir;
};

TEST_P(StackCancellationTest, KeepsNoFileOfTheStack) {
    // A template of 9 million cells: each output takes a while, its sparse sources little room.
    RasterRecipe large;
    large.width = 3000;
    large.height = 3000;
    large.geoTransform = {400000.0, 10.0, 0.0, 5600000.0, 0.0, -10.0};
    large.creationOptions = {"SPARSE_OK=TRUE", "TILED=YES"};
    WriteRaster(dir / "template.tif", large);
    std::vector<std::string> arguments{"--porcelain", "-j", "1", "--like", dir / "template.tif", "-o", dir / "stack"};
    for (const char* name : {"first", "second", "third"}) {
        WriteRaster(dir / (std::string(name) + ".tif"), large);
        arguments.push_back(dir / (std::string(name) + ".tif"));
    }
    const std::set<std::string> before = Names(dir.path());

    const std::unique_ptr<ChildProcess> child = StartGridExport(arguments, Input::pipe);
    const std::optional<std::string> firstWritten = child->WaitForLine("source 1 ", patience);
    ASSERT_EQ(firstWritten, "source 1 written " + dir / "first.tif") << child->Errors();
    ASSERT_TRUE(child->Running()) << "the stack ended before it could be interrupted: " << child->Errors();
    // Written into a staging folder beside the stack's folder until the whole stack is kept.
    ASSERT_FALSE(std::filesystem::exists(dir / "stack/first.asc"));
    std::vector<std::string> staged;
    for (const std::string& name : Names(dir.path())) {
        if (gridexport::IsStagingFolderName(name) && std::filesystem::exists(dir / (name + "/first.asc"))) {
            staged.push_back(name);
        }
    }
    ASSERT_EQ(staged.size(), 1U) << ::testing::PrintToString(Names(dir.path()));
    if (GetParam().signal != 0) {
        child->Signal(GetParam().signal);
    } else {
        child->WriteInput("cancel\n");
    }
    const std::optional<Ending> ending = child->Wait(patience);

    ASSERT_TRUE(ending) << "the interrupted stack did not end";
    EXPECT_EQ(*ending, Exited(130)) << child->Errors();
    EXPECT_THAT(child->Errors(), HasSubstr("cancelled; no file of the stack was kept"));
    EXPECT_THAT(child->Output(), HasSubstr("\nend cancelled 130 "));
    EXPECT_THAT(child->Output(), ::testing::Not(HasSubstr("\nfile ")));
    EXPECT_FALSE(std::filesystem::exists(dir / "stack"));
    EXPECT_EQ(Names(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, StackCancellationTest,
                         ::testing::Values(StackInterruption{"Interrupt", SIGINT},
                                           StackInterruption{"Terminate", SIGTERM}, StackInterruption{"InputLine", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
