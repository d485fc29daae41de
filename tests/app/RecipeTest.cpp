// SPDX-License-Identifier: MIT
// A recipe: its keys as the run's settings and each source's, paths from its folder, the options beside it that
// override it, and every fault named by the file, the line and the key.

#include "ExportJob.h"
#include "KeptRecipe.h"
#include "Options.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using gridexport::ParseOptions;
using gridexport::UsageError;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives each test a fresh folder with the files its recipes name. The recipe lies in the subfolder
// data, not in the test's working directory, so a path resolved from the wrong place points
// elsewhere and the test fails.
class RecipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "data");
        // Empty files are enough: building a job checks that the paths exist but reads no raster
        // from them.
        for (const char* file : {"data/tpl.tif", "data/dem.tif", "data/soil.tif", "data/climate.nc"}) {
            fakes::WriteFile(dir / file, "");
        }
        // A recipe's coordinate system is one that the sources can be read with.
        fakes::WriteFile(dir / "data/t.prj", "EPSG:32633");
        // Two files whose stems differ only in case. They lie in separate folders so that they
        // stay two files on a disk that ignores case, where one folder could hold just one of
        // them.
        std::filesystem::create_directories(dir.path() / "data/A");
        std::filesystem::create_directories(dir.path() / "data/B");
        fakes::WriteFile(dir / "data/A/DEM.tif", "");
        fakes::WriteFile(dir / "data/B/dem.tif", "");
    }

    // The recipe `text` at data/r.toml, its path.
    std::string Recipe(const std::string& text) {
        // Each call overwrites the same file, so a path returned earlier then leads to the newest
        // text. Parse a recipe before writing the next.
        fakes::WriteFile(dir / "data/r.toml", text);
        return dir / "data/r.toml";
    }

    // Returns the message of the UsageError that the arguments lead to. An accepted list adds a
    // failure and returns an empty text, so the caller's own expectation fails as well.
    std::string UsageOf(const std::vector<std::string>& arguments) {
        try {
            // Runs both stages, as some faults are found while the options are parsed and others
            // while the job is built from them. The caller does not need to know which.
            gridexport::JobOf(ParseOptions(arguments));
        } catch (const UsageError& error) {
            return error.message;
        }
        ADD_FAILURE() << "no usage error";
        return {};
    }

    fakes::TempDir dir;
};

// Sets every key to a value other than its default where one is known, so that a key that is read
// but not stored shows up.
TEST_F(RecipeTest, TheTopLevelKeysAreTheRunsSettings) {
    const std::string recipe = Recipe(R"(like = "tpl.tif"
output_dir = "stack"
format = "arcgis"
culture = "de_DE.UTF-8"
nodata = -9999
mask = true
prune = true
resampling = "cubic"
jobs = 3
band = 2
source_crs = "EPSG:32633"
unscale = true

[[source]]
path = "dem.tif"
)");
    // ParseOptions reads the recipe itself, so the settings are in the options before any job is
    // built.
    const gridexport::Options options = ParseOptions({"--recipe", recipe});
    // Relative paths are taken from the recipe's folder: tpl.tif becomes data/tpl.tif under the
    // temporary folder. The output folder follows the same rule although it does not exist yet.
    EXPECT_EQ(options.like, dir / "data/tpl.tif");
    EXPECT_EQ(options.outputDir, dir / "data/stack");
    EXPECT_EQ(options.format, &arcGISDialect);
    EXPECT_EQ(options.culture, "de_DE.UTF-8");
    // The recipe writes a TOML integer, and the option holds a floating-point number, so both
    // kinds of number must be taken.
    EXPECT_EQ(options.noData, -9999.0);
    EXPECT_TRUE(options.mask);
    EXPECT_TRUE(options.prune);
    EXPECT_EQ(options.resampling, "cubic");
    EXPECT_EQ(options.jobs, 3U);
    EXPECT_EQ(options.band, 2);
    EXPECT_EQ(options.sourceSystem, "EPSG:32633");
    EXPECT_TRUE(options.unscale);
    EXPECT_THAT(options.sources, ElementsAre(dir / "data/dem.tif"));
}

