#pragma once

// Rasters that live only as the description of a GDAL virtual dataset (its XML), under names that the engine
// opens as it opens files: a raster whose cells GDAL makes as they are read, with nothing on disk.

#include "RasterLayout.h"

#include <optional>
#include <string>

namespace kesto::engine {

// A description registered under a name of its own while the object lives; every opening of the name by the
// engine (OpenSourceDataset) opens a new dataset from it, so that each reader has handles of its own.
class VirtualRaster {
public:
    // The name ends in `label` (a file name, for messages), under a folder that no file system holds; `layout` is
    // what the description's cells are, told without opening it.
    VirtualRaster(const std::string& label, std::string description, CellLayout layout);
    VirtualRaster(const VirtualRaster&) = delete;
    VirtualRaster& operator=(const VirtualRaster&) = delete;
    ~VirtualRaster();

    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

// The description registered under `name`; nothing when no VirtualRaster holds that name.
std::optional<std::string> VirtualRasterDescription(const std::string& name);

// The layout of the cells registered under `name`: an opening of a warped grid builds its transformation, which
// a question of its type need not pay for.
std::optional<CellLayout> VirtualRasterLayout(const std::string& name);

}  // namespace kesto::engine
