// SPDX-License-Identifier: MIT
// What the engine observed of a source while the module exported it in this process: the cells that the file's
// 32-bit floats changed (counted for the source also when a reprojected copy was read) and the grid that the
// header describes, which the header warnings compare with the written header. The export itself stays as it is.
#include "DataEngine.h"
#include "GdalDataset.h"
#include "ModuleFixture.h"
#include "PrecisionWarnings.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Optional;

constexpr double wideValue = 1234.56789012;

RasterRecipe Float64Utm() {
    RasterRecipe recipe;
    recipe.type = GDT_Float64;
    recipe.width = 400;
    recipe.height = 300;
    recipe.geoTransform = {480000.0, 100.0, 0.0, 5600000.0, 0.0, -100.0};
    recipe.noData = -9999.0;
    // The cells of column 0 are whole numbers, which a float holds; every other cell has more digits than one.
    recipe.cell = [](int, int column, int row) { return column == 0 ? row : wideValue + column + 0.001 * row; };
    return recipe;
}

// The first `count` lines of a file.
std::string FirstLines(const std::string& path, int count) {
    std::istringstream lines(fakes::ReadFile(path));
    std::string text;
    std::string line;
    for (int i = 0; i < count && std::getline(lines, line); ++i) {
        text += line + "\n";
    }
    return text;
}

// "%f" of a float, without the process locale.
std::string Fixed6(float value) {
    std::array<char, 64> text{};
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), static_cast<double>(value), std::chars_format::fixed, 6);
    return {text.data(), result.ptr};
}

// The text of one cell of a written grid (row 0 north).
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): column, then row, as everywhere
std::string CellText(const std::string& path, int column, int row) {
    std::istringstream lines(fakes::ReadFile(path));
    std::string line;
    for (int i = 0; i <= 6 + row; ++i) {
        std::getline(lines, line);
    }
    std::istringstream cells(line);
    std::string cell;
    for (int i = 0; i <= column; ++i) {
        cells >> cell;
    }
    return cell;
}

class PrecisionObservationsTest : public ModuleTest {
protected:
    // Exports with the ArcGIS exporter as gridexport runs it: the layer opened through the engine, then
    // ExportData. Empty when it succeeded.
    std::string ExportArcGis(const std::string& source, const std::string& dest) {
        const std::unique_ptr<HostExporter> exporter = module.CreateExporter("KESTO.Solvers.VLExportESRIAsciiArcGIS");
        const std::u16string path = Utf8ToUtf16(source);
        const std::unique_ptr<VLLayer, decltype(&VLLayer::ReleaseLayer)> layer(
            VLLayer::NewLayer(KESTOSpatialAPI::DataType(path)), &VLLayer::ReleaseLayer);
        if (!layer || !layer->Open(path, -1, false)) {
            return "cannot open " + source;
        }
        std::vector<VLLayer*> list{layer.get()};
        try {
            return exporter->ExportData(reinterpret_cast<std::intptr_t>(&list), SystemString::FromUtf8(dest))
                       ? std::string()
                       : std::string("the export returned false");
        } catch (...) {
            return gridexport::DescribeFailure(std::current_exception());
        }
    }

    std::string ExportReprojected(const std::string& source, const std::string& dest, const char* target) {
        const std::unique_ptr<HostExporter> exporter = module.CreateExporter("KESTO.Solvers.VLExportESRIAsciiArcView");
        const TargetSystem system = ParseTargetSystem(target);
        exporter->SetReprojection(true, system.coorSys.get(), system.projection.get());
        try {
            return exporter->ExportLayer(SystemString::FromUtf8(source), SystemString::FromUtf8(dest))
                       ? std::string()
                       : std::string("the export returned false");
        } catch (...) {
            return gridexport::DescribeFailure(std::current_exception());
        }
    }
};

