// SPDX-License-Identifier: MIT
// The recipe that a stack's folder keeps, run again: the same grids byte for byte from the very files read (through
// a symbolic link, inside an archive, a variable of a netCDF file, a template of each kind), a system that a .prj
// stated kept by its text, no culture for a dialect that takes none; and a source that changed since named.
#include "ChildProcess.h"
#include "GridExportProgram.h"
#include "KeptRecipe.h"
#include "StackSources.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <cpl_vsi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Real values on cells finer than the template's, whose values say which file they came from.
RasterRecipe Source(double base) {
    RasterRecipe recipe;
    recipe.width = 90;
    recipe.height = 70;
    recipe.geoTransform = {500500.0, 40.0, 0.0, 5599500.0, 0.0, -40.0};
    recipe.cell = [base](int, int column, int row) { return base + 0.5 * column - 0.25 * row; };
    return recipe;
}

// The grids and projection files of a folder by name, with their bytes, without the recipe that it keeps.
std::map<std::string, std::string> GridsOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != gridexport::keptRecipeName) {
            files[entry.path().filename().string()] = fakes::ReadFile(entry.path().string());
        }
    }
    return files;
}

class KeptRecipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteRaster(dir / "template.tif", StackTemplate());
        WriteRaster(dir / "dem.tif", Source(100.0));
    }

    std::string Kept(const std::string& folder) const { return dir / (folder + "/" + gridexport::keptRecipeName); }

    // The folder's kept recipe run again into `again`; its run.
    ProgramRun Again(const std::string& folder, const std::string& again) {
        return RunGridExport({"--recipe", Kept(folder), "-o", dir / again});
    }

    // Copies the files of the folder into the zip archive `archive`, by GDAL's own file system.
    void Zip(const std::string& archive, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const std::string bytes = fakes::ReadFile(dir / name);
            const std::string member = "/vsizip/" + dir / archive + "/" + name;
            VSILFILE* file = VSIFOpenL(member.c_str(), "wb");
            ASSERT_NE(file, nullptr) << member;
            EXPECT_EQ(VSIFWriteL(bytes.data(), 1, bytes.size(), file), bytes.size());
            ASSERT_EQ(VSIFCloseL(file), 0);
        }
    }

    // A netCDF copy of a raster; false when this GDAL has no netCDF driver.
    bool WriteNetCdf(const std::string& from, const std::string& to) {
        return TranslateRaster(dir / from, dir / to, "netCDF");
    }

    fakes::TempDir dir;
};

