// SPDX-License-Identifier: MIT
// Whether two .prj texts state one system, as PROJ compares them: other digits, names or dialects of one system
// are the same; another zone, datum or unit is not; a text GDAL cannot read has no answer.

#include "PrjComparison.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A polar stereographic system as two writers round its central meridian (GDAL writes 5.387638889 where
// another writer keeps 15 digits).
std::string Stereographic(const char* meridian) {
    // The meridian is inserted as text and not as a number, so the digits under comparison reach
    // the parser exactly as the case wrote them.
    return std::string(R"(PROJCS["Stereographic_North_Pole",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",)"
                       R"(SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],)"
                       R"(UNIT["Degree",0.0174532925199433]],PROJECTION["Stereographic_North_Pole"],)"
                       R"(PARAMETER["False_Easting",0.0],PARAMETER["False_Northing",0.0],)"
                       R"(PARAMETER["Central_Meridian",)") +
           meridian + R"(],PARAMETER["Standard_Parallel_1",71.0],UNIT["Meter",1.0]])";
}

// The central meridian follows from the zone as 6 x zone - 183, which gives 15 degrees for zone 33
// and 9 for zone 32. Name and meridian therefore change together, and two zones are really
// different systems.
std::string Utm(int zone) {
    return R"(PROJCS["WGS_1984_UTM_Zone_)" + std::to_string(zone) +
           R"(N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],)"
           R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
           R"(PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",)" +
           std::to_string(6 * zone - 183) +
           R"(.0],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])";
}

// The same system as wgs84Ogc in another dialect: the names differ and the authority codes are
// absent, but ellipsoid, prime meridian and unit agree.
const std::string wgs84Esri = R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,)"
                              R"(298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";
const std::string wgs84Ogc =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
    R"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],)"
    R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]])";
// Shares the prime meridian and the unit with wgs84Esri, so the datum and its ellipsoid are all
// that sets the two apart.
const std::string ed50Esri = R"(GEOGCS["GCS_European_1950",DATUM["D_European_1950",SPHEROID["International_1924",)"
                             R"(6378388.0,297.0]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";

// An empty optional means that the question has no answer, which is not the same as false, the
// answer for two readable texts that state different systems.
struct Case {
    const char* name;
    std::string first;
    std::string second;
    std::optional<bool> same;
};

class PrjComparisonTest : public ::testing::TestWithParam<Case> {};

TEST_P(PrjComparisonTest, ComparesTheSystemsStated) {
    const Case& c = GetParam();
    EXPECT_EQ(kesto::engine::SamePrjSystem(c.first, c.second), c.same);
    // The answer must not depend on the order of the texts. The swap also puts each unreadable
    // text, listed on one side only, in the other position.
    EXPECT_EQ(kesto::engine::SamePrjSystem(c.second, c.first), c.same);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrjComparisonTest,
                         ::testing::Values(Case{"SameText", Utm(33), Utm(33), true},
                                           Case{"OtherDigitsOfOneMeridian", Stereographic("5.387638889"),
                                                Stereographic("5.38763888888889"), true},
                                           Case{"EsriAndOgcTextsOfOneSystem", wgs84Esri, wgs84Ogc, true},
                                           Case{"OtherZone", Utm(33), Utm(32), false},
                                           Case{"OtherMeridian", Stereographic("5.387638889"), Stereographic("5.4"),
                                                false},
                                           Case{"OtherDatum", wgs84Esri, ed50Esri, false},
                                           Case{"NoSystem", Utm(33), "no system at all", std::nullopt},
                                           Case{"ByteOrderMark", "\xEF\xBB\xBF" + Utm(33), Utm(33), std::nullopt},
                                           Case{"Empty", std::string(), Utm(33), std::nullopt}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
