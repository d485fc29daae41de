// SPDX-License-Identifier: MIT
// What an export leaves in DEST's folder, on each road a source takes (alone, onto a template, in a stack): a
// refused grid keeps an earlier pair as it was, a name that fits exports whatever its length, and what an export
// killed outright left goes with the next export of that name, but never what a running export holds.
#include "FaultFixture.h"
#include "HeldFiles.h"
#include "HiddenNames.h"
#include "Rasters.h"
#include "ReprojectedCopyName.h"
#include "Roads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace faults {
namespace {

class EveryRoadFiles : public OnEveryRoad {
protected:
    void SetUp() override { WriteGeoTiff(templatePath, {.width = 16, .height = 12}); }

    // The command line that exports `source` to out/<its stem>.asc on this road.
    std::vector<std::string> Arguments(const std::string& source, std::vector<std::string> options = {}) const {
        return OnEveryRoad::Arguments(source, std::filesystem::path(source).stem().string(), std::move(options));
    }
};

// A grid of cells the module cannot write (complex), over an earlier export of its name: the module writes a
// projection file for it, and the program puts it in place no more than the grid.
TEST_P(EveryRoadFiles, ARefusedGridKeepsAnEarlierPairAsItWas) {
    const fakes::TempDir other;
    const std::string earlier = other / "x.tif";
    WriteGeoTiff(earlier, {.srs = "EPSG:4326"});
    WriteGeoTiff(templatePath, {.width = 16, .height = 12, .srs = "EPSG:4326"});
    ASSERT_EQ(RunGridExport(Arguments(earlier, {"-q"})).status, 0);
    const std::string grid = fakes::ReadFile(out / "x.asc");
    const std::string projection = fakes::ReadFile(out / "x.prj");
    const std::string complex = sources / "x.tif";
    WriteGeoTiff(complex, {.type = GDT_CFloat32});

    const ProgramRun run = RunGridExport(Arguments(complex, {"-q"}));

    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(Names(out.path()), Kept({"x.asc", "x.prj"}));
    EXPECT_EQ(fakes::ReadFile(out / "x.asc"), grid);
    EXPECT_EQ(fakes::ReadFile(out / "x.prj"), projection);
}

// Up to the longest name that the volume takes for DEST's .asc (255 bytes), and past the length at which the
// hidden names are cut.
TEST_P(EveryRoadFiles, ANameThatFitsExportsWhateverItsLength) {
    for (const std::size_t length : {237U, 242U, 245U, 251U, 255U}) {
        const std::string stem(length - 4, 'n');
        SCOPED_TRACE(std::to_string(length) + " bytes");
        const std::string source = sources / (stem + ".tif");
        WriteGeoTiff(source, {});

        const ProgramRun run = RunGridExport(Arguments(source, {"-q"}));

        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(Names(out.path()), Kept({stem + ".asc", stem + ".prj"}));
        std::filesystem::remove(source);
        std::filesystem::remove(out / (stem + ".asc"));
        std::filesystem::remove(out / (stem + ".prj"));
    }
}

// A work folder and a reprojection's copy that no process holds are what a killed export left: they go, with a
// warning; a copy that a running export holds and the user's files, those that only look hidden among them, stay.
TEST_P(EveryRoadFiles, WhatAKilledExportLeftGoesWithTheNextExport) {
    const std::string source = sources / "dem.tif";
    WriteGeoTiff(source, {});
    const std::string leftWork = gridexport::WorkFolderName("aZ09bY18");
    std::filesystem::create_directory(out / leftWork);
    fakes::WriteFile(out / (leftWork + "/dem.asc"), std::string(4096, 'x'));
    fakes::WriteFile(out / (leftWork + "/dem.prj"), "x");
    const std::vector<std::string> leftovers = {leftWork, kesto::engine::ReprojectedCopyName("aB3dE6")};
    fakes::WriteFile(out / leftovers[1], std::string(4096, 'x'));
    fakes::WriteFile(out / ".dem.original.prj", "the user's");
    fakes::WriteFile(out / "notes.txt", "the user's");
    const kesto::engine::HeldFile running(out / kesto::engine::ReprojectedCopyName("Runnin"));

    const ProgramRun run = RunGridExport(Arguments(source));

    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("removed 2 hidden entries that an interrupted export left in "), std::string::npos)
        << run.errors;
    for (const std::string& name : leftovers) {
        EXPECT_NE(run.errors.find(name), std::string::npos) << run.errors;
    }
    EXPECT_EQ(Names(out.path()), Kept({"dem.asc", "dem.prj", ".dem.original.prj", "notes.txt",
                                       kesto::engine::ReprojectedCopyName("Runnin")}));
}

INSTANTIATE_TEST_SUITE_P(Roads, EveryRoadFiles, everyRoad, RoadName);

}  // namespace
}  // namespace faults
