// SPDX-License-Identifier: MIT
// No-data cells that read as no data: in both dialects and on every road (alone, onto a template, in a stack), a
// written grid read with a parser of doubles finds the no-data cells at the value its header states, exactly where
// a reader of floats (GDAL) finds them. A --nodata value that the cells cannot carry is a usage error; one that the
// source declares is a warning, and so are the values that six decimals lose, once for a stack.
#include "Dialect.h"
#include "GridExportProgram.h"
#include "ProgressLog.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr double lowestFloat = -3.4028234663852886e38;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

template <typename Number>
std::optional<Number> Read(const std::string& text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A written grid as a parser reads it: the header's no-data text (its culture's ',' taken for '.') and the cell
// texts.
struct WrittenGrid {
    std::string noData;
    std::vector<std::string> cells;
};

WrittenGrid ReadWritten(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::istringstream lines(text.str());
    WrittenGrid grid;
    std::string line;
    for (int i = 0; i < 6 && std::getline(lines, line); ++i) {
        if (line.rfind("NODATA_value", 0) == 0) {
            std::istringstream words(line);
            words >> grid.noData >> grid.noData;
        }
    }
    for (char& c : grid.noData) {
        c = c == ',' ? '.' : c;
    }
    std::string cell;
    while (lines >> cell) {
        grid.cells.push_back(cell);
    }
    return grid;
}

bool Gap(int column, int row) { return (column == 2 && row == 1) || (column == 6 && row == 4); }
constexpr int gaps = 2;

double Wavy(int column, int row) { return 100.0 * std::sin(column * 0.7) + 10.0 * row + 0.123456; }

// A 7 x 5 grid of `type` whose two gap cells hold `gapValue`, declaring `noData`.
RasterRecipe Gapped(GDALDataType type, double gapValue, std::optional<double> noData) {
    RasterRecipe recipe;
    recipe.width = 7;
    recipe.height = 5;
    recipe.type = type;
    recipe.noData = noData;
    recipe.cell = [gapValue](int, int c, int r) { return Gap(c, r) ? gapValue : Wavy(c, r); };
    return recipe;
}

RasterRecipe Counts(GDALDataType type, double gapValue, std::optional<double> noData) {
    RasterRecipe recipe = Gapped(type, gapValue, noData);
    recipe.cell = [gapValue](int, int c, int r) { return Gap(c, r) ? gapValue : 10.0 * c + r; };
    return recipe;
}

// Three colour bands whose gap cells are black, the grey of which is a colour grid's no-data value.
RasterRecipe Colours() {
    RasterRecipe recipe = Gapped(GDT_Byte, 0.0, std::nullopt);
    recipe.bands = 3;
    recipe.creationOptions = {"PHOTOMETRIC=RGB"};
    recipe.cell = [](int band, int c, int r) { return Gap(c, r) ? 0.0 : 20.0 * c + 7.0 * r + band; };
    return recipe;
}

// Palette indices 0 to 2, and the gaps at the declared index 3.
RasterRecipe Palette() {
    RasterRecipe recipe = Gapped(GDT_Byte, 3.0, 3.0);
    recipe.palette = {{200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}, {0, 0, 0, 0}};
    recipe.cell = [](int, int c, int r) { return Gap(c, r) ? 3.0 : (c + r) % 3; };
    return recipe;
}

struct GridCase {
    const char* name;
    RasterRecipe recipe;
    std::vector<std::string> options;
};

void PrintTo(const GridCase& value, std::ostream* out) { *out << value.name; }

const GridCase grids[] = {
    {"Float32", Gapped(GDT_Float32, -9999.0, -9999.0), {}},
    {"Float32LowestFloat", Gapped(GDT_Float32, lowestFloat, lowestFloat), {}},
    {"Float32Tenths", Gapped(GDT_Float32, -9999.9, -9999.9), {}},
    {"Float32OneTenth", Gapped(GDT_Float32, 0.1, 0.1), {}},
    {"Float64Tenths", Gapped(GDT_Float64, -9999.9, -9999.9), {}},
    {"Float64LowestFloat", Gapped(GDT_Float64, lowestFloat, lowestFloat), {}},
    {"Float32NaNWithoutNoData", Gapped(GDT_Float32, nan, std::nullopt), {}},
    {"Int16", Counts(GDT_Int16, -32768.0, -32768.0), {}},
    {"Byte", Counts(GDT_Byte, 255.0, 255.0), {}},
    {"Rgb", Colours(), {}},
    {"PaletteIndex", Palette(), {}},
    {"GivenNoData", Gapped(GDT_Float32, -1.0, -1.0), {"--nodata", "-9999.9"}},
    {"GivenLowestFloat", Counts(GDT_Int32, -1.0, -1.0), {"--nodata", "-3.4028234663852886e38"}},
};