// Four sources under the same run settings: one with no keys of its own, one that replaces most of
// them, a subdataset with all bands, and a categorical one. The first path appears twice, which
// works because the second has a name and so another output file.
TEST_F(RecipeTest, EachSourceTakesItsOwnKeysOverTheRuns) {
    const std::string recipe = Recipe(R"(like = "tpl.tif"
output_dir = "stack"
band = 2
resampling = "bilinear"
source_crs = "EPSG:4326"

[[source]]
path = "dem.tif"

[[source]]
path = "dem.tif"
band = 4
name = "nir"
source_crs = "t.prj"

[[source]]
path = 'NETCDF:"climate.nc":tas'
all_bands = true
unscale = true

[[source]]
path = "soil.tif"
categorical = true
resampling = "cubic"
)");
    // The run's settings are merged into each source here, in JobOf. The job's sources keep the
    // recipe's order, which the indexes below rely on.
    const gridexport::ExportJob job = gridexport::JobOf(ParseOptions({"--recipe", recipe}));
    // Stops the test on a wrong count, since the indexing below would otherwise read past the end.
    ASSERT_EQ(job.sources.size(), 4U);
    EXPECT_EQ(job.templatePath, dir / "data/tpl.tif");
    EXPECT_EQ(job.folder, dir / "data/stack");
    // With no keys of its own the source takes band 2, EPSG:4326 and bilinear from the top. The
    // name stays empty, as there is no setting for the run to inherit.
    const SourceSettings& run = job.sources[0];
    EXPECT_EQ(run.path, dir / "data/dem.tif");
    EXPECT_EQ(run.band, 2);
    EXPECT_EQ(run.system, "EPSG:4326");
    EXPECT_EQ(run.resampling, Resampling::bilinear);
    EXPECT_EQ(run.name, "");
    const SourceSettings& nir = job.sources[1];
    EXPECT_EQ(nir.band, 4);
    EXPECT_EQ(nir.name, "nir");
    // A coordinate system of a .prj of the recipe's folder.
    EXPECT_EQ(nir.system, dir / "data/t.prj");
    const SourceSettings& field = job.sources[2];
    // Only the file inside the quotes is placed in the recipe's folder; the driver prefix and the
    // variable stay as written. In this expression the slash binds tighter than the plus, so the
    // path is joined first and the texts are added around it.
    EXPECT_EQ(field.path, "NETCDF:\"" + dir / "data/climate.nc" + "\":tas");
    EXPECT_TRUE(field.allBands);
    // The source's all_bands sets aside the run's band 2, leaving 0. That is no conflict, unlike
    // both keys within one source, which is refused.
    EXPECT_EQ(field.band, 0);
    EXPECT_TRUE(field.unscale);
    const SourceSettings& soil = job.sources[3];
    EXPECT_TRUE(soil.categorical);
    // A resampling that the source names itself is kept for a categorical source as well, and
    // replaces the run's bilinear.
    EXPECT_EQ(soil.resampling, Resampling::cubic);
    // The third source set unscale for itself. A key of one table must not carry over into the
    // next.
    EXPECT_FALSE(soil.unscale);
}

// The order of strength is the source's own key, then the command line, then the recipe's top
// level.
TEST_F(RecipeTest, AnOptionBesideTheRecipeOverridesItsSetting) {
    const std::string recipe = Recipe(R"(like = "tpl.tif"
output_dir = "stack"
format = "arcgis"
nodata = -9999
jobs = 3

[[source]]
path = "dem.tif"
band = 1
)");
    const gridexport::Options options =
        ParseOptions({"--recipe", recipe, "-o", "elsewhere", "-f", "arcview", "--nodata", "0.5", "--mask", "-b", "3"});
    // A path from the command line stays as typed. Only paths written in the recipe are taken from
    // the recipe's folder.
    EXPECT_EQ(options.outputDir, "elsewhere");
    EXPECT_EQ(options.format, &arcViewDialect);
    EXPECT_EQ(options.noData, 0.5);
    EXPECT_TRUE(options.mask);
    // No option touches the jobs, so the recipe's value remains. An override replaces single
    // settings, not the recipe as a whole.
    EXPECT_EQ(options.jobs, 3U);
    // The source's own key stands over both.
    EXPECT_EQ(gridexport::JobOf(options).sources.front().band, 1);
}

