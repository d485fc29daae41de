#pragma once

// The views through which the program reads its sources (see SourceView), and the opening of a raster by path
// that every part of the engine goes through, so that all of them see the same view.

#include "GdalHandles.h"
#include "RasterLayout.h"

#include <optional>

#include <gdal.h>
#include <string>

namespace kesto::engine {

// Opens the raster at `path` read-only, with GDAL's `drivers` and open `options` when given (null-terminated
// lists). When a view is set for the source at the path (see SourceView), the dataset is a virtual raster in memory
// that reads the file as the view says; so is a multi-band raster that is not a colour image, of which only band 1 is
// read. When `like` is given (a dataset this function opened), the path is read through the view `like` was read with.
// Null when GDAL cannot open the file, or when the view's band is not one of the file's.
DatasetPtr OpenSourceDataset(const std::string& path, const char* const* drivers = nullptr,
                             const char* const* options = nullptr, GDALDatasetH like = nullptr);

// Opens the file at `path` read-only as a raster as it is, through no view (a VirtualRaster's name opens its
// description); null when GDAL cannot.
DatasetPtr OpenFileDataset(const std::string& path, const char* const* drivers = nullptr,
                           const char* const* options = nullptr);

// The driver of the file behind a dataset that OpenSourceDataset opened (not that of its virtual raster).
GDALDriverH FileDriverOf(GDALDatasetH dataset);

// Whether the file behind a dataset that OpenSourceDataset opened stores its cells compressed.
bool FileIsCompressed(GDALDatasetH dataset);

// The system (WKT) stated for the file behind `dataset`; empty when it carries the file's own.
std::string StatedSystemOf(GDALDatasetH dataset);

// How the file behind a dataset that OpenSourceDataset opened stores the cells read, before a view's no-data value
// widened them (packed values read unpacked count as real numbers): the source's own kind.
std::optional<CellLayout> FileLayoutOf(GDALDatasetH dataset);

// The raster whose no-data cells are no-data cells of `dataset`; empty for none.
std::string MaskOf(GDALDatasetH dataset);

}  // namespace kesto::engine
