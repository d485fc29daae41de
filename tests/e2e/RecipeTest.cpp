// SPDX-License-Identifier: MIT
// A stack of mixed sources from one recipe: one run that writes what the runs it replaces wrote, byte for byte, and
// a folder whose own recipe writes the same again; the defaults that come from the source itself.
#include "GridExportProgram.h"
#include "HeldFiles.h"
#include "HiddenNames.h"
#include "KeptRecipe.h"
#include "StackSources.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Three Int16 bands on finer cells than the template's, covering part of it.
RasterRecipe ThreeBands() {
    RasterRecipe recipe;
    recipe.width = 150;
    recipe.height = 120;
    recipe.bands = 3;
    recipe.type = GDT_Int16;
    recipe.noData = -32768.0;
    recipe.creationOptions = {"PHOTOMETRIC=MINISBLACK"};
    recipe.geoTransform = {501500.0, 30.0, 0.0, 5599000.0, 0.0, -30.0};
    recipe.cell = [](int band, int column, int row) { return band * 100 + column - 2 * row; };
    return recipe;
}

// Byte class codes in the template's system.
RasterRecipe ByteClasses() {
    RasterRecipe recipe;
    recipe.width = 70;
    recipe.height = 60;
    recipe.type = GDT_Byte;
    recipe.geoTransform = {501010.0, 40.0, 0.0, 5598020.0, 0.0, -40.0};
    recipe.cell = [](int, int column, int row) { return 1 + (column / 6 + row / 4) % 3; };
    return recipe;
}

// Real values on the template's ground, in a file that states no coordinate system.
RasterRecipe WithoutSystem() {
    RasterRecipe recipe;
    recipe.width = 60;
    recipe.height = 50;
    recipe.srs = "";
    recipe.geoTransform = {500500.0, 55.0, 0.0, 5599500.0, 0.0, -55.0};
    recipe.cell = [](int, int column, int row) { return 0.5 * column + 0.25 * row; };
    return recipe;
}

RasterRecipe PackedValues() {
    RasterRecipe recipe = ThreeBands();
    recipe.bands = 1;
    recipe.scale = 0.01;
    recipe.offset = 273.15;
    return recipe;
}

// The files of a folder by name, with their bytes.
std::map<std::string, std::string> FilesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = fakes::ReadFile(entry.path().string());
    }
    return files;
}

// The grids and projection files of a folder, without the recipe that it keeps.
std::map<std::string, std::string> GridsOf(const std::string& folder) {
    std::map<std::string, std::string> files = FilesOf(folder);
    files.erase(gridexport::keptRecipeName);
    return files;
}

class RecipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteRaster(dir / "template.tif", StackTemplate());
        WriteRaster(dir / "bands.tif", ThreeBands());
        WriteRaster(dir / "classes.tif", ByteClasses());
        WriteRaster(dir / "nosys.tif", WithoutSystem());
        WriteRaster(dir / "packed.tif", PackedValues());
    }

    // The stack of `sources` onto the template into `folder`, with `options`, as one run of its own.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the command line's order, options then sources
    ProgramRun Stack(const std::string& folder, const std::vector<std::string>& options,
                     const std::vector<std::string>& sources) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"-q", "--like", dir / "template.tif", "-o", dir / folder});
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        return RunGridExport(arguments);
    }

    // A netCDF copy of the grid without a system: a field of a file that carries no system, as climate data
    // often come; false when this GDAL has no netCDF driver.
    bool WriteField() { return TranslateRaster(dir / "nosys.tif", dir / "field.nc", "netCDF"); }

    fakes::TempDir dir;
};

