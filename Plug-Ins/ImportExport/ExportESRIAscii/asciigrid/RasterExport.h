#pragma once

#include "AsciiGridDialects.h"
#include "CoorSys.h"
#include "DataEngine.h"
#include "SystemString.h"
#include "TextFile.h"

#include <atomic>
#include <string>

namespace KESTO::Solvers {

// What a raster export shares with the driver that runs it.
struct RasterExportLink {
    // Watched between bands: once set, both files go and ProcessTerminatedException ends the export.
    const std::atomic<bool>& terminate;
    // Whole percents of the rows written.
    std::atomic<double>& progress;
    // Set once the export has created or emptied the grid file: only then is that file the export's to remove
    // when it fails.
    bool& gridFileOpened;
    // The report of an unsupported pixel kind: its text, and whether there was one.
    SystemString& type;
    bool& unknownType;
};

// Writes the projection file of a grid's data; the driver passes its own.
using ProjectionWriter = bool (*)(TextFile* f, GeoCoorSys* geoCoorSys, PrjCoorSys* prjCoorSys, SpatialAPI* dataAPI);

// Writes the grid file (outName with .asc) in the dialect and, through writeProjection, its projection file
// (.prj). Everything that can refuse the grid does so before a file exists; an unsupported pixel kind keeps the
// .prj, removes the grid file and is reported through the link. Failures raise a host exception.
void ExportRaster(const std::u16string& outName, VLGridLayer* grid, const AsciiGridDialect& dialect,
                  ProjectionWriter writeProjection, const RasterExportLink& link);

}  // namespace KESTO::Solvers
