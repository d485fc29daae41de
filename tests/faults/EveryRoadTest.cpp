// SPDX-License-Identifier: MIT
// Each guard of an export holds whichever road a source takes: exported alone to DEST, onto a template to DEST
// (--like), or as a source of a stack (--like -o DIR). The sources are real GeoTIFFs; the failures are real
// (a source cut short in a middle band, a name that is not UTF-8, a destination that is a folder).
#include "FaultFixture.h"
#include "HiddenNameIn.h"
#include "Rasters.h"
#include "Roads.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace faults {
namespace {

class EveryRoad : public OnEveryRoad {
protected:
    void SetUp() override { WriteGeoTiff(templatePath, {.width = 64, .height = 48}); }

    // A source whose band from row 1024 on lies past the end of the file; the template takes its grid, so that
    // a warp reads the damaged rows too.
    std::string CutShortSource(const std::string& name) const {
        const std::string path = sources / (name + ".tif");
        const GeoTiffSpec spec{.width = 4096, .height = 2304, .stripRows = 256, .compression = "DEFLATE"};
        WriteGeoTiff(path, spec);
        WriteGeoTiff(templatePath, spec);
        CutShort(path, StripOffset(path, 1024) + 16);
        return path;
    }
};

TEST_P(EveryRoad, AReadOnlySourceExportsAndStaysAsItWas) {
    const std::string source = sources / "locked.tif";
    WriteGeoTiff(source, {});
    ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
    const std::string before = fakes::ReadFile(source);

    const ProgramRun run = RunGridExport(Arguments(source, "locked", {"-q"}));

    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Names(out.path()), Kept({"locked.asc", "locked.prj"}));
    EXPECT_EQ(fakes::ReadFile(source), before);
}

// The earlier grid, its projection file and the file behind a link at the grid's name all stay as they were,
// and no hidden file is left.
TEST_P(EveryRoad, AFailedExportLeavesEveryEarlierFileAsItWas) {
    const std::string source = CutShortSource("grid");
    fakes::WriteFile(out / "precious.txt", "a file behind a link");
    std::filesystem::create_symlink(out / "precious.txt", out / "grid.asc");
    fakes::WriteFile(out / "grid.prj", "an earlier export's");

    const ProgramRun run = RunGridExport(Arguments(source, "grid", {"-q"}));

    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(fakes::HiddenNameIn(run.errors), std::nullopt) << "a hidden name shown: " << run.errors;
    EXPECT_EQ(Names(out.path()), (std::set<std::string>{"grid.asc", "grid.prj", "precious.txt"}));
    EXPECT_TRUE(std::filesystem::is_symlink(out / "grid.asc"));
    EXPECT_EQ(fakes::ReadFile(out / "precious.txt"), "a file behind a link");
    EXPECT_EQ(fakes::ReadFile(out / "grid.prj"), "an earlier export's");
}

TEST_P(EveryRoad, ANameThatIsNotUtf8IsRefusedBeforeAnythingIsWritten) {
    const std::string source = sources / "bad\xFF.tif";
    WriteGeoTiff(source, {});

    const ProgramRun run = RunGridExport(Arguments(source, "out", {"-q"}));

    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("is not valid UTF-8"), std::string::npos) << run.errors;
    EXPECT_EQ(Names(out.path()), std::set<std::string>{});
}

TEST_P(EveryRoad, ADestinationThatIsAFolderIsNamedInPlainWords) {
    const std::string source = sources / "dem.tif";
    WriteGeoTiff(source, {});
    std::filesystem::create_directory(out / "dem.asc");

    const ProgramRun run = RunGridExport(Arguments(source, "dem", {"-q"}));

    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("cannot create " + out / "dem.asc" + ": a folder has that name"), std::string::npos)
        << run.errors;
    EXPECT_EQ(Names(out.path()), std::set<std::string>{"dem.asc"});
}