// One recipe makes in one run (one pool of workers, one check of the headers) the stack that took a run per kind
// of source: bands, a source without a system, a class grid, packed values, a netCDF field without a system.
TEST_F(RecipeTest, OneRecipeWritesTheBytesOfTheRunsItReplaces) {
    const bool field = WriteField();
    std::string recipe = R"(like = "template.tif"
output_dir = "stack"
nodata = -9999

[[source]]
path = "bands.tif"
all_bands = true

[[source]]
path = "nosys.tif"
source_crs = "EPSG:32633"

[[source]]
path = "classes.tif"
categorical = true

[[source]]
path = "packed.tif"
unscale = true
)";
    if (field) {
        recipe += "\n[[source]]\npath = 'NETCDF:\"field.nc\":Band1'\nsource_crs = \"EPSG:32633\"\n";
    }
    fakes::WriteFile(dir / "stack.toml", recipe);
    const ProgramRun run = RunGridExport({"--recipe", dir / "stack.toml"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    const std::string grids = field ? "7" : "6";
    EXPECT_THAT(run.errors, HasSubstr("the " + grids + " grids in " + (dir / "stack") + " describe one grid"));
    EXPECT_THAT(run.errors, HasSubstr(grids + " of " + grids + " grids written"));
    EXPECT_THAT(run.errors, Not(HasSubstr("warning")));

    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"--all-bands"}, dir / "bands.tif"},
        {{"-s", "EPSG:32633"}, dir / "nosys.tif"},
        {{"--categorical", dir / "classes.tif"}, dir / "classes.tif"},
        {{"--unscale"}, dir / "packed.tif"},
    };
    for (const auto& [options, source] : runs) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--nodata", "-9999"});
        const ProgramRun one = Stack("apart", arguments, {source});
        ASSERT_EQ(one.ending, Exited(0)) << one.errors;
    }
    if (field) {
        const ProgramRun one =
            Stack("apart", {"-s", "EPSG:32633", "--nodata", "-9999"}, {"NETCDF:\"" + dir / "field.nc" + "\":Band1"});
        ASSERT_EQ(one.ending, Exited(0)) << one.errors;
    }
    const std::map<std::string, std::string> together = GridsOf(dir / "stack");
    EXPECT_EQ(together, GridsOf(dir / "apart"));
    for (const char* name : {"bands_b1.asc", "bands_b3.asc", "nosys.asc", "classes.asc", "packed.asc", "nosys.prj"}) {
        EXPECT_EQ(together.count(name), 1U) << name;
    }
    EXPECT_EQ(together.count("field_Band1.asc"), field ? 1U : 0U);
}

// The folder's own recipe, run into another folder, writes the same grids byte for byte; it names what it was made
// of and is itself written as the grids are: nothing is left under a hidden name.
TEST_F(RecipeTest, TheFoldersRecipeWritesTheSameGridsAgain) {
    fakes::WriteFile(dir / "stack.toml", R"(like = "template.tif"
output_dir = "stack"
format = "arcgis"
mask = true

[[source]]
path = "bands.tif"
band = 2
name = "red"

[[source]]
path = "classes.tif"
categorical = true
resampling = "cubic"

[[source]]
path = "nosys.tif"
source_crs = "EPSG:32633"
resampling = "cubic"
)");
    const ProgramRun run = RunGridExport({"--recipe", dir / "stack.toml"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    const std::map<std::string, std::string> files = FilesOf(dir / "stack");
    std::set<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{gridexport::keptRecipeName, "classes.asc", "classes.prj", "nosys.asc",
                                            "nosys.prj", "red.asc", "red.prj"}));
    const std::string kept = files.at(gridexport::keptRecipeName);
    for (const std::string& fact :
         {std::string("version = "), "path = '" + dir / "bands.tif" + "'", std::string("band = 2"),
          std::string("size = "), std::string("modified = '"), std::string("format = 'arcgis'"),
          std::string("mask = true"), std::string("resampling = 'nearest'"), std::string("resampling = 'cubic'"),
          std::string("source_crs = 'EPSG:32633'")}) {
        EXPECT_THAT(kept, HasSubstr(fact));
    }

    const ProgramRun again =
        RunGridExport({"--recipe", dir / (std::string("stack/") + gridexport::keptRecipeName), "-o", dir / "again"});
    ASSERT_EQ(again.ending, Exited(0)) << again.errors;
    EXPECT_EQ(GridsOf(dir / "again"), GridsOf(dir / "stack"));
}

