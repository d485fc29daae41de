// SPDX-License-Identifier: MIT
// The cells of a grid, read in blocks after its header: how many, which hold data, which are nan, inf or no
// number, and the marks of the cells with data in every layer.

#include "GridText.h"
#include "PlainDecimal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace {

const std::string header = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";

struct Read {
    std::vector<gridexport::HeaderLine> lines;
    gridexport::CellCounts cells;
};

Read ReadGrid(const std::string& text, std::optional<double> noData, gridexport::CellMask* mask = nullptr,
              bool floatHeader = false) {
    std::istringstream in(text);
    gridexport::GridText grid(in);
    Read read;
    read.lines = grid.HeaderLines("g.asc");
    read.cells = grid.Cells(
        {noData, floatHeader}, mask, [](std::size_t) { return true; }, "g.asc");
    return read;
}

struct CellCase {
    const char* name;
    std::string rows;
    std::optional<double> noData;
    std::uint64_t cells, data, nan, infinite, unreadable;
    // Whether the header alone makes the grid float32 (a NODATA_value with a fraction).
    bool floatHeader = false;
};

class GridCellsTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(GridCellsTest, CountsWhatTheCellsHold) {
    const CellCase& c = GetParam();
    const Read read = ReadGrid(header + c.rows, c.noData, nullptr, c.floatHeader);
    EXPECT_EQ(read.lines.size(), 6U);
    EXPECT_EQ(read.cells.cells, c.cells);
    EXPECT_EQ(read.cells.data, c.data);
    EXPECT_EQ(read.cells.nan, c.nan);
    EXPECT_EQ(read.cells.infinite, c.infinite);
    EXPECT_EQ(read.cells.unreadable, c.unreadable);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, GridCellsTest,
    ::testing::Values(
        CellCase{"AllData", "1 2 3\n4 5 6\n", -9999.0, 6, 6, 0, 0, 0},
        CellCase{"NoDataInTwoForms", "-9999 2 -9999.000000\r\n4 -9999 6\r\n", -9999.0, 6, 3, 0, 0, 0},
        CellCase{"OnlyNoData", "-9999 -9999 -9999\n-9999 -9999 -9999\n", -9999.0, 6, 0, 0, 0, 0},
        CellCase{"NanAndInf", "nan 2 -inf\nNaN inf 6\n", -9999.0, 6, 2, 2, 2, 0},
        // A nan no-data value: its nan cells are no-data cells (the header is what is wrong).
        CellCase{"NanNoData", "nan 2 nan\n4 nan 6\n", std::numeric_limits<double>::quiet_NaN(), 6, 3, 0, 0, 0},
        CellCase{"WithoutNoDataValue", "-9999 2 3\n4 5 6\n", std::nullopt, 6, 6, 0, 0, 0},
        CellCase{"ShortAndLong", "1 2 3\n4 5\n", -9999.0, 5, 5, 0, 0, 0},
        CellCase{"WordsThatAreNoNumber", "1 2,5 x\n+4 5 6 7", -9999.0, 7, 5, 0, 0, 2},
        CellCase{"NoRows", "", -9999.0, 0, 0, 0, 0, 0},
        // A float32 grid's no-data cells as six decimals of the float: GDAL finds no data in them.
        CellCase{"FloatNoDataAsTheFloat", "-9999.900391 -9999.900391 -9999.9\n-9999.9 2.5 -9999.91\n", -9999.9, 6, 2, 0,
                 0, 0, true},
        CellCase{"FloatNoDataInExponentForm", "-9.9999004e3 1 -9.9999e+03\n", -9999.9, 3, 1, 0, 0, 0, true},
        // A whole no-data value in a grid that its cells make float32: a cell that rounds onto it.
        CellCase{"WholeNoDataInAFloatGrid", "-9999.0001 1.5 -9999.001\n", -9999.0, 3, 2, 0, 0, 0},
        // Beyond 2^24 whole numbers round onto others as floats, once a cell makes the grid float32.
        CellCase{"LargeWholeNoDataOnceTheGridIsFloat", "0.5 100000001 100000008\n", 100000000.0, 3, 2, 0, 0, 0},
        // The largest float's no-data value as the ArcGIS header writes it, its cells as %f writes
        // them.
        CellCase{"LowestFloatNoData", "-340282346638528859811704183484516925440.000000 1.5 -3.40282346638529E+38\n",
                 -3.40282346638529e+38, 3, 1, 0, 0, 0, true},
        // A grid of whole numbers compares them as they are.
        CellCase{"WholeNumbersAsTheyAre", "-9999 -9998 -10000\n", -9999.0, 3, 2, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// A data row that begins with nan or inf ends the header: it is no header line too long to be one.
TEST(GridTextHeader, EndsAtARowThatBeginsWithNan) {
    const std::string row = "nan" + std::string(300, ' ') + "1 2\n";
    for (const std::string& first : {std::string("nan"), std::string("-inf"), std::string("Infinity")}) {
        const Read read = ReadGrid("ncols 3\nnrows 1\nNODATA_value nan\n" + first + " 1 2\n" + row, std::nullopt);
        EXPECT_EQ(read.lines.size(), 3U) << first;
        EXPECT_EQ(read.lines[2].value, "nan");
        EXPECT_EQ(read.cells.cells, 6U) << first;
    }
}

// Blocks of a MiB: words that run across a block's end are read whole, and a large grid is counted cell by cell.
TEST(GridTextBlocks, ReadsWordsAcrossBlocks) {
    std::string rows;
    const std::uint64_t count = 400000;
    for (std::uint64_t i = 0; i < count; ++i) {
        rows += (i % 3 == 0 ? "-9999" : "12.345") + std::string(i % 7 == 0 ? "\n" : " ");
    }
    std::istringstream in(header + rows);
    gridexport::GridText grid(in);
    grid.HeaderLines("g.asc");
    std::size_t blocks = 0;
    std::size_t bytes = 0;
    const gridexport::CellCounts cells = grid.Cells(
        std::optional(-9999.0), nullptr,
        [&](std::size_t read) {
            ++blocks;
            bytes += read;
            return true;
        },
        "g.asc");
    EXPECT_EQ(cells.cells, count);
    EXPECT_EQ(cells.data, count - (count + 2) / 3);
    EXPECT_EQ(cells.unreadable, 0U);
    EXPECT_GE(blocks, 3U);
    // All but what the header's reading took beyond the header, at most a header line.
    EXPECT_LE(bytes, rows.size());
    EXPECT_GE(bytes + 256, rows.size());
}

TEST(GridTextBlocks, StopsWhenTold) {
    const std::string rows(3 << 20, ' ');
    std::istringstream in(header + "1 2 3\n" + rows + "4 5 6\n");
    gridexport::GridText grid(in);
    grid.HeaderLines("g.asc");
    std::size_t blocks = 0;
    const gridexport::CellCounts cells = grid.Cells(
        std::optional(-9999.0), nullptr, [&](std::size_t) { return ++blocks < 2; }, "g.asc");
    EXPECT_EQ(blocks, 2U);
    EXPECT_EQ(cells.cells, 3U);
}

// The marks of the cells with data in every layer: three layers of 70 cells (more than a word of marks), one cut
// short, whose missing cells hold no data.
TEST(CellMaskTest, KeepsTheCellsWithDataInEveryLayer) {
    gridexport::CellMask mask(70);
    std::string all;
    std::string everyOther;
    std::string cut;
    for (int i = 0; i < 70; ++i) {
        all += "1 ";
        everyOther += i % 2 == 0 ? "1 " : "-9999 ";
        cut += i < 65 ? "1 " : "";
    }
    const std::string head = "ncols 70\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    ReadGrid(head + all, -9999.0, &mask);
    EXPECT_EQ(mask.Count(), 70U);
    ReadGrid(head + everyOther, -9999.0, &mask);
    EXPECT_EQ(mask.Count(), 35U);
    ReadGrid(head + cut, -9999.0, &mask);
    EXPECT_EQ(mask.Count(), 33U);
}

}  // namespace

namespace {

std::optional<double> Parsed(const std::string& text) {
    double value = 0.0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && stop == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

// Plain decimals of up to 15 significant digits are equal in their parts exactly when their doubles are equal.
TEST(PlainDecimalTest, EqualPartsAreEqualValues) {
    const std::string words[] = {"-9999",
                                 "-9999.000000",
                                 "-9999.0",
                                 "-09999",
                                 "9999",
                                 "0",
                                 "-0",
                                 "0.000",
                                 ".0",
                                 "0.5",
                                 ".5",
                                 "0.50",
                                 "-0.5",
                                 "1.",
                                 "1",
                                 "100",
                                 "100.0",
                                 "1e2",
                                 "255",
                                 "255.000001",
                                 "0.000123",
                                 "0.0001230",
                                 "123456789012345",
                                 "1234567890123456",
                                 "12.34567890123456",
                                 "-3.4028234663852886e+38",
                                 "nan",
                                 "-",
                                 "."};
    for (const std::string& a : words) {
        for (const std::string& b : words) {
            const auto first = gridexport::PlainDecimalOf(a.data(), a.data() + a.size());
            const auto second = gridexport::PlainDecimalOf(b.data(), b.data() + b.size());
            if (first && second) {
                ASSERT_TRUE(Parsed(a) && Parsed(b)) << a << " " << b;
                EXPECT_EQ(*first == *second, *Parsed(a) == *Parsed(b)) << a << " " << b;
            }
        }
    }
    for (const char* outside : {"1e2", "1234567890123456", "12.34567890123456", "nan", "-", ".", "+1", "1,5"}) {
        EXPECT_FALSE(gridexport::PlainDecimalOf(outside, outside + std::strlen(outside))) << outside;
    }
    // Past the doubles' range, or among the subnormal values, the word takes the full conversion.
    const std::string zeros(400, '0');
    for (const std::string& edge : {std::string("1").append(zeros), std::string("0.").append(zeros).append("1")}) {
        EXPECT_FALSE(gridexport::PlainDecimalOf(edge.data(), edge.data() + edge.size())) << edge.size();
    }
}

// The no-data value in its shortest fixed form: 15 digits or fewer take the quick road, more never equal a cell
// of 15.
TEST(PlainDecimalTest, NoDataValues) {
    std::string text;
    const auto cell = [](const char* word) { return *gridexport::PlainDecimalOf(word, word + std::strlen(word)); };
    EXPECT_EQ(gridexport::PlainDecimalOf(-9999.0, text), cell("-9999.000000"));
    EXPECT_EQ(gridexport::PlainDecimalOf(0.1, text), cell("0.1"));
    EXPECT_EQ(gridexport::PlainDecimalOf(0.0, text), cell("-0.000"));
    EXPECT_EQ(gridexport::PlainDecimalOf(1e-5, text), cell("0.0000100"));
    EXPECT_EQ(gridexport::PlainDecimalOf(-255.5, text), cell("-255.500000"));
    EXPECT_EQ(gridexport::PlainDecimalOf(-3.4e38, text), cell("-340000000000000000000000000000000000000"));
    EXPECT_FALSE(gridexport::PlainDecimalOf(-3.4028234663852886e+38, text));
    EXPECT_FALSE(gridexport::PlainDecimalOf(std::numeric_limits<double>::quiet_NaN(), text));
}

}  // namespace