// A grid without a coordinate system, written beside the projection file of an earlier grid, takes that file
// away: it would describe another grid.
TEST_P(EveryRoad, AStaleProjectionFileGoesWithTheNewGridWithoutASystem) {
    WriteGeoTiff(templatePath, {.width = 64, .height = 48, .srs = ""});
    const std::string source = sources / "plain.tif";
    WriteGeoTiff(source, {.srs = ""});
    fakes::WriteFile(out / "plain.prj", "an earlier grid's system");

    const ProgramRun run = RunGridExport(Arguments(source, "plain"));

    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("removed " + out / "plain.prj"), std::string::npos) << run.errors;
    EXPECT_EQ(Names(out.path()), Kept({"plain.asc"}));
}

// A source without a system, read with the one the user states: exported (and placed on the template's grid) in
// it, its file untouched. A text that is no system is refused before anything is written.
TEST_P(EveryRoad, AStatedSourceSystemIsTheSourcesSystem) {
    const std::string source = sources / "nosystem.tif";
    WriteGeoTiff(source, {.srs = ""});
    const std::string before = fakes::ReadFile(source);

    const ProgramRun run = RunGridExport(Arguments(source, "nosystem", {"-q", "-s", "EPSG:32633"}));

    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(fakes::ReadFile(out / "nosystem.prj").find("UTM_Zone_33N"), std::string::npos);
    EXPECT_EQ(fakes::ReadFile(source), before);

    const ProgramRun refused = RunGridExport(Arguments(source, "other", {"-q", "-s", "EPSG:999999"}));
    EXPECT_EQ(refused.status, 1) << refused.errors;
    EXPECT_NE(refused.errors.find("EPSG:999999"), std::string::npos) << refused.errors;
    EXPECT_EQ(Names(out.path()), Kept({"nosystem.asc", "nosystem.prj"}));
}

// A source without a system is refused once on standard error, with the remedy: as a warning when the display is
// quiet, else in the stack's table; alone, by the outcome. Reprojected alone, it has nothing to reproject from.
TEST_P(EveryRoad, ASourceWithoutASystemIsRefusedOnceWithTheRemedy) {
    const std::string source = sources / "nosystem.tif";
    WriteGeoTiff(source, {.srs = ""});
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        std::vector<std::string> options;
        if (quiet) {
            options.emplace_back("-q");
        }
        if (GetParam().road == Road::single) {
            options.insert(options.end(), {"-t", "EPSG:4326"});
        }
        const ProgramRun run = RunGridExport(Arguments(source, "nosystem", options));

        EXPECT_EQ(run.status, 1) << run.errors;
        std::size_t named = 0;
        for (std::size_t at = run.errors.find("has no coordinate system"); at != std::string::npos;
             at = run.errors.find("has no coordinate system", at + 1)) {
            ++named;
        }
        EXPECT_EQ(named, 1U) << run.errors;
        EXPECT_NE(run.errors.find("state its system with -s, or source_crs in a recipe"), std::string::npos)
            << run.errors;
        EXPECT_EQ(Names(out.path()), std::set<std::string>{});
    }
}

// The warnings of how a source was read reach every road, each once: a colour image blended to grey, and a system
// stated over the one the file states itself (naming the file's), but not over a file without one or with that one.
TEST_P(EveryRoad, AGreyBlendAndAReplacedSystemWarnOnce) {
    const auto count = [](const std::string& text, const std::string& phrase) {
        std::size_t found = 0;
        for (std::size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) {
            ++found;
        }
        return found;
    };
    const std::string colour = sources / "colour.tif";
    WriteGeoTiff(colour, {.type = GDT_Byte, .bands = 3, .photometric = "RGB"});
    const ProgramRun grey = RunGridExport(Arguments(colour, "colour", {"-q"}));
    EXPECT_EQ(grey.status, 0) << grey.errors;
    EXPECT_EQ(count(grey.errors, "gridexport: warning: "), 1U) << grey.errors;
    EXPECT_EQ(count(grey.errors, "blended into one grey value"), 1U) << grey.errors;

    const ProgramRun band = RunGridExport(Arguments(colour, "band", {"-q", "-b", "2"}));
    EXPECT_EQ(band.status, 0) << band.errors;
    EXPECT_EQ(count(band.errors, "gridexport: warning: "), 0U) << band.errors;

    const std::string utm = sources / "utm.tif";
    WriteGeoTiff(utm, {});
    // Read as if it lay one zone to the west, the grid no longer covers the template: a stack of it fails its check.
    const ProgramRun replaced = RunGridExport(Arguments(utm, "utm", {"-q", "-s", "EPSG:32632"}));
    EXPECT_EQ(replaced.status, GetParam().road == Road::stack ? 1 : 0) << replaced.errors;
    EXPECT_EQ(count(replaced.errors,
                    "its own coordinate system, WGS 84 / UTM zone 33N (EPSG:32633), which the "
                    "stated one replaced"),
              1U)
        << replaced.errors;

    // A stack's check names the grids that the runs before left in its folder: without them, what is told is this
    // run's own.
    for (const char* earlier : {"colour.asc", "colour.prj"}) {
        std::error_code ignored;
        std::filesystem::remove(out / earlier, ignored);
    }
    const ProgramRun own = RunGridExport(Arguments(utm, "own", {"-q", "-s", "EPSG:32633"}));
    EXPECT_EQ(own.status, 0) << own.errors;
    EXPECT_EQ(count(own.errors, "gridexport: warning: "), 0U) << own.errors;
}

