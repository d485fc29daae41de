#pragma once

#include "exporter/VLExportESRIAsciiArcView.h"

namespace KESTO::Solvers {

// The same export with the ArcGIS header dialect. Its ExportData hides the base's: a call made inside the base
// class (ExportLayer) still reaches the ArcView driver.
class VLExportESRIAsciiArcGIS : public VLExportESRIAsciiArcView {
public:
    VLExportESRIAsciiArcGIS();
    ~VLExportESRIAsciiArcGIS() override;

    bool ExportData(std::intptr_t sourceName, const SystemString& destName);

protected:
    void Finalize() override;
};

}  // namespace KESTO::Solvers
