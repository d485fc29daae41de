// SPDX-License-Identifier: MIT
// The one judgement of a folder of grids, which --check-stack and a stack at its end both give: the headers by
// value in either dialect, the .prj files by the system they state, the cells read, and the closing line.

#include "GridJudgement.h"
#include "NameCheck.h"
#include "Options.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

const std::string utm =
    R"(PROJCS["WGS_1984_UTM_Zone_33N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,)"
    R"(298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],)"
    R"(PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],)"
    R"(PARAMETER["Central_Meridian",15.0],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],)"
    R"(UNIT["Meter",1.0]])";

// Another writer's text of the same system: other digits of the degree, blanks and line ends.
const std::string utmOtherDigits = [] {
    std::string text = utm;
    text.replace(text.find("0.0174532925199433"), 18, "0.017453292519943295");
    text.replace(text.find("15.0"), 4, "15.000000000000001");
    return text + "\r\n";
}();

std::string Header(const std::string& ncols, const std::string& xll, const std::string& cell,
                   const std::string& end = "\r\n", const std::string& noData = "-9999") {
    return "ncols         " + ncols + end + "nrows         1" + end + "xllcorner     " + xll + end +
           "yllcorner     6000000" + end + "cellsize      " + cell + end + "NODATA_value  " + noData + end;
}

// A row of `ncols` cells: data but for those `noData` names (by index).
std::string Row(int ncols, const std::vector<int>& noData = {}, const std::string& value = "1.5") {
    std::string row;
    for (int i = 0; i < ncols; ++i) {
        const bool empty = std::find(noData.begin(), noData.end(), i) != noData.end();
        row += (empty ? "-9999" : value) + " ";
    }
    return row + "\r\n";
}

struct Grid {
    std::string text;
    std::string prj = utm;
};

struct JudgementCase {
    const char* name;
    std::vector<Grid> grids;
    bool sound;
    // The ids of the findings, in the order they are told.
    std::vector<std::string> findings;
    // A part of the closing line.
    std::string text;
};

class GridJudgementTest : public ::testing::TestWithParam<JudgementCase> {
protected:
    gridexport::Judgement Judge() { return gridexport::JudgeGrids(Places(), {}, "stack", {2, {}, nullptr}); }

    // As a stack reads its grids while it writes them: each on a thread of its own, all at once, the last begun first.
    gridexport::Judgement JudgeAsWritten() {
        const std::vector<gridexport::GridPlace> places = Places();
        gridexport::StackReading reading(nullptr);
        {
            std::vector<std::jthread> readers;
            for (std::size_t i = places.size(); i-- > 0;) {
                readers.emplace_back([&reading, &places, i] { reading.Read(i, places[i]); });
            }
        }
        return reading.Judge("stack");
    }

    std::vector<gridexport::GridPlace> Places() {
        std::vector<gridexport::GridPlace> places;
        for (std::size_t i = 0; i < GetParam().grids.size(); ++i) {
            std::string stem = "g";
            stem += std::to_string(i);
            fakes::WriteFile(dir / (stem + ".asc"), GetParam().grids[i].text);
            if (!GetParam().grids[i].prj.empty()) {
                fakes::WriteFile(dir / (stem + ".prj"), GetParam().grids[i].prj);
            }
            places.push_back(
                {dir / (stem + ".asc"), dir / (stem + ".prj"), stem + ".asc", stem + ".prj", dir / (stem + ".asc")});
        }
        return places;
    }

    fakes::TempDir dir;
};

void ExpectJudged(const JudgementCase& c, const gridexport::Judgement& judgement) {
    std::vector<std::string> ids;
    std::string texts;
    for (const gridexport::Finding& finding : judgement.findings) {
        ids.push_back(finding.id);
        texts += finding.text + "\n";
    }
    for (const std::string& id : ids) {
        EXPECT_THAT(gridexport::judgementWarningIds, ::testing::Contains(id));
    }
    EXPECT_EQ(judgement.sound, c.sound) << texts;
    EXPECT_THAT(ids, ElementsAreArray(c.findings)) << texts;
    EXPECT_THAT(judgement.text, HasSubstr(c.text));
}

TEST_P(GridJudgementTest, JudgesTheFolderAsAModellingToolReadsIt) { ExpectJudged(GetParam(), Judge()); }

