#pragma once

#include <ogr_spatialref.h>

#include <string>

namespace kesto::engine {

// A coordinate system as a person reads it: its name and, where it has one, its authority's code
// ("WGS 84 / UTM zone 33N (EPSG:32633)"); "no coordinate system" for null.
std::string DescribeSystem(const OGRSpatialReference* srs);

}  // namespace kesto::engine
