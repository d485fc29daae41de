#include "GdalSpatialAPI.h"

#include "EsriSystems.h"
#include "GdalErrors.h"
#include "GdalHandles.h"
#include "HostExceptions.h"
#include "RasterLayout.h"
#include "SourceViews.h"
#include "SystemCache.h"
#include "SystemString.h"
#include "VirtualRasters.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <memory>
#include <optional>

namespace kesto::engine {

namespace {

// The size of the first file GDAL names for `dataset`; nothing when it names none that can be read.
std::optional<std::uint64_t> SizeOfFirstFile(GDALDatasetH dataset) {
    const std::unique_ptr<char*, decltype(&CSLDestroy)> files(GDALGetFileList(dataset), &CSLDestroy);
    VSIStatBufL status{};
    if (files && files.get()[0] != nullptr && VSIStatL(files.get()[0], &status) == 0) {
        return static_cast<std::uint64_t>(status.st_size);
    }
    return std::nullopt;
}

}  // namespace

std::uint64_t GdalDataFile::GetLength() {
    if (VirtualRasterDescription(m_raster.NativePath())) {
        // What a copy of its cells on disk would take.
        GDALDatasetH dataset = m_raster.Dataset();
        std::uint64_t cellBytes = 0;
        for (int band = 1; band <= GDALGetRasterCount(dataset); ++band) {
            cellBytes += GDALGetDataTypeSizeBytes(GDALGetRasterDataType(GDALGetRasterBand(dataset, band)));
        }
        return cellBytes * m_raster.Geometry().width * m_raster.Geometry().height;
    }
    VSIStatBufL status{};
    if (VSIStatL(m_raster.NativePath().c_str(), &status) == 0) {
        return static_cast<std::uint64_t>(status.st_size);
    }
    // A subdataset or a table (NETCDF:"f.nc":v, GPKG:f.gpkg:t) is no file of its own: its container is the file
    // that holds its cells. Read through a view (a band, a stated system, ...), the dataset is a virtual raster
    // that names no container: the file behind the view, opened as it is, does.
    if (const std::optional<std::uint64_t> size = SizeOfFirstFile(m_raster.Dataset())) {
        return *size;
    }
    if (const DatasetPtr file = OpenFileDataset(m_raster.NativePath())) {
        if (const std::optional<std::uint64_t> size = SizeOfFirstFile(file.get())) {
            return *size;
        }
    }
    RaiseFailure("The size of " + Quoted(m_raster.NativePath()) + " cannot be read");
}

GdalSpatialAPI::GdalSpatialAPI(const GdalRaster& raster)
    : m_raster(raster),
      m_file(raster),
      m_map(raster),
      m_opening(SystemCache::Instance().Opened(raster.Dataset(), raster.NativePath())) {}

GeoCoorSys* GdalSpatialAPI::getCoorSystem() {
    Describe();
    return &m_geographic;
}

PrjCoorSys* GdalSpatialAPI::getProjection() {
    Describe();
    return &m_projected;
}

VLSystem::ObjectsEnum GdalSpatialAPI::getObjectType(int index) {
    return index == 0 ? PixelKindOf(m_raster.Layout()) : VLSystem::objectUnknown;
}

void GdalSpatialAPI::Describe() {
    std::call_once(m_described, [this] {
        try {
            const EsriSystems systems = SystemCache::Instance().Systems(m_raster.Dataset(), m_opening);
            m_geographic.Define(systems.geographic);
            m_projected.Define(systems.projected);
        } catch (const BaseException& failure) {
            m_systemsFailure = failure.Message().ToUtf8();
        }
    });
    if (m_systemsFailure) {
        RaiseFailure(*m_systemsFailure);
    }
}

}  // namespace kesto::engine