enum class Road { alone, onATemplate, inAStack };

std::ostream& operator<<(std::ostream& out, Road road) {
    return out << (road == Road::alone ? "Alone" : road == Road::onATemplate ? "OnATemplate" : "InAStack");
}

// The arguments of an export of `source` by `road`, and the grids it writes in `dir`. The template is the source
// itself, so that nearest neighbour keeps every cell.
std::pair<std::vector<std::string>, std::vector<std::string>> ByRoad(Road road, const fakes::TempDir& dir,
                                                                     const std::string& source,
                                                                     const std::string& second) {
    switch (road) {
        case Road::alone:
            return {{source, dir / "alone.asc"}, {dir / "alone.asc"}};
        case Road::onATemplate:
            return {{"--like", source, "-r", "nearest", source, dir / "like.asc"}, {dir / "like.asc"}};
        case Road::inAStack:
            break;
    }
    return {{"--like", source, "-r", "nearest", "-o", dir / "stack", source, second},
            {dir / "stack/source.asc", dir / "stack/second.asc"}};
}

const auto everyRoad = ::testing::Values(Road::alone, Road::onATemplate, Road::inAStack);

class NoDataCellsTest : public ::testing::TestWithParam<std::tuple<GridCase, Dialect, Road>> {
protected:
    fakes::TempDir dir;
};

TEST_P(NoDataCellsTest, ReadAsDoublesAtTheHeadersValue) {
    const auto& [grid, dialect, road] = GetParam();
    WriteRaster(dir / "source.tif", grid.recipe);
    WriteRaster(dir / "second.tif", grid.recipe);
    auto [arguments, written] = ByRoad(road, dir, dir / "source.tif", dir / "second.tif");
    std::vector<std::string> all = DialectOptions(dialect);
    all.insert(all.end(), grid.options.begin(), grid.options.end());
    all.insert(all.end(), arguments.begin(), arguments.end());

    const ProgramRun run = RunGridExport(all);
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;

    for (const std::string& path : written) {
        SCOPED_TRACE(path);
        const WrittenGrid file = ReadWritten(path);
        const std::optional<double> asDouble = Read<double>(file.noData);
        const std::optional<float> asFloat = Read<float>(file.noData);
        ASSERT_TRUE(asDouble && asFloat) << file.noData;
        ASSERT_EQ(file.cells.size(), 35U);
        int doubles = 0;
        int floats = 0;
        for (const std::string& cell : file.cells) {
            const std::optional<double> cellDouble = Read<double>(cell);
            const std::optional<float> cellFloat = Read<float>(cell);
            ASSERT_TRUE(cellDouble && cellFloat) << cell;
            doubles += *cellDouble == *asDouble ? 1 : 0;
            floats += *cellFloat == *asFloat ? 1 : 0;
            EXPECT_EQ(*cellDouble == *asDouble, *cellFloat == *asFloat)
                << "the cell " << cell << " against the header's " << file.noData;
        }
        EXPECT_EQ(doubles, gaps) << "no-data cells read as doubles at " << file.noData;
        EXPECT_EQ(floats, gaps) << "no-data cells read as floats at " << file.noData;
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, NoDataCellsTest,
                         ::testing::Combine(::testing::ValuesIn(grids), bothDialects, everyRoad), [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    ::testing::PrintToString(std::get<1>(info.param)) +
                                    ::testing::PrintToString(std::get<2>(info.param));
                         });

// Under a ',' culture the ArcGIS header writes its separator; the no-data cells keep '.' and the same number.
TEST(NoDataCellsCulture, AreTheHeadersNumberWithAPoint) {
    fakes::TempDir dir;
    WriteRaster(dir / "source.tif", Gapped(GDT_Float32, -9999.9, -9999.9));
    const ProgramRun run =
        RunGridExport({"-f", "arcgis", "--culture", "de_DE.UTF-8", dir / "source.tif", dir / "comma.asc"});
    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    std::ifstream file(dir / "comma.asc", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string written = text.str();
    if (written.find("NODATA_value  -9999,900390625\r\n") == std::string::npos) {
        GTEST_SKIP() << "no de_DE culture on this machine";
    }
    EXPECT_THAT(written, HasSubstr(" -9999.900390625 "));
    EXPECT_EQ(written.find("9999.900391"), std::string::npos);
}

struct Refusal {
    const char* text;
    const char* why;
};

void PrintTo(const Refusal& value, std::ostream* out) { *out << value.text; }

class NoDataRefusalTest : public ::testing::TestWithParam<std::tuple<Refusal, Road>> {
protected:
    fakes::TempDir dir;
};

TEST_P(NoDataRefusalTest, IsAUsageErrorNamingTheValueThatWritesNothing) {
    const auto& [refusal, road] = GetParam();
    WriteRaster(dir / "source.tif", Gapped(GDT_Float32, 0.0, -9999.0));
    WriteRaster(dir / "second.tif", Gapped(GDT_Float32, 0.0, -9999.0));
    auto [arguments, written] = ByRoad(road, dir, dir / "source.tif", dir / "second.tif");
    arguments.insert(arguments.begin(), {"--nodata", refusal.text});

    const ProgramRun run = RunGridExport(arguments);

    EXPECT_EQ(run.ending, Exited(2));
    EXPECT_THAT(run.errors, HasSubstr("the no-data value '" + std::string(refusal.text) + "' cannot be written: "));
    EXPECT_THAT(run.errors, HasSubstr(refusal.why));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_THAT(left, ElementsAre("second.tif", "source.tif"));
}

INSTANTIATE_TEST_SUITE_P(Values, NoDataRefusalTest,
                         ::testing::Combine(::testing::Values(Refusal{"1e39",
                                                                      "beyond the range of the 32-bit float cells"},
                                                              Refusal{"-1e39", "which would hold it as infinity"},
                                                              Refusal{"1e-7", "its six decimals 0.000000 read as 0"}),
                                            everyRoad),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).text;
                             for (char& c : name) {
                                 c = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ? c : '_';
                             }
                             return name + ::testing::PrintToString(std::get<1>(info.param));
                         });

