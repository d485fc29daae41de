#pragma once

#include "CoorSys.h"

#include <ogr_spatialref.h>

#include <optional>
#include <string>

namespace kesto::engine {

// The ESRI text of a system that the engine described, as a projection file of the export states it; empty when
// the geographic system is undefined or the projection's code is not in the catalogue.
std::string EsriWkt(const GeoCoorSys& geographic, const PrjCoorSys* projected);

// The system that an ESRI text states, read as ESRI text: GDAL's guess of the dialect would take some ESRI texts
// for OGC ones and place their longitudes on another meridian. Nullopt when GDAL cannot read it.
std::optional<OGRSpatialReference> ReadEsriWkt(const std::string& text);

}  // namespace kesto::engine