TEST_F(PrecisionObservationsTest, WideCellsAreCountedAndWrittenAsTheirFloats) {
    const RasterRecipe recipe = Float64Utm();
    WriteRaster(dir / "wide.tif", recipe);

    ASSERT_EQ(ExportLayer(dir / "wide.tif", dir / "wide.asc"), "");

    const ReadObservations observations = TakeReadObservations(dir / "wide.tif");
    EXPECT_TRUE(observations.read);
    EXPECT_EQ(observations.cellType, "Float64");
    EXPECT_EQ(observations.changedCells, std::uint64_t{399} * 300);
    EXPECT_GT(observations.largestChange, 0.0);
    EXPECT_LT(observations.largestChange, 1e-4);
    EXPECT_THAT(gridexport::NarrowingWarning(observations),
                Optional(HasSubstr("Float64 cells are written as 32-bit floats: 119700 cells changed")));
    // Metres in six decimals place the grid exactly.
    EXPECT_EQ(gridexport::HeaderPrecisionWarning(observations, FirstLines(dir / "wide.asc", 6)), std::nullopt);

    // The cells are the floats GDAL gives, to six decimals, as before.
    for (const auto& [column, row] : {std::array{0, 0}, std::array{1, 0}, std::array{7, 3}, std::array{399, 299}}) {
        EXPECT_EQ(CellText(dir / "wide.asc", column, row), Fixed6(static_cast<float>(recipe.cell(1, column, row))))
            << column << ", " << row;
    }
}

TEST_F(PrecisionObservationsTest, ReprojectedCopyCountsForItsSource) {
    WriteRaster(dir / "wide.tif", Float64Utm());

    ASSERT_EQ(ExportReprojected(dir / "wide.tif", dir / "geographic.asc", "EPSG:4326"), "");

    const ReadObservations observations = TakeReadObservations(dir / "wide.tif");
    EXPECT_TRUE(observations.read);
    EXPECT_EQ(observations.cellType, "Float64");
    EXPECT_GT(observations.changedCells, 0U);
    // The grid is the copy's, in degrees, as the header states it.
    const RasterContent written = ReadAsciiGrid(dir / "geographic.asc");
    EXPECT_EQ(observations.width, static_cast<std::uint32_t>(written.width));
    EXPECT_EQ(observations.height, static_cast<std::uint32_t>(written.height));
    EXPECT_LT(observations.cellX, 0.01);
    EXPECT_THAT(gridexport::HeaderPrecisionWarning(observations, FirstLines(dir / "geographic.asc", 6)),
                Optional(HasSubstr("the ArcGIS dialect (-f arcgis) writes 15 significant digits")));
}

// The header warning recomputes the plug-in's exact header values; with 15 digits they must agree with the
// written ones, square cells and resampled ones alike.
TEST_F(PrecisionObservationsTest, TheArcGisHeaderOfADegreeGridNeedsNoWarning) {
    for (const double cellX : {1.0 / 1200.0, 2.0 / 1200.0}) {
        RasterRecipe recipe;
        recipe.width = 3000;
        recipe.height = 20;
        recipe.geoTransform = {5.0000004, cellX, 0.0, 48.0, 0.0, -1.0 / 1200.0};
        recipe.srs = "EPSG:4326";
        recipe.cell = [](int, int column, int) { return column; };
        WriteRaster(dir / "degrees.tif", recipe);

        ASSERT_EQ(ExportArcGis(dir / "degrees.tif", dir / "arcgis.asc"), "");
        const ReadObservations arcGis = TakeReadObservations(dir / "degrees.tif");
        ASSERT_TRUE(arcGis.read);
        EXPECT_EQ(gridexport::HeaderPrecisionWarning(arcGis, FirstLines(dir / "arcgis.asc", 6)), std::nullopt)
            << FirstLines(dir / "arcgis.asc", 6);

        ASSERT_EQ(ExportLayer(dir / "degrees.tif", dir / "arcview.asc"), "");
        const ReadObservations arcView = TakeReadObservations(dir / "degrees.tif");
        EXPECT_THAT(gridexport::HeaderPrecisionWarning(arcView, FirstLines(dir / "arcview.asc", 6)),
                    Optional(HasSubstr("cellsize 0.000833 for 0.000833333333333333")))
            << FirstLines(dir / "arcview.asc", 6);
        EXPECT_EQ(gridexport::NarrowingWarning(arcView), std::nullopt);
    }
}

}  // namespace
}  // namespace e2e
