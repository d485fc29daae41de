// SPDX-License-Identifier: MIT
// The projection file read back by GDAL states the system of its source: geographic systems, and a system of
// every projection method in the engine's catalogue. A system that no catalogue row can state gets none.
#include "DataEngine.h"
#include "GdalEngine.h"
#include "GridExportProgram.h"
#include "ModuleFixture.h"
#include "ProjectionCatalogue.h"
#include "SystemComparison.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace e2e {
namespace {

using ::testing::HasSubstr;

// Systems by the catalogue row whose method states them.
const char* const systems[] = {
    "EPSG:4326",  "EPSG:4269",  "EPSG:4258",  "EPSG:4277",
    "EPSG:4807",                               // Paris prime meridian, grads
    "EPSG:32633", "EPSG:27700", "EPSG:2193",   // Transverse_Mercator
    "EPSG:27572",                              // Lambert_Conformal_Conic, one parallel; Paris, grads
    "EPSG:2154",                               // Lambert_Conformal_Conic, two parallels
    "EPSG:6201",                               // Lambert_Conformal_Conic with a scale factor; US survey feet
    "EPSG:31467",                              // Gauss_Kruger
    "EPSG:5070",                               // Albers
    "EPSG:6247",                               // IGAC_Plano_Cartesiano
    "EPSG:3068",                               // Cassini
    "EPSG:22275",                              // Transverse_Mercator_South_Orientated
    "EPSG:3031",                               // Stereographic_South_Pole
    "EPSG:3413",                               // Stereographic_North_Pole
    "EPSG:28992",                              // Double_Stereographic
    "EPSG:3035",                               // Lambert_Azimuthal_Equal_Area
    "EPSG:3078",                               // Hotine_Oblique_Mercator_Azimuth_Natural_Origin
    "EPSG:2056",                               // Hotine_Oblique_Mercator_Azimuth_Center
    "EPSG:3375",                               // Rectified_Skew_Orthomorphic_Natural_Origin
    "EPSG:29873",                              // Rectified_Skew_Orthomorphic_Center
    "EPSG:5880",                               // Polyconic
    "EPSG:8857",                               // Equal_Earth
    "EPSG:3295",  "ESRI:54032",                // Azimuthal_Equidistant
    "EPSG:4087",                               // Equidistant_Cylindrical
    "ESRI:54017",                              // Behrmann
    "EPSG:6933",  "ESRI:54034",                // Cylindrical_Equal_Area
    "EPSG:3395",                               // Mercator
    "EPSG:3857",                               // Mercator_Auxiliary_Sphere
    "EPSG:27200",                              // New_Zealand_Map_Grid
    "ESRI:54027",                              // Equidistant_Conic
    "ESRI:54009", "ESRI:54030", "ESRI:54008",  // Mollweide, Robinson, Sinusoidal
    "ESRI:54012", "ESRI:54010",                // Eckert_IV, Eckert_VI
    "ESRI:54042", "ESRI:54003", "ESRI:54001",  // Winkel_Tripel, Miller_Cylindrical, Plate_Carree
    "EPSG:32661", "EPSG:32761", "EPSG:5041",   // Polar_Stereographic_Variant_A: every EPSG system of the method,
    "EPSG:5042",  "EPSG:5482",  "EPSG:5936",   // UPS north and south in both axis orders, the Ross Sea and the
    "EPSG:5937",  "EPSG:5938",  "EPSG:5939",   // EPSG Arctic and Antarctic systems
    "EPSG:5940",                               //
    "EPSG:8441",  "EPSG:29701",                // Laborde_Oblique_Mercator; Paris, grads
};

RasterRecipe GridIn(const std::string& system) {
    RasterRecipe recipe;
    recipe.type = GDT_Byte;
    recipe.geoTransform = {10.0, 0.01, 0.0, 50.0, 0.0, -0.01};
    recipe.srs = system;
    recipe.cell = [](int, int column, int row) { return column + 10 * row; };
    return recipe;
}

class ProjectionFileTest : public ModuleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProjectionFileTest, StatesTheSystemOfTheSource) {
    OGRSpatialReference expected;
    ASSERT_EQ(expected.SetFromUserInput(GetParam()), OGRERR_NONE) << "PROJ has no system " << GetParam();
    WriteRaster(dir / "grid.tif", GridIn(GetParam()));

    ASSERT_EQ(ExportLayer(dir / "grid.tif", dir / "grid.asc"), "");

    const std::string text = fakes::ReadFile(dir / "grid.prj");
    EXPECT_EQ(SystemDifference(expected, ReadProjectionFile(dir / "grid.prj")), "") << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "one line without a line end";
}

std::string TestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Systems, ProjectionFileTest, ::testing::ValuesIn(systems), TestName);

using CatalogueTest = ModuleTest;

