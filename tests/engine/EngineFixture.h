#pragma once

// The GDAL engine installed for one test, with a folder for the rasters the test writes.

#include "GdalEngine.h"
#include "HostExceptions.h"
#include "RasterFactory.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

class EngineTest : public ::testing::Test {
protected:
    // Writes a raster into the test's folder and returns its path.
    std::u16string Make(const std::string& name, const TestRaster& raster) {
        WriteRaster(dir / name, raster);
        return dir.u16(name);
    }

    // A layer of the engine opened on `path` as the plug-in opens one; null when that fails.
    std::unique_ptr<VLGridLayer> Open(const std::u16string& path) {
        std::unique_ptr<VLLayer> layer(engine->NewLayer(engine->DataType(path)));
        if (!layer || !layer->Open(path, -1, false)) {
            return nullptr;
        }
        return std::unique_ptr<VLGridLayer>(dynamic_cast<VLGridLayer*>(layer.release()));
    }

    // The hidden files of the test's folder: the warps' copies, made or left behind.
    std::vector<std::string> HiddenFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().filename().string().front() == '.') {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    std::shared_ptr<HostEngine> engine = CreateGdalEngine(CultureInfo::Invariant());
    ScopedEngine scope{engine};
    fakes::TempDir dir;
};

// The text of a host exception raised by `action`; fails the test when none is raised.
template <typename Action>
std::string FailureText(Action&& action) {
    try {
        action();
    } catch (const BaseException& failure) {
        return failure.Message().ToUtf8();
    }
    ADD_FAILURE() << "no BaseException was raised";
    return {};
}

}  // namespace enginetest