// A volume too small for the grid: refused by the estimate, or failing as the volume fills; either way nothing
// is left on it.
TEST_P(EveryRoad, AVolumeTooSmallKeepsNothing) {
    const GeoTiffSpec spec{.width = 256, .height = 256};
    const std::string source = sources / "grid.tif";
    WriteGeoTiff(source, spec);
    WriteGeoTiff(templatePath, spec);
    const TmpfsMount volume(out / "volume", 512 << 10);
    if (!volume.Mounted()) {
        GTEST_SKIP() << volume.Why();
    }
    std::vector<std::string> arguments = Arguments(source, "volume/grid", {"-q"});
    if (GetParam().road == Road::stack) {
        arguments[arguments.size() - 2] = out / "volume";
    }

    const ProgramRun run = RunGridExport(arguments);

    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("space"), std::string::npos) << run.errors;
    EXPECT_EQ(Names(out / "volume"), std::set<std::string>{});
}

// A netCDF variable and a GeoPackage table are no files of their own: read through a view (a band, a no-data
// value, unpacked, every band, a stated system), the size of the export is still estimated from their container.
TEST_P(EveryRoad, ASubdatasetOrATableTakesEveryViewOption) {
    const std::string tiff = sources / "field.tif";
    WriteGeoTiff(tiff, {});
    const struct {
        const char* driver;
        const char* file;
        const char* option;
        std::string name;
    } containers[] = {
        {"netCDF", "field.nc", nullptr, "NETCDF:\"" + sources / "field.nc" + "\":Band1"},
        {"GPKG", "field.gpkg", "RASTER_TABLE=u", "GPKG:" + sources / "field.gpkg" + ":u"},
    };
    for (const auto& container : containers) {
        const GDALDatasetH source = GDALOpen(tiff.c_str(), GA_ReadOnly);
        ASSERT_NE(source, nullptr);
        char* options[] = {const_cast<char*>(container.option), nullptr};
        const GDALDatasetH copy =
            GDALCreateCopy(GDALGetDriverByName(container.driver), (sources / container.file).c_str(), source, FALSE,
                           options, nullptr, nullptr);
        ASSERT_NE(copy, nullptr) << container.driver;
        GDALClose(copy);
        GDALClose(source);
        for (const std::vector<std::string>& option : std::vector<std::vector<std::string>>{
                 {}, {"-b", "1"}, {"--nodata", "-1"}, {"--unscale"}, {"--all-bands"}, {"-s", "EPSG:32633"}}) {
            SCOPED_TRACE(container.name + " " + ::testing::PrintToString(option));
            std::filesystem::remove_all(out.path());
            std::filesystem::create_directory(out.path());
            std::vector<std::string> arguments{"-q"};
            arguments.insert(arguments.end(), option.begin(), option.end());
            const ProgramRun run = RunGridExport(Arguments(container.name, "field", arguments));
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.errors.find("cannot be read"), std::string::npos) << run.errors;
            const std::set<std::string> names = Names(out.path());
            EXPECT_EQ(names.size(), Kept({}).size() + 2) << ::testing::PrintToString(names);
        }
    }
}