// A method added to the catalogue needs a system above that proves its projection file.
TEST_F(CatalogueTest, TheSystemsCoverEveryProjectionMethod) {
    std::set<int> covered;
    for (const char* system : systems) {
        WriteRaster(dir / "grid.tif", GridIn(system));
        GeoCoorSys geographic;
        PrjCoorSys projected;
        KESTOSpatialAPI::GetProjection(dir.u16("grid.tif"), &geographic, &projected);
        covered.insert(projected.getProjectionType());
    }
    for (const tagPrjTypeTable& row : kesto::engine::ProjectionCatalogue::Instance().Rows()) {
        EXPECT_EQ(covered.count(row.code), 1U)
            << "no system of the method " << row.name << " (code " << row.code << ")";
    }
}

struct Refused {
    const char* system;
    const char* named;
};

void PrintTo(const Refused& value, std::ostream* out) { *out << value.system; }

class UnstatableSystemTest : public ::testing::TestWithParam<Refused> {};

// Krovak's ESRI form has more parameters than a catalogue row names; ESRI's polar stereographic of variant C is
// read back by PROJ as another system.
TEST_P(UnstatableSystemTest, IsRefusedWithoutAnyOutput) {
    const fakes::TempDir dir;
    RasterRecipe recipe = GridIn(GetParam().system);
    recipe.geoTransform = {-700000.0, 10.0, 0.0, -1000000.0, 0.0, -10.0};
    WriteRaster(dir / "grid.tif", recipe);

    const ProgramRun run = RunGridExport({dir / "grid.tif", dir / "grid.asc"});

    EXPECT_EQ(run.ending, Exited(1));
    EXPECT_THAT(run.errors, HasSubstr(GetParam().named));
    EXPECT_FALSE(std::filesystem::exists(dir / "grid.prj"));
    EXPECT_FALSE(std::filesystem::exists(dir / "grid.asc"));
}

INSTANTIATE_TEST_SUITE_P(Methods, UnstatableSystemTest,
                         ::testing::Values(Refused{"EPSG:5514", "Krovak"},
                                           Refused{"EPSG:2985", "Polar_Stereographic_(variant_C)"}),
                         [](const ::testing::TestParamInfo<Refused>& info) {
                             return TestName({info.param.system, 0});
                         });

// The system of an image's pixel grid, as GDAL writes it into a GeoTIFF: neither geographic nor projected.
constexpr const char* engineeringSystem =
    R"wkt(LOCAL_CS["Cartesian (Meter)",LOCAL_DATUM["Local Datum",32767],UNIT["metre",1],AXIS["X",EAST],AXIS["Y",NORTH]])wkt";

using EngineeringSystemTest = ModuleTest;

// No projection file can state it; the grid is exported as that of a raster without a system.
TEST_F(EngineeringSystemTest, WritesTheGridAndNoProjectionFile) {
    const RasterRecipe recipe = GridIn(engineeringSystem);
    WriteRaster(dir / "image.tif", recipe);
    ASSERT_EQ(UnstatableSystemName(dir / "image.tif"), "Cartesian (Meter)");

    ASSERT_EQ(ExportLayer(dir / "image.tif", dir / "image.asc"), "");

    EXPECT_FALSE(std::filesystem::exists(dir / "image.prj"));
    const RasterContent grid = ReadAsciiGrid(dir / "image.asc");
    EXPECT_EQ(grid.width, recipe.width);
    EXPECT_EQ(grid.height, recipe.height);
    EXPECT_DOUBLE_EQ(grid.geoTransform[0], recipe.geoTransform[0]);
    EXPECT_DOUBLE_EQ(grid.geoTransform[3], recipe.geoTransform[3]);
    EXPECT_DOUBLE_EQ(grid.At(3, 2), recipe.cell(1, 3, 2));
}

TEST_F(EngineeringSystemTest, TheProgramExportsItsGridWithoutProjectionFile) {
    WriteRaster(dir / "image.tif", GridIn(engineeringSystem));

    const ProgramRun run = RunGridExport({dir / "image.tif", dir / "image.asc"});

    EXPECT_EQ(run.ending, Exited(0)) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(dir / "image.asc"));
    EXPECT_FALSE(std::filesystem::exists(dir / "image.prj"));
}

// As for a source without a system: there is nothing to transform from.
TEST_F(EngineeringSystemTest, ItsReprojectionIsRefusedWithoutAnyOutput) {
    WriteRaster(dir / "image.tif", GridIn(engineeringSystem));
    std::filesystem::create_directory(dir.path() / "out");

    const ProgramRun run = RunGridExport({"--target", "EPSG:4326", dir / "image.tif", dir / "out/image.asc"});

    EXPECT_EQ(run.ending, Exited(1));
    EXPECT_THAT(run.errors, HasSubstr("cannot be reprojected"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

}  // namespace
}  // namespace e2e
