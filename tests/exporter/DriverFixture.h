#pragma once

#include "FakeEngine.h"
#include "TempDir.h"
#include "exporter/LayerList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace drivertest {

// Exposes what the host cannot see, to check what the drivers leave behind.
template <class Base>
class Probe : public Base {
public:
    using Base::m_progress;
    using Base::terminate;
    bool BridgePublished() const { return this->reprojectTool.Peek() != nullptr; }
};

// A 3 x 2 float grid whose cells tell which layer they came from.
inline void FillGrid(fakes::FakeGridLayer& layer, float base, std::uint32_t rows = 2) {
    std::vector<float> values;
    for (std::uint32_t i = 0; i < 3 * rows; ++i) {
        values.push_back(base + static_cast<float>(i));
    }
    layer.api.raster.SetFloats(3, rows, values);
    layer.SetGeometry(3, rows, 500000.0, 6000000.0);
    layer.api.geo->Define(fakes::Wgs84());
    layer.api.prj->Define(fakes::Utm33());
}

class DriverFixture : public ::testing::Test {
protected:
    DriverFixture() {
        FillGrid(source, 1.0F);
        list = {&source};
    }
    ~DriverFixture() override {
        if (!copyTaken) {
            delete offeredCopy;
        }
    }

    fakes::FakeEngine& engine() { return fixture.engine(); }
    std::intptr_t handle() { return KESTO::Solvers::LayerListHandle(list); }
    std::string asc() const { return dir / "out.asc"; }
    std::string prj() const { return dir / "out.prj"; }
    SystemString dest() const { return SystemString(dir.u16("out.asc")); }

    // A reprojected copy the fake bridge hands out: its own cells, its own file in the destination folder.
    void OfferCopy() {
        auto* copy = new fakes::FakeGridLayer(&copiesDestroyed);
        FillGrid(*copy, 100.0F);
        copy->fileName = dir.u16(".reprojected.tif");
        fakes::WriteFile(dir / ".reprojected.tif", "copy");
        if (!copyTaken) {
            delete offeredCopy;
        }
        offeredCopy = copy;
        copyTaken = false;
        engine().bridgeResult = [this, copy] {
            copyTaken = true;
            return reinterpret_cast<std::intptr_t>(static_cast<VLGridLayer*>(copy));
        };
    }

    fakes::FakeEngineFixture fixture;
    fakes::TempDir dir;
    fakes::FakeGridLayer source;
    KESTO::Solvers::LayerList list;
    std::atomic<int> copiesDestroyed{0};
    fakes::FakeGridLayer* offeredCopy = nullptr;
    bool copyTaken = false;
    CoorSys target;
    Projection targetProjection;
};

}  // namespace drivertest