// Each case holds a recipe with one fault and the start of the message due. The position must
// point at the key at fault, which for a clash of two outputs is the later source, with the
// earlier one's line named in the text.
TEST_F(RecipeTest, AFaultIsNamedByTheFileTheLineAndTheKey) {
    const std::string head = "like = \"tpl.tif\"\noutput_dir = \"stack\"\n";
    // Builds a dotted key of 40001 parts, 80 KB in all. It must be refused by a count made before
    // any step that recurses for each part.
    std::string manyParts;
    for (int i = 0; i < 40000; ++i) {
        manyParts += ".a";
    }
    // Wraps the value 1 in 40 inline tables, as {b = {b = 1}} does twice. That is above the limit
    // of 32 levels in the expected message.
    std::string nestedTables = "1";
    for (int i = 0; i < 40; ++i) {
        nestedTables = "{b = " + nestedTables + "}";
    }
    // The expected text is only part of the message, so the path in front and any further advice
    // after it may vary. The name is used for the trace of a failing case.
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"unknown top-level key", head + "colour = 3\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:3: colour: unknown key"},
        {"unknown key of a source", head + "[[source]]\npath = \"dem.tif\"\nbands = 2\n",
         "r.toml:5: bands: unknown key"},
        {"a flag that is a string", head + "mask = \"yes\"\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:3: mask: must be true or false"},
        {"a band that is a string", head + "[[source]]\npath = \"dem.tif\"\nband = \"4\"\n",
         "r.toml:5: band: must be a whole number"},
        {"band 0", head + "[[source]]\npath = \"dem.tif\"\nband = 0\n",
         "r.toml:5: band: the band '0' is not a whole number from 1 to 65536"},
        {"too many jobs", head + "jobs = 1000\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:3: jobs: the number of jobs '1000' is not a whole number from 1 to 256"},
        {"an unknown resampling", head + "[[source]]\npath = \"dem.tif\"\nresampling = \"lanczos\"\n",
         "r.toml:5: resampling: unknown resampling 'lanczos'"},
        {"an unknown format", "format = \"csv\"\n" + head + "[[source]]\npath = \"dem.tif\"\n",
         "r.toml:1: format: unknown format 'csv'"},
        {"a no-data value that is a string", head + "nodata = \"-9999\"\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:3: nodata: must be a number"},
        {"a no-data value that is not finite", head + "nodata = nan\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:3: nodata: must be a finite number"},
        {"a no-data value beyond the floats", head + "nodata = 1e39\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:3: nodata: the no-data value '1e+39' cannot be written"},
        {"a no-data value that six decimals lose", head + "nodata = 1e-7\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:3: nodata: the no-data value '1e-07' cannot be written"},
        {"a source without a path", head + "[[source]]\nname = \"dem\"\n", "r.toml:3: path: each [[source]] needs"},
        {"a missing source", head + "[[source]]\npath = \"gone.tif\"\n",
         "r.toml:4: path: no such file: " + dir / "data/gone.tif"},
        {"the missing file of a subdataset", head + "[[source]]\npath = 'NETCDF:\"gone.nc\":tas'\n",
         "r.toml:4: path: no such file: " + dir / "data/gone.nc"},
        {"a missing template", "like = \"gone.tif\"\noutput_dir = \"s\"\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:1: like: no such file: " + dir / "data/gone.tif"},
        {"a band and all bands", head + "[[source]]\npath = \"dem.tif\"\nband = 2\nall_bands = true\n",
         "r.toml:4: band: band and all_bands cannot be combined"},
        {"a name with a folder", head + "[[source]]\npath = \"dem.tif\"\nname = \"a/b\"\n",
         "r.toml:5: name: 'a/b' is no file name"},
        {"a hidden name", head + "[[source]]\npath = \"dem.tif\"\nname = \".dem\"\n",
         "r.toml:5: name: '.dem' is no file name"},
        {"two sources with one name",
         head + "[[source]]\npath = \"dem.tif\"\n[[source]]\npath = \"soil.tif\"\nname = \"dem\"\n",
         "r.toml:7: name: the output dem.asc is already that of the source at " + dir / "data/r.toml:4"},
        {"two sources with one stem", head + "[[source]]\npath = \"dem.tif\"\n[[source]]\npath = \"./dem.tif\"\n",
         "r.toml:6: path: the output dem.asc is already that of the source at " + dir / "data/r.toml:4"},
        {"sources that are no tables", head + "source = [1, 2]\n", "r.toml:3: source: must be tables"},
        {"no source", head, "r.toml:1: source: the recipe names no source"},
        {"no TOML", head + "[[source]\npath = \"dem.tif\"\n", "r.toml:3: "},
        {"a NUL in a string", head + "[[source]]\npath = \"dem\\u0000.tif\"\n",
         "r.toml:4: path: holds a NUL character (\\u0000)"},
        {"a NUL in a name", head + "[[source]]\npath = \"dem.tif\"\nname = 'a'\nsource_crs = \"EPSG:4326\\u0000x\"\n",
         "r.toml:6: source_crs: holds a NUL character"},
        {"a NUL in a key", head + "\"mask\\u0000\" = true\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:3: mask\\u0000: unknown key"},
        {"a NUL byte", head + "[[source]]\npath = \"dem.tif\"\n" + std::string(1, '\0') + "\n",
         "r.toml:5: (no key): a NUL byte: a recipe is text"},
        {"a run-wide key in a source", head + "[[source]]\npath = \"dem.tif\"\nnodata = -9999\n",
         "r.toml:5: nodata: a run-wide key, which no source sets alone: set it at the top of the recipe"},
        {"the template in a source", head + "[[source]]\npath = \"dem.tif\"\nlike = \"tpl.tif\"\n",
         "r.toml:5: like: a run-wide key"},
        {"a Windows path in double quotes", head + "[[source]]\npath = \"C:\\data\\dem.tif\"\n",
         "r.toml:4: path: a backslash in double quotes starts an escape, and '\\d' is none; write a path with "
         "backslashes in single quotes, as 'C:\\data\\dem.tif'"},
        {"a short unicode escape", head + "[[source]]\npath = \"\\u00e\"\n",
         "r.toml:4: path: \\u needs four hex digits"},
        {"a path without quotes", head + "[[source]]\npath = dem.tif\n",
         "r.toml:4: path: the value is no string, number, true or false: write text in quotes"},
        {"a string not closed", head + "[[source]]\npath = \"dem.tif\n", "r.toml:4: path: a string holds a control"},
        {"a key given twice", head + "mask = true\nmask = false\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:4: mask: given twice"},
        {"no value", head + "[[source]]\npath =\n", "r.toml:4: path: no value after '='"},
        {"two values", head + "[[source]]\npath = \"a\" \"b\"\n", "r.toml:4: path: more after the value"},
        {"a header not closed", head + "[[source]\npath = \"dem.tif\"\n",
         "r.toml:3: source: the table's header is not closed: write each source's as [[source]]"},
        {"a number too large", head + "jobs = 99999999999999999999\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:3: jobs: the number is too large"},
        {"a missing system file", head + "[[source]]\npath = \"dem.tif\"\nsource_crs = \"gone.prj\"\n",
         "r.toml:5: source_crs: no such file: " + dir / "data/gone.prj"},
        {"a missing system file of the run",
         head + "source_crs = \"../systems/utm.prj\"\n[[source]]\npath = \"dem.tif\"\n",
         "r.toml:3: source_crs: no such file: " + dir / "data/../systems/utm.prj"},
        {"a system that is none", head + "[[source]]\npath = \"dem.tif\"\nsource_crs = \"EPSG:99999999\"\n",
         "r.toml:5: source_crs: The text 'EPSG:99999999' is not a usable coordinate system"},
        // 80 KB that took the TOML reader's stack (it recursed for each part).
        {"a key of many parts", head + "a" + manyParts + " = 1\n", "r.toml:3: a.a.a"},
        {"a deep header", head + "[a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a]\n",
         "r.toml:3: a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a: a key of more than 16 dotted parts"},
        {"arrays nested deep", head + "a = " + std::string(40, '[') + std::string(40, ']') + "\n",
         "r.toml:3: a: arrays or tables nested more than 32 deep"},
        {"tables nested deep", head + "a = " + nestedTables + "\n",
         "r.toml:3: a: arrays or tables nested more than 32 deep"},
        {"two names that differ in case",
         head + "[[source]]\npath = \"dem.tif\"\nname = \"Elevation\"\n[[source]]\npath = \"soil.tif\"\nname = "
                "\"elevation\"\n",
         "r.toml:8: name: the output elevation.asc is already that of the source at " + dir / "data/r.toml:4" +
             " (Elevation.asc, one file on a disk that ignores case)"},
        {"two stems that differ in case", head + "[[source]]\npath = \"A/DEM.tif\"\n[[source]]\npath = \"B/dem.tif\"\n",
         "r.toml:6: path: the output dem.asc is already that of the source at " + dir / "data/r.toml:4" +
             " (DEM.asc, one file on a disk that ignores case)"},
        {"a name that is only the extension", head + "[[source]]\npath = \"dem.tif\"\nname = \".ASC\"\n",
         "r.toml:5: name: '.ASC' is no file name"},
    };
    for (const auto& each : cases) {
        // Names the case in each failure of this round, including one reported inside UsageOf.
        SCOPED_TRACE(each.name);
        // The recipe is rewritten for each case and parsed at once, so the rounds share a file
        // name but no content.
        const std::string usage = UsageOf({"--recipe", Recipe(each.text)});
        EXPECT_THAT(usage, HasSubstr(each.expected));
        // FILE:LINE: KEY: MESSAGE, whatever found the fault.
        EXPECT_THAT(usage, ::testing::MatchesRegex(dir / "data/r.toml" + ":[0-9]+: [^:]+: .+"));
    }
}

