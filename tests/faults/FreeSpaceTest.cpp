// SPDX-License-Identifier: MIT
// The export's own free-space test at its boundary: 12 bytes per written cell and 1000 for the header. Exactly
// that much free space exports; one byte less is refused before any file exists.
#include "FakeEngine.h"
#include "FaultFixture.h"
#include "TempDir.h"
#include "exporter/LayerList.h"
#include "exporter/VLExportESRIAsciiArcGIS.h"
#include "exporter/VLExportESRIAsciiArcView.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace faults {
namespace {

using KESTO::Solvers::VLExportESRIAsciiArcGIS;
using KESTO::Solvers::VLExportESRIAsciiArcView;

struct SpaceCase {
    const char* name;
    double cellY;
    std::uint64_t estimate;  // of the written grid: columns are resampled to square cells
};

class FreeSpace : public ::testing::TestWithParam<SpaceCase> {
protected:
    // A 10 x 4 float grid of 1-unit columns and cellY-unit rows, as ExportLayer opens it from a file.
    void Configure(fakes::FakeGridLayer& layer) const {
        layer.cellY = GetParam().cellY;
        layer.api.raster.SetFloats(10, 4, std::vector<float>(40, 1.5F));
        layer.SetGeometry(10, 4, 0.0, 100.0);
        layer.api.geo->Define(fakes::Wgs84());
    }

    std::string Run(const std::string& entry, std::uint64_t freeBytes, const fakes::TempDir& out) {
        fixture.engine().freeSpace = freeBytes;
        const SystemString dest(out.u16("grid.asc"));
        fakes::FakeGridLayer layer;
        Configure(layer);
        KESTO::Solvers::LayerList list{&layer};
        if (entry == "ExportLayer") {
            const fakes::TempDir sources;
            fakes::WriteFile(sources / "grid.tif", "cells");
            fixture.engine().files[sources.u16("grid.tif")] = {VLSystem::spatialFloatGrid, fakes::Wgs84(), {}, [this] {
                                                                   auto* opened = new fakes::FakeGridLayer();
                                                                   Configure(*opened);
                                                                   return opened;
                                                               }};
            VLExportESRIAsciiArcView exporter;
            return faults::Attempt([&] { return exporter.ExportLayer(SystemString(sources.u16("grid.tif")), dest); })
                .ended;
        }
        if (entry == "ArcView") {
            VLExportESRIAsciiArcView exporter;
            return faults::Attempt([&] { return exporter.ExportData(KESTO::Solvers::LayerListHandle(list), dest); })
                .ended;
        }
        VLExportESRIAsciiArcGIS exporter;
        return faults::Attempt([&] { return exporter.ExportData(KESTO::Solvers::LayerListHandle(list), dest); }).ended;
    }

    fakes::FakeEngineFixture fixture;
};

TEST_P(FreeSpace, ExportsAtTheEstimateAndIsRefusedJustBelowIt) {
    for (const std::string entry : {"ExportLayer", "ArcView", "ArcGIS"}) {
        SCOPED_TRACE(entry);
        const fakes::TempDir at;
        EXPECT_EQ(Run(entry, GetParam().estimate, at), "true");
        EXPECT_EQ(Names(at.path()), (std::set<std::string>{"grid.asc", "grid.prj"}));
        EXPECT_EQ(fixture.engine().lastFreeSpacePath, at.u16("grid.asc"));

        const fakes::TempDir below;
        EXPECT_EQ(Run(entry, GetParam().estimate - 1, below),
                  entry == "ArcGIS" ? "false" : "VLNotEnoughFreeDiskSpaceException");
        EXPECT_EQ(Names(below.path()), std::set<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Boundary, FreeSpace,
                         ::testing::Values(SpaceCase{"SquareCells", 1.0, 12 * 40 + 1000},
                                           // Rows of 2 units: 10 units of width give 5 written columns.
                                           SpaceCase{"ResampledColumns", 2.0, 12 * 20 + 1000}),
                         [](const ::testing::TestParamInfo<SpaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
