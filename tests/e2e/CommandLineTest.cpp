// SPDX-License-Identifier: MIT
// What gridexport answers to input it cannot export, to --help and to --check: the exit status, a message that
// names the path concerned, and a folder left as it was.
#include "GridExportProgram.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Everything in a folder: the files with their content, the folders marked as such.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        entries[entry.path().filename().string()] =
            entry.is_directory() ? "(a folder)" : fakes::ReadFile(entry.path().string());
    }
    return entries;
}

RasterRecipe SmallGrid() {
    RasterRecipe recipe;
    recipe.cell = [](int, int column, int row) { return column + row * 0.5; };
    return recipe;
}

// An ESRI ASCII raster that is a source in its own right.
constexpr const char* asciiSource =
    "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n1 2\n3 4\n";

struct Call {
    std::vector<std::string> arguments;
    // What the message must name.
    std::string mentions;
};

struct BadInput {
    const char* name;
    // Prepares the folder and gives the call.
    std::function<Call(const fakes::TempDir&)> prepare;
    int status;
};

void PrintTo(const BadInput& value, std::ostream* out) { *out << value.name; }

const BadInput badInputs[] = {
    {"MissingFile",
     [](const fakes::TempDir& dir) {
         return Call{{dir / "missing.tif", dir / "out.asc"}, dir / "missing.tif"};
     },
     1},
    {"Folder",
     [](const fakes::TempDir& dir) {
         std::filesystem::create_directory(dir / "folder.tif");
         return Call{{dir / "folder.tif", dir / "out.asc"}, dir / "folder.tif"};
     },
     1},
    {"NotARaster",
     [](const fakes::TempDir& dir) {
         fakes::WriteFile(dir / "notes.txt", "no raster here\n");
         return Call{{dir / "notes.txt", dir / "out.asc"}, dir / "notes.txt"};
     },
     1},
    {"SameNameForSourceAndDestination",
     [](const fakes::TempDir& dir) {
         WriteRaster(dir / "dem.tif", SmallGrid());
         return Call{{dir / "dem.tif", dir / "dem.tif"}, dir / "dem.tif"};
     },
     1},
    // ./dem.txt names the grid file ./dem.asc, which is the source under another spelling.
    {"OutputOverTheSource",
     [](const fakes::TempDir& dir) {
         fakes::WriteFile(dir / "dem.asc", asciiSource);
         return Call{{dir / "dem.asc", (dir.path() / "." / "dem.txt").string()}, dir / "dem.asc"};
     },
     1},
    {"NoArguments",
     [](const fakes::TempDir&) {
         return Call{{}, "gridexport --help"};
     },
     2},
    {"OneArgument",
     [](const fakes::TempDir& dir) {
         return Call{{dir / "dem.tif"}, "gridexport --help"};
     },
     2},
    {"UnknownOption",
     [](const fakes::TempDir& dir) {
         return Call{{"--colour", dir / "a.tif", dir / "b.asc"}, "--colour"};
     },
     2},
    {"UnknownFormat",
     [](const fakes::TempDir& dir) {
         return Call{{"--format", "arcinfo", dir / "a.tif", dir / "b.asc"}, "arcinfo"};
     },
     2},
    // A culture the system does not have is a usage error when it is asked for by name.
    {"CultureNotInstalled",
     [](const fakes::TempDir& dir) {
         WriteRaster(dir / "dem.tif", SmallGrid());
         return Call{{"-f", "arcgis", "--culture", "xx_NOWHERE.UTF-8", dir / "dem.tif", dir / "dem.asc"},
                     "the culture 'xx_NOWHERE.UTF-8' is not installed on this system ('locale -a' lists"};
     },
     2},
    // Such a name is shown as it is, not looked up as another one.
    {"SourceNameNotUtf8",
     [](const fakes::TempDir& dir) {
         fakes::WriteFile(dir / "caf\xE9.tif", "any");
         return Call{{dir / "caf\xE9.tif", dir / "out.asc"},
                     "the name " + dir / "caf\\xE9.tif" + " is not valid UTF-8"};
     },
     1},
    {"DestinationNameNotUtf8",
     [](const fakes::TempDir& dir) {
         WriteRaster(dir / "dem.tif", SmallGrid());
         return Call{{dir / "dem.tif", dir / "\xFF.asc"}, "the name " + dir / "\\xFF.asc" + " is not valid UTF-8"};
     },
     1},
};

// A culture taken from the environment stays lenient: an unknown one writes the '.' of the invariant culture.
TEST(CultureTest, AnUnknownCultureFromTheEnvironmentIsTakenAsTheInvariantOne) {
    const fakes::TempDir dir;
    RasterRecipe halfMetre = SmallGrid();
    halfMetre.geoTransform = {500000.0, 0.5, 0.0, 6000002.0, 0.0, -0.5};
    WriteRaster(dir / "dem.tif", halfMetre);
    const std::unique_ptr<ChildProcess> child = std::make_unique<ChildProcess>(
        GRIDEXPORT_PROGRAM, std::vector<std::string>{"-q", "-f", "arcgis", dir / "dem.tif", dir / "dem.asc"},
        std::vector<std::string>{"LC_ALL=xx_NOWHERE.UTF-8"});
    const std::optional<Ending> ending = child->Wait(std::chrono::minutes(1));
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Exited(0)) << child->Errors();
    EXPECT_THAT(fakes::ReadFile(dir / "dem.asc"), HasSubstr("cellsize      0.5\r\n"));
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {
protected:
    fakes::TempDir dir;
};

TEST_P(BadInputTest, IsRefusedAndNamed) {
    const Call call = GetParam().prepare(dir);
    const std::map<std::string, std::string> before = Snapshot(dir.path());

    const ProgramRun run = RunGridExport(call.arguments);

    EXPECT_EQ(run.ending, Exited(GetParam().status));
    EXPECT_THAT(run.errors, HasSubstr(call.mentions));
    EXPECT_EQ(Snapshot(dir.path()), before) << "the folder changed";
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInputTest, ::testing::ValuesIn(badInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HelpTest, ShowsTheUsageAndSucceeds) {
    const ProgramRun run = RunGridExport({"--help"});

    EXPECT_EQ(run.ending, Exited(0));
    EXPECT_THAT(run.output, HasSubstr("Usage: gridexport [OPTIONS] SOURCE DEST"));
    EXPECT_THAT(run.errors, IsEmpty());
}

TEST(CheckTest, PrintsTheEstimateAndTheFreeSpaceAndWritesNothing) {
    const fakes::TempDir dir;
    WriteRaster(dir / "dem.tif", SmallGrid());
    const std::map<std::string, std::string> before = Snapshot(dir.path());
    // Six and a half times the source file, in two truncating steps.
    const auto fileSize = static_cast<double>(std::filesystem::file_size(dir / "dem.tif"));
    const auto estimate = static_cast<long long>(static_cast<double>(static_cast<long long>(fileSize * 5.0)) * 1.3);

    const ProgramRun run = RunGridExport({"--check", dir / "dem.tif", dir / "dem.asc"});

    EXPECT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_THAT(run.output, HasSubstr("estimated size: " + std::to_string(estimate) + " bytes\n"));
    EXPECT_THAT(run.output, ContainsRegex("free space: [0-9]+ bytes\n"));
    EXPECT_EQ(Snapshot(dir.path()), before);
}

}  // namespace
}  // namespace e2e