// A recipe that is no file, or one too large to be a recipe, is named for what it is.
// --prune takes grids away from a stack's folder: a single export has none.
TEST_F(RecipeTest, PruneTakesAStacksFolder) {
    // The template and source are valid, so the refusal can only come from --prune with a single
    // output file in place of a folder.
    EXPECT_THAT(UsageOf({"--prune", "--like", dir / "data/tpl.tif", dir / "data/dem.tif", dir / "out.asc"}),
                HasSubstr("--prune takes the grids away from a stack's folder: name the folder with -o"));
    // The same files with -o make a stack, and the flag then reaches the job.
    EXPECT_TRUE(gridexport::JobOf(ParseOptions({"--prune", "--like", dir / "data/tpl.tif", "-o", dir / "stack",
                                                dir / "data/dem.tif"}))
                    .prune);
}

TEST_F(RecipeTest, ARecipeThatIsNoRecipeFile) {
    // A folder can be opened by some systems and then fails on reading with an unclear message, so
    // it is told apart by name.
    EXPECT_THAT(UsageOf({"--recipe", dir / "data"}),
                HasSubstr("the recipe " + dir / "data" + " is a folder, not a recipe file: name the .toml file"));
    // A single comment of 2 + 1048576 + 1 bytes, three over 1 MiB. It is valid TOML, so its size
    // is the only reason to refuse it.
    fakes::WriteFile(dir / "data/big.toml", "# " + std::string(std::size_t{1} << 20, 'x') + "\n");
    EXPECT_THAT(UsageOf({"--recipe", dir / "data/big.toml"}), HasSubstr("is larger than 1 MiB"));
}

