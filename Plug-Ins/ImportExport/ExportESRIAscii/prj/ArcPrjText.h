#pragma once

#include "CoorSys.h"

#include <string>

namespace KESTO::Solvers {

// The one line of ESRI well-known text for a defined geographic system and its projection: a GEOGCS element
// alone when the projection's type is -1, otherwise a PROJCS element around it with the ESRI projection name,
// one PARAMETER per projection parameter named by the catalogue, and the linear unit. Names go in byte for byte;
// numbers in the classic locale's fixed notation, tidied by extractValue. Raises std::invalid_argument when the
// catalogue cannot name every parameter; whatever the host objects raise passes through.
std::string ArcPrjText(const GeoCoorSys& geo, const PrjCoorSys& prj);

}  // namespace KESTO::Solvers