// The refusal names what the grid needs and what the volume has free, in plain units: by the program's check of a
// plain source, and by the module's own test of a compressed one, whose file the check finds small.
TEST_P(EveryRoad, TheFreeSpaceRefusalNamesTheNeedAndTheFreeSpace) {
    const TmpfsMount volume(out / "volume", 512 << 10);
    if (!volume.Mounted()) {
        GTEST_SKIP() << volume.Why();
    }
    const std::regex figures(R"(\(needs [0-9.]+ (kB|MB), [0-9.]+ kB free\))");
    for (const char* compression : {"NONE", "DEFLATE"}) {
        SCOPED_TRACE(compression);
        const GeoTiffSpec spec{
            .width = 300, .height = 300, .compression = compression, .cell = [](int, int) { return 5.5; }};
        const std::string source = sources / (std::string("grid_") + compression + ".tif");
        WriteGeoTiff(source, spec);
        WriteGeoTiff(templatePath, spec);
        std::vector<std::string> arguments = Arguments(source, "volume/grid", {"-q"});
        if (GetParam().road == Road::stack) {
            arguments[arguments.size() - 2] = out / "volume";
        }

        const ProgramRun run = RunGridExport(arguments);

        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_TRUE(std::regex_search(run.errors, figures)) << run.errors;
        EXPECT_EQ(Names(out / "volume"), std::set<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, EveryRoad, everyRoad, RoadName);

// A system stated over a whole stack warns once for each source whose file states another, naming each file's.
TEST(StackStatedSystem, EachSourceWithASystemOfItsOwnWarnsOnce) {
    const fakes::TempDir sources;
    const fakes::TempDir out;
    WriteGeoTiff(sources / "template.tif", {.width = 64, .height = 48, .srs = "EPSG:32632"});
    WriteGeoTiff(sources / "a.tif", {});
    WriteGeoTiff(sources / "b.tif", {.srs = "EPSG:32634"});
    WriteGeoTiff(sources / "plain.tif", {.srs = ""});
    WriteGeoTiff(sources / "same.tif", {.srs = "EPSG:32632"});
    const ProgramRun run =
        RunGridExport({"-q", "-s", "EPSG:32632", "--like", sources / "template.tif", "-o", out / "stack",
                       sources / "a.tif", sources / "b.tif", sources / "plain.tif", sources / "same.tif"});
    EXPECT_EQ(run.status, 0) << run.errors;
    for (const char* named : {"a.tif: the source states its own coordinate system, WGS 84 / UTM zone 33N",
                              "b.tif: the source states its own coordinate system, WGS 84 / UTM zone 34N"}) {
        const std::size_t at = run.errors.find(named);
        EXPECT_NE(at, std::string::npos) << named << "\n" << run.errors;
        EXPECT_EQ(run.errors.find(named, at + 1), std::string::npos) << named << "\n" << run.errors;
    }
    EXPECT_EQ(run.errors.find("plain.tif: the source states"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("same.tif: the source states"), std::string::npos) << run.errors;
}

// Two names that are not UTF-8 would read as one; neither is written, and the stack says so.
TEST(StackNames, TwoNamesThatAreNotUtf8AreBothRefused) {
    const fakes::TempDir sources;
    const fakes::TempDir out;
    WriteGeoTiff(sources / "template.tif", {});
    for (const char* name : {"bad\xFF.tif", "bad\xFE.tif"}) {
        WriteGeoTiff(sources / name, {});
    }
    const ProgramRun run = RunGridExport({"-q", "--like", sources / "template.tif", "-o", out / "stack",
                                          sources / "bad\xFF.tif", sources / "bad\xFE.tif"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("0 of 2 sources written"), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(out / "stack"));
}

// Every level of the output folder that the stack made goes again when nothing was written.
TEST(StackFolder, EveryLevelMadeGoesWhenNothingWasWritten) {
    const fakes::TempDir sources;
    const fakes::TempDir out;
    WriteGeoTiff(sources / "template.tif", {});
    fakes::WriteFile(sources / "notes.tif", "not a raster");
    const ProgramRun run =
        RunGridExport({"-q", "--like", sources / "template.tif", "-o", out / "nest/a/b", sources / "notes.tif"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(Names(out.path()), std::set<std::string>{});
}

}  // namespace
}  // namespace faults
