#pragma once

#include "DriverFixture.h"

#include <atomic>
#include <functional>
#include <string>

namespace drivertest {

// A source file on disk that the fake engine knows: its type, its systems and the layer it opens as.
class SourceFixture : public DriverFixture {
protected:
    SourceFixture() {
        fakes::WriteFile(sourceFile(), std::string(1000, 'g'));
        AddFile(sourcePath(), VLSystem::spatialFloatGrid);
    }

    std::string sourceFile() const { return dir / "dem.tif"; }
    std::u16string sourcePath() const { return dir.u16("dem.tif"); }

    // Layers the engine makes for the file count their destruction in `layersDestroyed`.
    fakes::FakeFile& AddFile(const std::u16string& path, VLSystem::SpatialDataEnum type) {
        fakes::FakeFile& file = engine().files[path];
        file.type = type;
        file.geo = fakes::Wgs84();
        file.prj = fakes::Utm33();
        file.makeLayer = [this, type] {
            auto* layer = new fakes::FakeGridLayer(&layersDestroyed);
            layer->type = type;
            FillGrid(*layer, 1.0F, rows);
            layer->api.raster.tileHeight = tileHeight;
            layer->api.file.length = 1000;
            if (configure) {
                configure(*layer);
            }
            return layer;
        };
        return file;
    }

    std::atomic<int> layersDestroyed{0};
    std::uint32_t rows = 2;
    std::uint32_t tileHeight = 256;
    std::function<void(fakes::FakeGridLayer&)> configure;
};

}  // namespace drivertest
