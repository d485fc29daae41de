#pragma once

// The coordinate systems that the program states for source files (see StatedSourceSystem), and the opening of a
// raster by path that every part of the engine goes through, so that all of them see a stated system.

#include "GdalHandles.h"

#include <string>

namespace kesto::engine {

// Opens the raster at `path` read-only, with GDAL's `drivers` and open `options` when given (null-terminated
// lists). When a system is stated for the path, the dataset is a virtual copy in memory of the file with that
// system. Null when GDAL cannot open the file.
DatasetPtr OpenSourceDataset(const std::string& path, const char* const* drivers = nullptr,
                             const char* const* options = nullptr);

// The driver of the file behind a dataset that OpenSourceDataset opened (not that of its virtual copy).
GDALDriverH FileDriverOf(GDALDatasetH dataset);

// The system (WKT) stated for the file behind `dataset`; empty when it carries the file's own.
std::string StatedSystemOf(GDALDatasetH dataset);

}  // namespace kesto::engine
