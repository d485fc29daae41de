// gridexport --check-stack on folders that GDAL's AAIGrid driver and gridexport's own stack export wrote: the exit
// status, the warnings that name each file and what differs, and the line per grid of the progress mode.
#include "GdalDataset.h"
#include "GridExportProgram.h"
#include "ProgressLog.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_utils.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// 6 x 4 float cells of 25 m in UTM zone 33 north, its west edge at `west`, its cells `height` m high.
RasterRecipe Grid(double west = 500000.0, double height = 25.0) {
    RasterRecipe recipe;
    recipe.geoTransform = {west, 25.0, 0.0, 6000100.0, 0.0, -height};
    recipe.noData = -9999.0;
    recipe.cell = [](int, int column, int row) { return column + 10.0 * row; };
    return recipe;
}

// GDAL's own ESRI ASCII grid of `recipe`, with its .prj.
void WriteGdalGrid(const fakes::TempDir& dir, const std::string& name, const RasterRecipe& recipe,
                   const std::vector<std::string>& options = {}) {
    const std::string tif = dir / (name + ".tif");
    WriteRaster(tif, recipe);
    const DatasetPtr source(GDALOpen(tif.c_str(), GA_ReadOnly));
    CPLStringList arguments;
    arguments.AddString("-of");
    arguments.AddString("AAIGrid");
    for (const std::string& option : options) {
        arguments.AddString(option.c_str());
    }
    GDALTranslateOptions* translate = GDALTranslateOptionsNew(arguments.List(), nullptr);
    const DatasetPtr grid(GDALTranslate((dir / ("grids/" + name + ".asc")).c_str(), source.get(), translate, nullptr));
    GDALTranslateOptionsFree(translate);
    if (!grid) {
        throw std::runtime_error(std::string("GDAL cannot write the grid: ") + CPLGetLastErrorMsg());
    }
}

// The "grid" lines of the progress mode.
std::vector<std::string> GridLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("grid ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

class StackCheckTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(dir / "grids"); }

    ProgramRun Check(const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--check-stack", dir / "grids"});
        return RunGridExport(arguments, Input::pipe);
    }

    fakes::TempDir dir;
};

TEST_F(StackCheckTest, GdalGridsOfOneGridPass) {
    for (const char* name : {"a", "b", "c"}) {
        WriteGdalGrid(dir, name, Grid());
    }
    const ProgramRun run = Check({"--porcelain"});
    EXPECT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_THAT(run.errors, Not(HasSubstr("warning")));
    const ProgressLog log = ReadProgressLog(run.output);
    ASSERT_TRUE(log.end);
    EXPECT_EQ(log.end->status, "checked");
    EXPECT_THAT(log.end->text, HasSubstr("the 3 grids in " + dir / "grids" + " describe one grid"));
    EXPECT_THAT(GridLines(run.output),
                ElementsAre("grid 1 ok ncols=6 nrows=4 xllcorner=500000 yllcorner=6000000 cellsize=25 nodata=-9999 "
                            "prj=same differs=- header=- cells=24 data=24 " +
                                dir / "grids/a.asc",
                            StartsWith("grid 2 ok "), StartsWith("grid 3 ok ")));
}

TEST_F(StackCheckTest, NamesTheGridShiftedByHalfACell) {
    WriteGdalGrid(dir, "a", Grid());
    WriteGdalGrid(dir, "b", Grid(500012.5));
    WriteGdalGrid(dir, "c", Grid());
    const ProgramRun run = Check({"--porcelain"});
    EXPECT_EQ(run.ending, Exited(1));
    EXPECT_THAT(run.errors, HasSubstr("gridexport: warning: b.asc: xllcorner 500012.5 where the others have 500000 "
                                      "(half a cell, 12.5 of 25)\n"));
    EXPECT_THAT(run.errors, HasSubstr("1 of the 3 grids in " + dir / "grids" + " is not fit for one stack"));
    EXPECT_THAT(
        GridLines(run.output),
        ElementsAre(StartsWith("grid 1 ok "), AllOf(StartsWith("grid 2 problem "), HasSubstr(" differs=xllcorner ")),
                    StartsWith("grid 3 ok ")));
    const ProgressLog log = ReadProgressLog(run.output);
    ASSERT_TRUE(log.end);
    EXPECT_EQ(log.end->status, "failed");
    EXPECT_EQ(log.end->code, 1);
}

// GDAL writes dx and dy for cells that are not square (without FORCE_CELLSIZE), which modelling tools do not read.
TEST_F(StackCheckTest, NamesGdalsDxAndDy) {
    WriteGdalGrid(dir, "a", Grid(500000.0, 20.0), {"-co", "FORCE_CELLSIZE=NO"});
    WriteGdalGrid(dir, "b", Grid(500000.0, 20.0), {"-co", "FORCE_CELLSIZE=NO"});
    const ProgramRun run = Check({"--porcelain"});
    EXPECT_EQ(run.ending, Exited(1));
    EXPECT_THAT(run.errors, HasSubstr("warning: a.asc: dx 25 and dy 20 instead of cellsize"));
    EXPECT_THAT(run.errors, HasSubstr("warning: b.asc: dx 25 and dy 20 instead of cellsize"));
    EXPECT_THAT(GridLines(run.output), ElementsAre(AllOf(StartsWith("grid 1 problem "), HasSubstr(" cellsize=25,20 "),
                                                         HasSubstr(" differs=- header=dx-dy ")),
                                                   StartsWith("grid 2 problem ")));
}

