#pragma once

#include "CoorSys.h"

#include <ogr_spatialref.h>

#include <optional>
#include <string>

namespace kesto::engine {

// A coordinate system as an ESRI projection file states it.
struct EsriSystems {
    // Type -1 when there is no system.
    GeographicDefinition geographic;
    // Projection type -1 for a geographic system.
    ProjectedDefinition projected;
};

// The ESRI statement of a spatial reference, null meaning none. A system that is neither geographic nor projected
// (an engineering or local system, or a geocentric one), which no projection file can state, is stated as none
// too: its grid can still be exported. Raises BaseException naming the system when its ESRI form is not one that
// the projection catalogue covers: a projection file with wrong parameters is worse than none.
EsriSystems DescribeSystems(const OGRSpatialReference* srs);

// The name of a spatial reference that DescribeSystems states as none although it has one (neither geographic
// nor projected); nullopt for any other, null included.
std::optional<std::string> UnstatableSystemName(const OGRSpatialReference* srs);

// The text of a spatial reference in the given WKT format ("WKT1_ESRI", "WKT2_2019"); empty when GDAL cannot
// write it so.
std::string ToWkt(const OGRSpatialReference& srs, const char* format);

}  // namespace kesto::engine