class FloatTwinTest : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        // Whole numbers, and at the gaps 16777216, which a 32-bit float holds exactly.
        WriteRaster(dir / "source.tif", Counts(GDT_Int32, 16777216.0, std::nullopt));
        WriteRaster(dir / "second.tif", Counts(GDT_Int32, 16777216.0, std::nullopt));
    }

    fakes::TempDir dir;
};

// 16777217 is 16777216 as a float: the grid's cells of 16777216 would read as no data.
TEST_P(FloatTwinTest, OfTheNoDataValueIsARefusalThatWritesNothing) {
    auto [arguments, written] = ByRoad(GetParam(), dir, dir / "source.tif", dir / "second.tif");
    arguments.insert(arguments.begin(), {"--nodata", "16777217"});

    const ProgramRun run = RunGridExport(arguments);

    EXPECT_EQ(run.ending, Exited(1));
    EXPECT_THAT(run.errors, HasSubstr("The no-data value 16777217 cannot be told from the cells of 16777216"));
    for (const std::string& grid : written) {
        EXPECT_FALSE(std::filesystem::exists(grid)) << grid;
    }
}

// No other whole number rounds to the float 16777218.
TEST(FloatTwin, ThatNoOtherCellSharesIsWritten) {
    const fakes::TempDir dir;
    WriteRaster(dir / "source.tif", Counts(GDT_Int32, 16777216.0, std::nullopt));

    const ProgramRun run = RunGridExport({"--nodata", "16777218", dir / "source.tif", dir / "alone.asc"});

    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    const RasterContent grid = ReadAsciiGrid(dir / "alone.asc");
    EXPECT_EQ(grid.noData, 16777218.0);
    EXPECT_EQ(grid.At(2, 1), 16777216.0);
}

INSTANTIATE_TEST_SUITE_P(Roads, FloatTwinTest, everyRoad, ::testing::PrintToStringParamName());