// An output's name given with its .asc (any case) is taken without it: the program adds the extension.
TEST_F(RecipeTest, ANameKeepsNoExtensionOfItsOwn) {
    // The last name has no extension and must pass unchanged; the others lose theirs in whatever
    // case. Keeping it would give an output such as elevation.asc.asc.
    for (const char* name : {"elevation.asc", "elevation.ASC", "elevation.Asc", "elevation"}) {
        SCOPED_TRACE(name);
        const std::string recipe =
            Recipe("like = \"tpl.tif\"\noutput_dir = \"s\"\n[[source]]\npath = \"dem.tif\"\nname = \"" +
                   std::string(name) + "\"\n");
        EXPECT_EQ(gridexport::JobOf(ParseOptions({"--recipe", recipe})).sources.front().name, "elevation");
    }
}

// A source of a kept recipe whose file is not what the recipe keeps of it is named in a warning with what changed.
TEST_F(RecipeTest, ASourceThatChangedSinceIsNamed) {
    const std::string head = "like = \"tpl.tif\"\noutput_dir = \"s\"\n[[source]]\npath = \"dem.tif\"\n";
    // Takes the modification time from the file itself, as it differs with each run of the test.
    const std::optional<gridexport::FileFacts> facts = gridexport::FactsOf(dir / "data/dem.tif");
    // Must hold before the facts are used, since reading an empty optional is undefined.
    ASSERT_TRUE(facts);
    // Returns the job's warnings. A changed source is no usage error: the job is built all the
    // same and carries the warning along.
    const auto warningsOf = [&](const std::string& keys) {
        return gridexport::JobOf(ParseOptions({"--recipe", Recipe(head + keys)})).warnings;
    };
    // The fixture writes the file empty, so size 0 and its own time match what is on disk.
    EXPECT_TRUE(warningsOf("size = 0\nmodified = '" + facts->modified + "'\n").empty());
    // A recipe written by hand keeps neither fact, so there is nothing to compare and nothing to
    // warn of.
    EXPECT_TRUE(warningsOf("").empty());
    // Only the size differs, 7 against 0. The message must then leave out the time, which still
    // matches.
    const auto resized = warningsOf("size = 7\nmodified = '" + facts->modified + "'\n");
    ASSERT_EQ(resized.size(), 1U);
    EXPECT_EQ(resized[0].id, "source-changed");
    EXPECT_EQ(resized[0].text, dir / "data/r.toml:4: " + dir / "data/dem.tif" +
                                   " has changed since the recipe was kept: its size (7 bytes then, 0 now); its "
                                   "grids may differ from those the recipe made");
    const auto touched = warningsOf("size = 7\nmodified = '2001-01-01T00:00:00.000000000Z'\n");
    // Two differences of one source make one warning that joins them, not one for each.
    ASSERT_EQ(touched.size(), 1U);
    EXPECT_THAT(touched[0].text, HasSubstr("its size (7 bytes then, 0 now) and its modification time "
                                           "(2001-01-01T00:00:00.000000000Z then, " +
                                           facts->modified + " now)"));
}

