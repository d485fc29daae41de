#include "exporter/VLExportESRIAsciiArcGIS.h"

namespace KESTO::Solvers {

// The base constructor sets every default; an ArcGIS object starts in exactly the state of an ArcView one.
VLExportESRIAsciiArcGIS::VLExportESRIAsciiArcGIS() = default;

VLExportESRIAsciiArcGIS::~VLExportESRIAsciiArcGIS() {
    if (SuppressFinalize()) {
        VLExportESRIAsciiArcGIS::Finalize();
    }
}

void VLExportESRIAsciiArcGIS::Finalize() { VLExportESRIAsciiArcView::Finalize(); }

bool VLExportESRIAsciiArcGIS::ExportData(std::intptr_t sourceName, const SystemString& destName) {
    return ExportWith(sourceName, destName, arcGISDialect, arcGISManner);
}

}  // namespace KESTO::Solvers
