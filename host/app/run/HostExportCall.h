#pragma once

#include "Options.h"
#include "PluginModule.h"
#include "SystemString.h"

namespace gridexport {

// The export as the host runs it: ExportLayer for ArcView; for ArcGIS, the layer opened here (and released on every
// way out) and the ArcGIS driver, because ExportLayer always reaches the ArcView driver.
bool CallHostExport(HostExporter& exporter, Format format, const SystemString& source, const SystemString& dest);

}  // namespace gridexport