TEST_F(StackCheckTest, NamesTheGridWithoutPrjAndTheOneInAnotherSystem) {
    for (const char* name : {"a", "b", "c", "d"}) {
        WriteGdalGrid(dir, name, Grid());
    }
    std::filesystem::remove(dir / "grids/b.prj");
    fakes::WriteFile(dir / "grids/d.prj", R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",)"
                                          R"(SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],)"
                                          R"(UNIT["Degree",0.0174532925199433]])");
    const ProgramRun run = Check();
    EXPECT_EQ(run.ending, Exited(1));
    EXPECT_THAT(run.errors, HasSubstr("warning: b.asc: no b.prj beside it"));
    EXPECT_THAT(run.errors, HasSubstr("warning: d.asc: d.prj states another coordinate system than the 2 .prj "
                                      "files like a.prj"));
    EXPECT_THAT(run.errors, Not(HasSubstr("a.asc:")));
}

// The stack export's own folder, ours beside GDAL's grid of the same template: one grid, whose .prj files are the
// same system though the writers round the degree differently.
TEST_F(StackCheckTest, OwnStackBesideGdalsGridPasses) {
    RasterRecipe shifted = Grid(500007.0);
    WriteRaster(dir / "template.tif", Grid());
    WriteRaster(dir / "shifted.tif", shifted);
    WriteRaster(dir / "other.tif", Grid(499993.0, 20.0));
    const ProgramRun stack = RunGridExport(
        {"-q", "--like", dir / "template.tif", "-o", dir / "grids", dir / "shifted.tif", dir / "other.tif"});
    ASSERT_EQ(stack.ending, Exited(0)) << stack.errors;
    WriteGdalGrid(dir, "template", Grid());

    const ProgramRun run = Check();
    EXPECT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_THAT(run.errors, HasSubstr("the 3 grids in " + dir / "grids" + " describe one grid"));

    std::filesystem::remove(dir / "grids/other.prj");
    const ProgramRun missing = Check({"-q"});
    EXPECT_EQ(missing.ending, Exited(1));
    EXPECT_THAT(missing.errors, HasSubstr("warning: other.asc: no other.prj beside it"));
}

TEST_F(StackCheckTest, NamesHeadersThatToolsCannotRead) {
    WriteGdalGrid(dir, "a", Grid());
    const std::string rows = "1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n";
    fakes::WriteFile(
        dir / "grids/centre.asc",
        "NCOLS 6\nNROWS 4\nXLLCENTER 500012.5\nYLLCENTER 6000012.5\nCELLSIZE 25\nNODATA_VALUE -9999\n" + rows);
    fakes::WriteFile(
        dir / "grids/comma.asc",
        "ncols 6\nnrows 4\nxllcorner 500000,0\nyllcorner 6000000\ncellsize 25\nNODATA_value -9999\n" + rows);
    fakes::WriteFile(dir / "grids/caf\xE9.asc", "ncols 6\nnrows 4\n" + rows);
    for (const char* name : {"centre.prj", "comma.prj", "caf\xE9.prj"}) {
        std::filesystem::copy_file(dir / "grids/a.prj", dir / (std::string("grids/") + name));
    }
    const ProgramRun run = Check({"--porcelain"});
    EXPECT_EQ(run.ending, Exited(1));
    EXPECT_THAT(run.errors, HasSubstr("warning: centre.asc: the centre of the lower-left cell (xllcenter, "
                                      "yllcenter) instead of its corner"));
    EXPECT_THAT(run.errors, HasSubstr("warning: comma.asc: a decimal comma in xllcorner 500000,0"));
    EXPECT_THAT(run.errors, HasSubstr("warning: caf\\xE9.asc: no cellsize line; no xllcorner line"));
    EXPECT_THAT(run.errors, Not(HasSubstr("centre.asc: xllcorner")));
    EXPECT_THAT(GridLines(run.output),
                ElementsAre(StartsWith("grid 1 ok "),
                            AllOf(StartsWith("grid 2 unreadable ncols=6 nrows=4 xllcorner=- "),
                                  HasSubstr(dir / "grids/caf\\xE9.asc")),
                            AllOf(StartsWith("grid 3 problem "), HasSubstr(" xllcorner=500000 yllcorner=6000000 "),
                                  HasSubstr(" header=centre ")),
                            AllOf(StartsWith("grid 4 problem "), HasSubstr(" header=decimal-comma "))));
}

TEST_F(StackCheckTest, RefusesWhatIsNoFolderOfGrids) {
    fakes::WriteFile(dir / "grids/notes.txt", "no grid\n");
    std::filesystem::create_directory(dir / "grids/sub.asc");
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{"--check-stack", dir / "grids"}, 1, "the folder " + dir / "grids" + " holds no .asc file"},
        {{"--check-stack", dir / "grids/notes.txt"}, 2, "not a folder: " + dir / "grids/notes.txt"},
        {{"--check-stack", dir / "nowhere"}, 2, "no such folder: " + dir / "nowhere"},
        {{"--check-stack"}, 2, "option --check-stack needs a value"},
        {{"--check-stack", dir / "grids", "out.asc"}, 2, "--check-stack DIR takes no SOURCE"},
        {{"--like", dir / "t.tif", "--check-stack", dir / "grids"}, 2, "--check-stack DIR takes no SOURCE"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunGridExport(c.arguments);
        EXPECT_EQ(run.ending, Exited(c.code)) << c.message;
        EXPECT_THAT(run.errors, HasSubstr("gridexport: " + c.message)) << c.message;
    }
}

}  // namespace
}  // namespace e2e
