// SPDX-License-Identifier: MIT
// A system stated over the one a file states itself is named by the file's own; nothing else is.
#include "EngineFixture.h"
#include "ReplacedSystem.h"

namespace enginetest {
namespace {

using ReplacedSystemTest = EngineTest;

// Both replacing rows expect the file's own name, UTM zone 33N, whichever system is stated over
// it. EPSG:32633 and its PROJ string share one expected answer, so systems are compared by meaning
// and not by spelling. The missing file and the unknown code must come back as ordinary results,
// since a throw would end the test.
TEST_F(ReplacedSystemTest, NamesTheFilesOwnOnlyWhenAnotherReplacesIt) {
    TestRaster utm;
    Make("utm.tif", utm);
    TestRaster plain;
    plain.srs = "";
    Make("plain.tif", plain);
    const std::string utmPath = dir / "utm.tif";
    const struct {
        const char* name;
        std::string path;
        std::string stated;
        std::string replaced;
    } cases[] = {
        {"another system", utmPath, "EPSG:4326", "WGS 84 / UTM zone 33N (EPSG:32633)"},
        {"another zone", utmPath, "EPSG:32632", "WGS 84 / UTM zone 33N (EPSG:32633)"},
        {"the file's own", utmPath, "EPSG:32633", ""},
        {"the file's own as a PROJ string", utmPath, "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs", ""},
        {"nothing stated", utmPath, "", ""},
        {"a file without a system", dir / "plain.tif", "EPSG:4326", ""},
        {"no such file", dir / "missing.tif", "EPSG:4326", ""},
        {"a text that is no system", utmPath, "EPSG:999999", ""},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed name tells which row
    // it was.
    for (const auto& c : cases) {
        EXPECT_EQ(ReplacedSystemName(c.path, c.stated), c.replaced) << c.name;
    }
}

}  // namespace
}  // namespace enginetest
