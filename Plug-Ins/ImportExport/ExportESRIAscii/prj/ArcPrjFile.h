#pragma once

#include "CoorSys.h"
#include "DataEngine.h"
#include "TextFile.h"

namespace KESTO::Solvers {

// Writes the projection file of the data's own systems at the beginning of `f` and writes it out; the two
// systems passed are reset to undefined first. False, with nothing written, when the data's geographic system is
// undefined. Every failure, a missing argument included, raises VLFileNotFoundException("Projection data not
// found") around the original one.
bool WriteArcPrj(TextFile* f, GeoCoorSys* geoCoorSys, PrjCoorSys* prjCoorSys, SpatialAPI* dataAPI);

}  // namespace KESTO::Solvers