// A stack reads each grid as it is written, in whatever order they are done: its judgement is the folder's.
TEST_P(GridJudgementTest, AStackReadingItsGridsOnThreadsAsTheyAreWrittenJudgesAlike) {
    const gridexport::Judgement folder = Judge();
    const gridexport::Judgement written = JudgeAsWritten();
    ExpectJudged(GetParam(), written);
    EXPECT_EQ(written.text, folder.text);
    EXPECT_EQ(written.commonCells, folder.commonCells);
    EXPECT_EQ(written.gridCells, folder.gridCells);
}

const std::string arcView = Header("5", "500000.000000", "25.000000");

INSTANTIATE_TEST_SUITE_P(
    Folders, GridJudgementTest,
    ::testing::Values(
        JudgementCase{"ArcViewIdentical",
                      {{arcView + Row(5)}, {arcView + Row(5)}, {arcView + Row(5)}},
                      true,
                      {},
                      "the 3 grids in stack describe one grid, with headers that modelling tools read and one "
                      "coordinate system; 5 of their 5 cells hold data in every layer"},
        JudgementCase{"ArcViewOtherCorner",
                      {{arcView + Row(5)}, {Header("5", "500000.500000", "25.000000") + Row(5)}},
                      false,
                      {"grid-lines"},
                      "1 of the 2 grids in stack is not fit for one stack (the warnings say why)"},
        // One value in two forms (other line ends, other digits) is one grid: values are compared, not bytes.
        JudgementCase{"ArcViewSameValueOtherBytes",
                      {{arcView + Row(5)}, {Header("5", "500000", "25.0", "\n") + Row(5)}},
                      true,
                      {},
                      "describe one grid"},
        JudgementCase{"ArcViewTwoLinesDiffer",
                      {{arcView + Row(5)}, {Header("6", "500000.000000", "20.000000") + Row(6)}},
                      false,
                      {"grid-lines", "grid-lines"},
                      "1 of the 2 grids"},
        // The ArcGIS header of a comma culture: a comma in every header is read, and told once a grid.
        JudgementCase{"ArcGISByValueWithComma",
                      {{Header("5", "500000,5", "0,25") + Row(5)}, {Header("5", "500000,50", "0,250") + Row(5)}},
                      true,
                      {"header-form", "header-form"},
                      "describe one grid, with headers that modelling tools read and one coordinate system; 5 of "
                      "their 5 cells hold data in every layer (2 warnings)"},
        JudgementCase{"ArcGISOtherValue",
                      {{Header("5", "500000,5", "0,25") + Row(5)}, {Header("5", "500000,5", "0,26") + Row(5)}},
                      false,
                      {"header-form", "header-form", "grid-lines"},
                      "1 of the 2 grids"},
        // A comma beside a header that writes a point is no culture's choice: one reader misreads either.
        JudgementCase{"ArcGISCommaBesideAPoint",
                      {{Header("5", "500000.5", "25") + Row(5)}, {Header("5", "500000,5", "25") + Row(5)}},
                      false,
                      {"header-form"},
                      "1 of the 2 grids"},
        // A header of whole numbers says nothing about the decimal mark: a comma culture reads it as well.
        JudgementCase{"ArcGISCommaBesideWholeNumbers",
                      {{Header("5", "500000", "25") + Row(5)}, {Header("5", "500000", "25,0") + Row(5)}},
                      true,
                      {"header-form"},
                      "describe one grid"},
        // The ArcGIS header of a comma culture for a source whose no-data value is -FLT_MAX, beside one of whole
        // numbers.
        JudgementCase{"ArcGISCommaNoDataBesideWholeNumbers",
                      {{Header("5", "500000", "25") + Row(5)},
                       {Header("5", "500000", "25", "\r\n", "-3,40282346638529E+38") + Row(5)}},
                      true,
                      {"header-form", "nodata-differs"},
                      "describe one grid"},
        // Each header carries its own no-data value, which modelling tools read: a warning, not a fault.
        JudgementCase{"OtherNoDataValue",
                      {{arcView + Row(5)}, {arcView + Row(5)}, {Header("5", "500000", "25", "\n", "255") + Row(5)}},
                      true,
                      {"nodata-differs"},
                      "the 3 grids in stack describe one grid, with headers that modelling tools read and one "
                      "coordinate system; 5 of their 5 cells hold data in every layer (1 warning)"},
        // The same system in other digits is one system (PROJ compares them); another zone is not.
        JudgementCase{"PrjOfOneSystemInOtherDigits",
                      {{arcView + Row(5)}, {arcView + Row(5), utmOtherDigits}},
                      true,
                      {},
                      "one coordinate system"},
        JudgementCase{"PrjWithByteOrderMark",
                      {{arcView + Row(5)}, {arcView + Row(5), "\xEF\xBB\xBF" + utm}},
                      false,
                      {"other-prj"},
                      "1 of the 2 grids"},
        JudgementCase{"LayerWithoutData",
                      {{arcView + Row(5)}, {arcView + Row(5, {0, 1, 2, 3, 4})}},
                      false,
                      {"empty-layer"},
                      "1 of the 2 grids"},
        JudgementCase{"NoCellWithDataInEveryLayer",
                      {{arcView + Row(5, {0, 1, 2})}, {arcView + Row(5, {3, 4})}},
                      false,
                      {"no-common-data"},
                      "the 2 grids in stack describe one grid, but no cell holds data in every layer"},
        JudgementCase{"SomeCellsWithDataInEveryLayer",
                      {{arcView + Row(5, {0})}, {arcView + Row(5, {4})}, {arcView + Row(5, {0, 1})}},
                      true,
                      {},
                      "; 2 of their 5 cells hold data in every layer"},
        JudgementCase{"NanAndInfCells",
                      {{arcView + Row(5)}, {arcView + "nan 1 inf -inf 2\r\n"}},
                      false,
                      {"nan-cells"},
                      "1 of the 2 grids"},
        JudgementCase{"NanNoDataValue",
                      {{arcView + Row(5)}, {Header("5", "500000", "25", "\n", "nan") + "nan 1 nan 2 3\n"}},
                      false,
                      {"header-form", "nodata-differs"},
                      "1 of the 2 grids"},
        JudgementCase{"CellsMissingAndNoNumber",
                      {{arcView + Row(4)}, {arcView + "1 2 x 4 5\r\n"}},
                      false,
                      {"cells", "cells"},
                      "2 of the 2 grids in stack are not fit"},
        // Grids of which none states a system (a template without one) are one stack; each is told.
        JudgementCase{"NoGridHasAPrj",
                      {{arcView + Row(5), ""}, {arcView + Row(5), ""}},
                      true,
                      {"no-prj", "no-prj"},
                      "the 2 grids in stack describe one grid, with headers that modelling tools read and no .prj"},
        JudgementCase{
            "OneGridWithoutPrj", {{arcView + Row(5), ""}, {arcView + Row(5)}}, false, {"no-prj"}, "1 of the 2 grids"},
        // Sides whose product no count holds: no marks are made for it, and its few cells are named.
        JudgementCase{"HugeSides",
                      {{"ncols 4294967296\nnrows 4294967296\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                        "NODATA_value -9999\n1 2 3\n"}},
                      false,
                      {"cells"},
                      "the grid in stack is not fit for a stack"},
        // A header claiming more cells than its file can hold is told, and nothing is sized by it.
        JudgementCase{"HeaderClaimsMoreCellsThanItsFileHolds",
                      {{"ncols 92681\nnrows 92681\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n1 2\n"},
                       {"ncols 92681\nnrows 92681\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n1 2\n"}},
                      false,
                      {"cells", "cells"},
                      "2 of the 2 grids in stack are not fit"},
        // GDAL reads a grid with decimals as float32, and its cells at float precision: "-9999.900391" is the
        // no-data value -9999.9 as a float.
        JudgementCase{"FloatNoDataAtFloatPrecision",
                      {{arcView + Row(5)}, {Header("5", "500000", "25", "\n", "-9999.9") + Row(5, {}, "-9999.900391")}},
                      false,
                      {"nodata-differs", "empty-layer"},
                      "1 of the 2 grids"},
        // Read last to first as a stack may read them: the marks of the first grid read do not fit the others.
        JudgementCase{"LastGridOfOtherSides",
                      {{arcView + Row(5)}, {arcView + Row(5)}, {Header("4", "500000.000000", "25.000000") + Row(4)}},
                      false,
                      {"grid-lines"},
                      "1 of the 3 grids"},
        JudgementCase{"OneGrid",
                      {{arcView + Row(5, {1})}},
                      true,
                      {},
                      "the grid in stack has a header and a .prj that modelling tools read; 4 of its 5 cells hold "
                      "data"}),
    [](const ::testing::TestParamInfo<JudgementCase>& info) { return std::string(info.param.name); });

// The words of the findings: each names its file and says what a modelling tool makes of it.
TEST(GridJudgementWords, NameTheFileAndTheReason) {
    const fakes::TempDir dir;
    const std::string head = Header("5", "500000", "25", "\n");
    fakes::WriteFile(dir / "a.asc", head + Row(5));
    fakes::WriteFile(dir / "a.prj", utm);
    fakes::WriteFile(dir / "b.asc", head + Row(5, {0, 1, 2, 3, 4}));
    fakes::WriteFile(dir / "b.prj", "\xEF\xBB\xBF" + utm);
    fakes::WriteFile(dir / "c.asc", Header("5", "500000", "25", "\n", "nan") + "nan nan 1 inf 2\n");
    fakes::WriteFile(dir / "c.prj", utm);
    std::vector<gridexport::GridPlace> places;
    for (const char* stem : {"a", "b", "c"}) {
        places.push_back({dir / (std::string(stem) + ".asc"), dir / (std::string(stem) + ".prj"),
                          std::string(stem) + ".asc", std::string(stem) + ".prj", ""});
    }
    const gridexport::Judgement judgement =
        gridexport::JudgeGrids(places, {{".gridexport-Xy12Ab34.work: left by an interrupted export, not a grid"}, {}},
                               "stack", {1, {}, nullptr});
    std::vector<std::string> texts;
    for (const gridexport::Finding& finding : judgement.findings) {
        texts.push_back(finding.id + ": " + finding.text);
    }
    EXPECT_THAT(texts,
                ElementsAre(HasSubstr("other-prj: b.asc: b.prj begins with a UTF-8 byte-order mark"),
                            "empty-layer: b.asc: no cell holds data (all are NODATA_value -9999): a modelling tool "
                            "finds no point with data in all layers to sample",
                            HasSubstr("header-form: c.asc: NODATA_value nan, which ArcGIS, QGIS and SAGA do not "
                                      "read as a number"),
                            HasSubstr("nodata-differs: c.asc: NODATA_value nan where the others have -9999"),
                            HasSubstr("nan-cells: c.asc: 1 cell inf, which ArcGIS"),
                            "leftovers: .gridexport-Xy12Ab34.work: left by an interrupted export, not a grid"));
    EXPECT_EQ(judgement.text, "2 of the 3 grids in stack are not fit for one stack (the warnings say why)");
}

// What a file says and what it is called reach a terminal: its control characters are shown escaped, never sent.
TEST(GridJudgementWords, ShowTheFilesTextsEscaped) {
    const fakes::TempDir dir;
    const std::string name = "e\x1B]0;title\x07.asc";
    fakes::WriteFile(dir / name, "\x1B[31mred 1\n" + Header("5", "500000", "25", "\n") +
                                     "1 \x1B[2J 3 \xC2\x9B"
                                     "1m 5\n");
    fakes::WriteFile(dir / "e.prj", utm);
    const std::vector<gridexport::GridPlace> places{{dir / name, dir / "e.prj", gridexport::Shown(name), "e.prj", ""}};
    const gridexport::Judgement judgement = gridexport::JudgeGrids(places, {}, "stack", {1, {}, nullptr});
    std::string texts;
    for (const gridexport::Finding& finding : judgement.findings) {
        texts += finding.text + "\n";
    }
    EXPECT_THAT(texts, HasSubstr("e\\x1B]0;title\\x07.asc: the line '\\x1B[31mred 1'"));
    EXPECT_THAT(texts, HasSubstr("the first cell 2 '\\x1B[2J'"));
    EXPECT_EQ(texts.find('\x1B'), std::string::npos) << texts;
    EXPECT_EQ(gridexport::Shown("\xC2\x9B"
                                "1m\t"),
              "\\u009B1m\\x09");
    EXPECT_EQ(gridexport::Shown("caf\xE9\x7F"), "caf\\xE9\\x7F");
    EXPECT_EQ(gridexport::Shown("Höhe \xC2\xA0"), "Höhe \xC2\xA0");
}

// Each id of the judgement is in the list of warnings that --help shows.
TEST(GridJudgementWords, EveryIdIsInTheHelp) {
    const std::string help = gridexport::HelpText();
    for (const std::string_view id : gridexport::judgementWarningIds) {
        EXPECT_THAT(help, HasSubstr("\n  " + std::string(id) + " ")) << id;
    }
}

}  // namespace