// A stack of the command line keeps its recipe too, which writes it again.
TEST_F(RecipeTest, AStackOfTheCommandLineKeepsItsRecipe) {
    WriteRaster(dir / "more.tif", ThreeBands());
    const ProgramRun run = Stack("stack", {"-b", "2", "--nodata", "-1", "--unscale", "--categorical", dir / "more.tif"},
                                 {dir / "bands.tif", dir / "more.tif"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    ASSERT_TRUE(std::filesystem::exists(dir / (std::string("stack/") + gridexport::keptRecipeName)));
    const ProgramRun again =
        RunGridExport({"--recipe", dir / (std::string("stack/") + gridexport::keptRecipeName), "-o", dir / "again"});
    ASSERT_EQ(again.ending, Exited(0)) << again.errors;
    EXPECT_EQ(GridsOf(dir / "again"), GridsOf(dir / "stack"));
    EXPECT_EQ(GridsOf(dir / "again").size(), 4U);
}

// The hidden recipe of a stack killed outright before its folder kept it goes with the next stack into that folder;
// a file of that form that a running stack holds, and the user's own dot-files, stay.
TEST_F(RecipeTest, TheRecipeAKilledStackLeftGoesWithTheNextStack) {
    std::filesystem::create_directory(dir / "stack");
    const std::string left = dir / ("stack/" + gridexport::HiddenRecipeName("aZ09bY18"));
    fakes::WriteFile(left, "a killed stack's");
    fakes::WriteFile(dir / ("stack/" + gridexport::HiddenRecipeName("notes")), "the user's");
    const kesto::engine::HeldFile running(dir / ("stack/" + gridexport::HiddenRecipeName("Running1")));

    const ProgramRun run = Stack("stack", {}, {dir / "bands.tif"});

    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(dir / ("stack/" + gridexport::HiddenRecipeName("notes"))));
    EXPECT_TRUE(std::filesystem::exists(running.Path()));
    EXPECT_TRUE(std::filesystem::exists(dir / (std::string("stack/") + gridexport::keptRecipeName)));
}

// A byte grid of classes stays classes when the no-data value given widens its cells: nearest neighbour, whole
// codes and the no-data value only.
TEST_F(RecipeTest, ANoDataValueLeavesAByteGridOfClassesNearest) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--nodata", "-9999"}, std::vector<std::string>{"--nodata", "-9999", "-b", "1"}}) {
        std::filesystem::remove_all(dir / "stack");
        const ProgramRun run = Stack("stack", options, {dir / "classes.tif"});
        ASSERT_EQ(run.ending, Exited(0)) << run.errors;
        const ProgramRun told = RunGridExport(
            {"--like", dir / "template.tif", "--nodata", "-9999", "-o", dir / "told", dir / "classes.tif"});
        EXPECT_THAT(told.errors, HasSubstr("written (nearest)"));
        std::filesystem::remove_all(dir / "told");
        const RasterContent cells = ReadAsciiGrid(dir / "stack/classes.asc");
        std::set<double> values(cells.cells.begin(), cells.cells.end());
        EXPECT_EQ(values, (std::set<double>{-9999.0, 1.0, 2.0, 3.0}));
    }
}

// Packed bytes read unpacked are real numbers of their own: bilinear, as any real grid.
TEST_F(RecipeTest, PackedBytesReadUnpackedAreBlended) {
    RasterRecipe packed = ByteClasses();
    packed.scale = 0.5;
    packed.offset = 10.0;
    WriteRaster(dir / "packed_bytes.tif", packed);
    const ProgramRun run =
        RunGridExport({"--like", dir / "template.tif", "--unscale", "-o", dir / "stack", dir / "packed_bytes.tif"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_THAT(run.errors, HasSubstr("written (bilinear)"));
}

// --all-bands writes a source of one band under its own name.
TEST_F(RecipeTest, AllBandsKeepsTheNameOfASourceOfOneBand) {
    const ProgramRun single = RunGridExport({"--all-bands", dir / "classes.tif", dir / "out.asc"});
    ASSERT_EQ(single.ending, Exited(0)) << single.errors;
    EXPECT_TRUE(std::filesystem::exists(dir / "out.asc"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out_b1.asc"));
    const ProgramRun stack = Stack("stack", {"--all-bands"}, {dir / "classes.tif", dir / "bands.tif"});
    ASSERT_EQ(stack.ending, Exited(0)) << stack.errors;
    std::set<std::string> names;
    for (const auto& [name, bytes] : GridsOf(dir / "stack")) {
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"bands_b1.asc", "bands_b1.prj", "bands_b2.asc", "bands_b2.prj",
                                            "bands_b3.asc", "bands_b3.prj", "classes.asc", "classes.prj"}));
}

// --categorical names its source however the path is spelled or linked: the same file.
TEST_F(RecipeTest, ACategoricalSourceIsTheSameFileHoweverItIsNamed) {
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(dir / "classes.tif", dir / "link.tif");
    for (const std::string& spelled :
         {dir / "./classes.tif", dir / "sub/../classes.tif", dir / "link.tif", std::string("classes.tif")}) {
        SCOPED_TRACE(spelled);
        std::filesystem::remove_all(dir / "stack");
        const std::string source =
            spelled == "classes.tif" ? std::filesystem::relative(dir / "classes.tif").string() : dir / "classes.tif";
        const std::string named =
            spelled == "classes.tif" ? std::filesystem::path(dir / "classes.tif").string() : spelled;
        const ProgramRun run = RunGridExport(
            {"--like", dir / "template.tif", "-r", "bilinear", "--categorical", named, "-o", dir / "stack", source});
        ASSERT_EQ(run.ending, Exited(0)) << run.errors;
        EXPECT_THAT(run.errors, HasSubstr("written (nearest)"));
    }
}

}  // namespace
}  // namespace e2e
