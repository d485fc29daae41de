#include "EsriSystems.h"
#include "GdalEngine.h"
#include "GdalHandles.h"
#include "GdalRaster.h"

#include <gdal.h>
#include <ogr_spatialref.h>
#include <optional>
#include <string>

std::string UnstatableSystemName(const std::string& path) {
    // Called before any engine exists, the raster could not be opened at all.
    if (GDALGetDriverCount() == 0) {
        GDALAllRegister();
    }
    const kesto::engine::DatasetPtr dataset = kesto::engine::OpenRasterDataset(path);
    if (!dataset) {
        return {};
    }
    return kesto::engine::UnstatableSystemName(OGRSpatialReference::FromHandle(GDALGetSpatialRef(dataset.get())))
        .value_or(std::string());
}