// The warnings of a road in the progress lines, by id, of a run that ends with `status`.
std::vector<std::pair<std::string, std::string>> Warnings(const std::vector<std::string>& arguments, int status = 0) {
    std::vector<std::string> all{"--porcelain"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProgramRun run = RunGridExport(all, Input::pipe);
    EXPECT_EQ(run.ending, Exited(status)) << run.errors;
    return ReadProgressLog(run.output).warnings;
}

std::vector<std::string> TextsOf(const std::vector<std::pair<std::string, std::string>>& warnings,
                                 const std::string& id) {
    std::vector<std::string> texts;
    for (const auto& [warningId, text] : warnings) {
        if (warningId == id) {
            texts.push_back(text);
        }
    }
    return texts;
}

class DeclaredNoDataTest : public ::testing::TestWithParam<Road> {
protected:
    fakes::TempDir dir;
};

// A no-data value of the source that the cells cannot carry is told with its remedy, for each source; --nodata
// takes its place without a word.
TEST_P(DeclaredNoDataTest, ThatTheCellsCannotCarryIsAWarningWithTheRemedy) {
    WriteRaster(dir / "source.tif", Gapped(GDT_Float64, 1e39, 1e39));
    WriteRaster(dir / "second.tif", Gapped(GDT_Float64, 1e39, 1e39));
    auto [arguments, written] = ByRoad(GetParam(), dir, dir / "source.tif", dir / "second.tif");

    // A stack's check then finds headers that modelling tools cannot read (NODATA_value inf): the stack fails.
    const std::vector<std::pair<std::string, std::string>> warnings =
        Warnings(arguments, GetParam() == Road::inAStack ? 1 : 0);
    if (GetParam() == Road::inAStack) {
        EXPECT_EQ(TextsOf(warnings, "header-form").size(), written.size());
    }
    const std::vector<std::string> texts = TextsOf(warnings, "nodata");
    ASSERT_EQ(texts.size(), written.size());
    for (const std::string& text : texts) {
        EXPECT_THAT(text, HasSubstr("the source's no-data value 1e+39 cannot be written: it lies beyond the range of "
                                    "the 32-bit float cells"));
        EXPECT_THAT(text, HasSubstr("--nodata V"));
    }

    std::filesystem::remove_all(dir / "stack");
    arguments.insert(arguments.begin(), {"--nodata", "-9999"});
    EXPECT_THAT(TextsOf(Warnings(arguments), "nodata"), ElementsAre());
}

TEST_P(DeclaredNoDataTest, OfSixZeroDecimalsIsAWarning) {
    WriteRaster(dir / "source.tif", Gapped(GDT_Float32, 1e-7, 1e-7));
    WriteRaster(dir / "second.tif", Gapped(GDT_Float32, 1e-7, 1e-7));
    auto [arguments, written] = ByRoad(GetParam(), dir, dir / "source.tif", dir / "second.tif");

    const std::vector<std::string> texts = TextsOf(Warnings(arguments), "nodata");
    ASSERT_EQ(texts.size(), written.size());
    EXPECT_THAT(texts.front(), HasSubstr("its six decimals 0.000000 read as 0"));
}

INSTANTIATE_TEST_SUITE_P(Roads, DeclaredNoDataTest, everyRoad, ::testing::PrintToStringParamName());

// Cells of 1.5e-7, 2.5e-5 and -1e-9 among others in each source: two of them per source are written with fewer
// than two significant digits.
RasterRecipe Faint() {
    RasterRecipe recipe = Gapped(GDT_Float32, -9999.0, -9999.0);
    recipe.cell = [](int, int c, int r) {
        const double faint[] = {1.5e-7, 2.5e-5, -1e-9};
        return r == 0 && c < 3 ? faint[c] : Gap(c, r) ? -9999.0 : Wavy(c, r);
    };
    return recipe;
}

class FaintValuesTest : public ::testing::TestWithParam<Road> {
protected:
    fakes::TempDir dir;
};

TEST_P(FaintValuesTest, AreCountedOnceForTheRunNamingTheSmallest) {
    WriteRaster(dir / "source.tif", Faint());
    WriteRaster(dir / "second.tif", Faint());
    const auto [arguments, written] = ByRoad(GetParam(), dir, dir / "source.tif", dir / "second.tif");

    const std::vector<std::string> texts = TextsOf(Warnings(arguments), "small-values");
    ASSERT_EQ(texts.size(), 1U);
    const std::string cells = written.size() == 1 ? "2 non-zero cells" : "2 sources of the stack: 4 non-zero cells";
    EXPECT_EQ(texts.front(), cells +
                                 " are written with fewer than two significant digits by the six decimals of the file "
                                 "(0.000000 to 0.000009), the smallest, -1e-09, as -0.000000");
}

INSTANTIATE_TEST_SUITE_P(Roads, FaintValuesTest, everyRoad, ::testing::PrintToStringParamName());

// Class codes 10 and 20 to 26, and the gaps at the file's own no-data value 255.
RasterRecipe Classes() {
    RasterRecipe recipe = Gapped(GDT_Byte, 255.0, 255.0);
    recipe.cell = [](int, int c, int r) { return Gap(c, r) ? 255.0 : (c + r) % 3 == 0 ? 10.0 : 20.0 + c; };
    return recipe;
}

// The cells of 10 among the 7 x 5 of Classes(), besides the gap at a place of 10.
constexpr int classTens = 11;

struct TakenCase {
    const char* noData;
    // The warning's text; empty for none.
    std::string text;
};

void PrintTo(const TakenCase& value, std::ostream* out) { *out << value.noData; }

class NoDataAsDataTest : public ::testing::TestWithParam<std::tuple<TakenCase, Road>> {
protected:
    fakes::TempDir dir;
};

// Counted as the source's cells are read, not as the template's: a warp's margin is no-data too.
TEST_P(NoDataAsDataTest, IsAWarningWithTheCountForEachSource) {
    const auto& [taken, road] = GetParam();
    WriteRaster(dir / "source.tif", Classes());
    WriteRaster(dir / "second.tif", Classes());
    auto [arguments, written] = ByRoad(road, dir, dir / "source.tif", dir / "second.tif");
    arguments.insert(arguments.begin(), {"--nodata", taken.noData});

    const std::vector<std::string> texts = TextsOf(Warnings(arguments), "nodata-is-data");

    if (taken.text.empty()) {
        EXPECT_THAT(texts, ElementsAre());
        return;
    }
    ASSERT_EQ(texts.size(), written.size());
    for (const std::string& text : texts) {
        EXPECT_THAT(text, HasSubstr(taken.text));
    }
    const RasterContent grid = ReadAsciiGrid(written.front());
    EXPECT_EQ(std::count(grid.cells.begin(), grid.cells.end(), *grid.noData), classTens + gaps);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NoDataAsDataTest,
    ::testing::Combine(::testing::Values(TakenCase{"10", std::to_string(classTens) +
                                                             " cells of the source hold the no-data value 10 as data "
                                                             "and are written as no-data: choose a value outside "
                                                             "the data with --nodata"},
                                         TakenCase{"255", ""}, TakenCase{"11", ""}),
                       everyRoad),
    [](const auto& info) {
        return std::get<0>(info.param).noData + ::testing::PrintToString(std::get<1>(info.param));
    });

// A recipe's source takes the same road.
TEST(NoDataAsData, OfARecipesSourceIsAWarning) {
    const fakes::TempDir dir;
    WriteRaster(dir / "source.tif", Classes());
    {
        std::ofstream recipe(dir / "stack.toml");
        recipe << "like = \"source.tif\"\noutput_dir = \"stack\"\nnodata = 10\nresampling = \"nearest\"\n"
                  "[[source]]\npath = \"source.tif\"\n";
    }

    const std::vector<std::string> texts = TextsOf(Warnings({"--recipe", dir / "stack.toml"}), "nodata-is-data");

    ASSERT_EQ(texts.size(), 1U);
    EXPECT_THAT(texts.front(), HasSubstr(std::to_string(classTens) + " cells of the source hold the no-data value 10"));
}

class LargeNoDataTest : public ::testing::TestWithParam<std::tuple<std::string, Road>> {
protected:
    fakes::TempDir dir;
};

// GDAL's warp takes a cell within two float steps of a source's no-data value for no-data: on Int32 cells of
// 16777216, the value 16777222 would leave a grid of no-data.
TEST_P(LargeNoDataTest, KeepsTheCellsNextToIt) {
    const auto& [resampling, road] = GetParam();
    RasterRecipe recipe = Gapped(GDT_Int32, 255.0, 255.0);
    recipe.cell = [](int, int c, int r) { return Gap(c, r) ? 255.0 : 16777216.0; };
    WriteRaster(dir / "source.tif", recipe);
    WriteRaster(dir / "second.tif", recipe);
    auto [arguments, written] = ByRoad(road, dir, dir / "source.tif", dir / "second.tif");
    arguments.insert(arguments.begin(), {"--nodata", "16777222"});
    std::replace(arguments.begin(), arguments.end(), std::string("nearest"), resampling);

    const ProgramRun run = RunGridExport(arguments);

    ASSERT_EQ(run.ending, Exited(0)) << run.errors;
    for (const std::string& path : written) {
        const RasterContent grid = ReadAsciiGrid(path);
        EXPECT_EQ(grid.noData, 16777222.0);
        EXPECT_EQ(grid.At(0, 0), 16777216.0) << path;
        EXPECT_EQ(grid.At(2, 1), 16777222.0) << path;
        EXPECT_EQ(std::count(grid.cells.begin(), grid.cells.end(), 16777216.0), 7 * 5 - gaps) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, LargeNoDataTest,
                         ::testing::Combine(::testing::Values("nearest", "bilinear"), everyRoad), [](const auto& info) {
                             return std::get<0>(info.param) + ::testing::PrintToString(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace e2e