// A source named through a symbolic link and '..' is the file that the system reads (the link's target's parent
// holds it), not the file that the lexical path names: the kept recipe reads that same file again.
TEST_F(KeptRecipeTest, ASourceThroughALinkIsKeptAsTheFileRead) {
    std::filesystem::create_directories(dir / "real/deep");
    WriteRaster(dir / "real/dem.tif", Source(500.0));
    std::filesystem::create_symlink(dir / "real/deep", dir / "lnk");
    fakes::WriteFile(dir / "r.toml",
                     "like = \"template.tif\"\noutput_dir = \"stack\"\n[[source]]\npath = "
                     "\"lnk/../dem.tif\"\n");

    const ProgramRun run = RunGridExport({"-q", "--recipe", dir / "r.toml"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_THAT(fakes::ReadFile(Kept("stack")), HasSubstr("path = '" + dir / "real/dem.tif" + "'"));
    const ProgramRun again = Again("stack", "again");
    ASSERT_EQ(again.ending, Exited(0)) << again.errors;
    EXPECT_EQ(GridsOf(dir / "again"), GridsOf(dir / "stack"));
    EXPECT_THAT(again.errors, Not(HasSubstr("source-changed")));
}

// A zipped source and a zipped template, named from the recipe's folder (not the working folder), are kept whole
// with the archive's absolute path, and read again from it.
TEST_F(KeptRecipeTest, AZippedSourceAndTemplateFromTheRecipesFolder) {
    Zip("maps.zip", {"template.tif", "dem.tif"});
    fakes::WriteFile(dir / "r.toml",
                     "like = \"/vsizip/maps.zip/template.tif\"\noutput_dir = \"stack\"\n"
                     "[[source]]\npath = \"/vsizip/maps.zip/dem.tif\"\n");
    ASSERT_NE(std::filesystem::current_path(), dir.path());

    const ProgramRun run = RunGridExport({"-q", "--recipe", dir / "r.toml"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    const std::string kept = fakes::ReadFile(Kept("stack"));
    EXPECT_THAT(kept, HasSubstr("like = '/vsizip/" + dir / "maps.zip/template.tif'"));
    EXPECT_THAT(kept, HasSubstr("path = '/vsizip/" + dir / "maps.zip/dem.tif'"));
    const ProgramRun plain =
        RunGridExport({"-q", "--like", dir / "template.tif", "-o", dir / "plain", dir / "dem.tif"});
    ASSERT_EQ(plain.ending, Exited(0)) << plain.errors;
    EXPECT_EQ(GridsOf(dir / "stack"), GridsOf(dir / "plain"));
    const ProgramRun again = Again("stack", "again");
    ASSERT_EQ(again.ending, Exited(0)) << again.errors;
    EXPECT_EQ(GridsOf(dir / "again"), GridsOf(dir / "stack"));
}

// A variable of a netCDF file, as the source and as the template, is kept whole and read again.
TEST_F(KeptRecipeTest, ASubdatasetSourceAndTemplate) {
    if (!WriteNetCdf("dem.tif", "dem.nc") || !WriteNetCdf("template.tif", "template.nc")) {
        GTEST_SKIP() << "this GDAL has no netCDF driver";
    }
    fakes::WriteFile(dir / "r.toml",
                     "like = 'NETCDF:\"template.nc\":Band1'\noutput_dir = \"stack\"\n"
                     "[[source]]\npath = 'NETCDF:\"dem.nc\":Band1'\n");
    const ProgramRun run = RunGridExport({"-q", "--recipe", dir / "r.toml"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_THAT(fakes::ReadFile(Kept("stack")), HasSubstr("path = 'NETCDF:\"" + dir / "dem.nc" + "\":Band1'"));
    const ProgramRun again = Again("stack", "again");
    ASSERT_EQ(again.ending, Exited(0)) << again.errors;
    EXPECT_EQ(GridsOf(dir / "again"), GridsOf(dir / "stack"));
}

// A member that an archive does not hold, a missing archive, or a variable that a file does not hold, is refused as
// a missing file is: a usage error naming the recipe's line and what is missing, before anything is written.
TEST_F(KeptRecipeTest, AMissingMemberOrVariableIsRefusedFirst) {
    Zip("maps.zip", {"dem.tif"});
    const bool netCdf = WriteNetCdf("dem.tif", "dem.nc");
    const struct {
        const char* name;
        std::string path;
        std::string expected;
    } cases[] = {
        {"a member", "/vsizip/maps.zip/gone.tif", "r.toml:6: path: no gone.tif in /vsizip/" + dir / "maps.zip"},
        {"an archive", "/vsizip/gone.zip/dem.tif", "r.toml:6: path: no such file: " + dir / "gone.zip\n"},
        {"a variable", "NETCDF:\"dem.nc\":tas", "r.toml:6: path: no tas in " + dir / "dem.nc"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        if (each.path.rfind("NETCDF", 0) == 0 && !netCdf) {
            continue;
        }
        fakes::WriteFile(dir / "r.toml",
                         "like = \"template.tif\"\noutput_dir = \"stack\"\n[[source]]\npath = "
                         "\"dem.tif\"\n[[source]]\npath = '" +
                             each.path + "'\n");
        const ProgramRun run = RunGridExport({"-q", "--recipe", dir / "r.toml"});
        EXPECT_EQ(run.ending, Exited(2)) << run.errors;
        EXPECT_THAT(run.errors, HasSubstr(each.expected));
        EXPECT_FALSE(std::filesystem::exists(dir / "stack"));
    }
}

// A source rewritten since the folder kept its recipe is named in a warning with what changed; the run goes on.
TEST_F(KeptRecipeTest, ASourceThatChangedSinceIsNamed) {
    const ProgramRun run = RunGridExport({"-q", "--like", dir / "template.tif", "-o", dir / "stack", dir / "dem.tif"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    const std::string before = fakes::ReadFile(dir / "dem.tif");
    WriteRaster(dir / "dem.tif", Source(200.0));
    ASSERT_NE(fakes::ReadFile(dir / "dem.tif"), before);

    const ProgramRun again = RunGridExport({"--porcelain", "--recipe", Kept("stack"), "-o", dir / "again"});
    ASSERT_EQ(again.ending, Exited(0)) << again.errors;
    // The kept recipe's line of the source, the file, and what changed.
    EXPECT_THAT(again.output, HasSubstr("warning source-changed " + Kept("stack") + ":"));
    EXPECT_THAT(again.output, HasSubstr(dir / "dem.tif has changed since the recipe was kept: its "));
    EXPECT_THAT(again.output, HasSubstr("modification time ("));
    EXPECT_THAT(again.errors, HasSubstr("gridexport: warning: "));
    EXPECT_NE(GridsOf(dir / "again"), GridsOf(dir / "stack"));
}

// A coordinate system that a .prj stated is kept by its text: the recipe runs the same once the file is gone.
TEST_F(KeptRecipeTest, ASystemOfAPrjFileOutlivesTheFile) {
    RasterRecipe without = Source(100.0);
    without.srs = "";
    WriteRaster(dir / "nosys.tif", without);
    OGRSpatialReference utm;
    ASSERT_EQ(utm.importFromEPSG(32633), OGRERR_NONE);
    char* wkt = nullptr;
    ASSERT_EQ(utm.exportToWkt(&wkt), OGRERR_NONE);
    fakes::WriteFile(dir / "utm.prj", wkt);
    CPLFree(wkt);
    fakes::WriteFile(dir / "r.toml",
                     "like = \"template.tif\"\noutput_dir = \"stack\"\n[[source]]\npath = "
                     "\"nosys.tif\"\nsource_crs = \"utm.prj\"\n");
    const ProgramRun run = RunGridExport({"-q", "--recipe", dir / "r.toml"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_THAT(fakes::ReadFile(Kept("stack")), HasSubstr("source_crs = 'PROJCS["));

    std::filesystem::remove(dir / "utm.prj");
    const ProgramRun again = Again("stack", "again");
    ASSERT_EQ(again.ending, Exited(0)) << again.errors;
    EXPECT_EQ(GridsOf(dir / "again"), GridsOf(dir / "stack"));
}

// The ArcView dialect writes its numbers in no culture: its recipe keeps none, and runs the same under another.
TEST_F(KeptRecipeTest, AnArcViewRecipeRunsUnderAnotherCulture) {
    if (std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> german(
            newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr), &freelocale);
        german == nullptr) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    const auto runUnder = [&](const std::string& locale, const std::vector<std::string>& arguments) {
        ChildProcess child(GRIDEXPORT_PROGRAM, arguments, {"LC_ALL=" + locale, "LANG=" + locale});
        const std::optional<Ending> ending = child.Wait(std::chrono::minutes(1));
        if (!ending) {
            throw std::runtime_error("gridexport did not end within a minute");
        }
        return ProgramRun{*ending, child.Output(), child.Errors()};
    };
    const ProgramRun run = runUnder(
        "de_DE.UTF-8", {"-q", "-f", "arcview", "--like", dir / "template.tif", "-o", dir / "stack", dir / "dem.tif"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_THAT(fakes::ReadFile(Kept("stack")), Not(HasSubstr("culture")));
    const ProgramRun again = runUnder("C", {"-q", "--recipe", Kept("stack"), "-o", dir / "again"});
    ASSERT_EQ(again.ending, Exited(0)) << again.errors;
    EXPECT_EQ(GridsOf(dir / "again"), GridsOf(dir / "stack"));
}

// A recipe that its reader may not read is named with why, as that reader (root reads any file).
TEST_F(KeptRecipeTest, ARecipeThatCannotBeReadIsNamed) {
    constexpr unsigned nobody = 65534;
    fakes::WriteFile(dir / "r.toml",
                     "like = \"template.tif\"\noutput_dir = \"stack\"\n[[source]]\npath = "
                     "\"dem.tif\"\n");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::permissions(dir / "r.toml", std::filesystem::perms::none);
    std::vector<std::string> arguments{"--recipe", dir / "r.toml"};
    std::string program = GRIDEXPORT_PROGRAM;
    if (::geteuid() == 0) {
        arguments.insert(arguments.begin(), {"--reuid=" + std::to_string(nobody), "--regid=" + std::to_string(nobody),
                                             "--clear-groups", program});
        program = "/usr/bin/setpriv";
        if (!std::filesystem::exists(program)) {
            GTEST_SKIP() << "no setpriv to run as an unprivileged user";
        }
    }
    ChildProcess child(program, arguments);
    const std::optional<Ending> ending = child.Wait(std::chrono::minutes(1));
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Exited(2)) << child.Errors();
    EXPECT_THAT(child.Errors(), HasSubstr("the recipe " + dir / "r.toml" + " cannot be read: Permission denied"));
    EXPECT_FALSE(std::filesystem::exists(dir / "stack"));
}

}  // namespace
}  // namespace e2e