TEST_F(RecipeTest, WhatCannotStandBesideARecipe) {
    // Has no output_dir, so the first refusal below is about the folder. The later cases reuse the
    // recipe with options that lead to a different refusal.
    const std::string recipe = Recipe("like = \"tpl.tif\"\n[[source]]\npath = \"dem.tif\"\n");
    EXPECT_THAT(UsageOf({"--recipe", recipe}), HasSubstr("writes a stack: name its folder with output_dir or -o"));
    // The folder is given here, which leaves the extra source as the only fault.
    EXPECT_THAT(UsageOf({"--recipe", recipe, "-o", "s", "x.tif"}), HasSubstr("give no SOURCE beside it"));
    EXPECT_THAT(UsageOf({"--recipe", dir / "none.toml"}), HasSubstr("cannot be read: no such file"));
    EXPECT_THAT(UsageOf({"--check-stack", "s", "--recipe", recipe}), HasSubstr("--check-stack DIR takes no"));
    // This overwrites the file that the first recipe's path also leads to, so it has to come after
    // the last use of that one.
    const std::string without = Recipe("output_dir = \"s\"\n[[source]]\npath = \"dem.tif\"\n");
    EXPECT_THAT(UsageOf({"--recipe", without}), HasSubstr("name the template with --like"));
}

// --categorical names a source however the path is spelled: the same file.
TEST_F(RecipeTest, TheSameSourceIsTheSameFile) {
    // A second name for the file outside its folder. No rewriting of the path text could match the
    // two; the link has to be followed.
    std::filesystem::create_symlink(dir / "data/soil.tif", dir / "link.tif");
    // A dot, a step up and back, a link, and the plain spelling as the control.
    for (const std::string& spelled :
         {dir / "data/./soil.tif", dir / "data/../data/soil.tif", dir / "link.tif", dir / "data/soil.tif"}) {
        SCOPED_TRACE(spelled);
        const gridexport::ExportJob job =
            gridexport::JobOf(ParseOptions({"--like", dir / "data/tpl.tif", "--categorical", spelled, "-o", "s",
                                            dir / "data/dem.tif", dir / "data/soil.tif"}));
        ASSERT_EQ(job.sources.size(), 2U);
        // The other source must stay as it is, or marking all of them would pass as well.
        EXPECT_FALSE(job.sources[0].categorical);
        EXPECT_TRUE(job.sources[1].categorical);
    }
    // The named file exists but is not among the sources. It is refused, since otherwise a
    // mistyped path would leave a source treated as not categorical without a word.
    EXPECT_THAT(UsageOf({"--like", dir / "data/tpl.tif", "--categorical", dir / "data/dem.tif", "-o", "s",
                         dir / "data/soil.tif"}),
                HasSubstr("names no SOURCE"));
}

}  // namespace
