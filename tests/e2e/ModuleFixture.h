#pragma once

// The export module loaded into the test's process over the GDAL engine, as the gridexport program loads it.

#include "ErrorReport.h"
#include "GdalEngine.h"
#include "HostEngine.h"
#include "PluginModule.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>

namespace e2e {

class ModuleTest : public ::testing::Test {
protected:
    // Exports `source` to `dest` with the ArcView exporter's ExportLayer; the failure as the program reports it,
    // empty when the export succeeded.
    std::string ExportLayer(const std::string& source, const std::string& dest) {
        const std::unique_ptr<HostExporter> exporter = module.CreateExporter("KESTO.Solvers.VLExportESRIAsciiArcView");
        try {
            if (!exporter->ExportLayer(SystemString::FromUtf8(source), SystemString::FromUtf8(dest))) {
                return "the export returned false";
            }
        } catch (...) {
            return gridexport::DescribeFailure(std::current_exception());
        }
        return exporter->UnknownType() ? exporter->Type().ToUtf8() : std::string();
    }

    std::shared_ptr<HostEngine> engine = CreateGdalEngine(CultureInfo::Invariant());
    ScopedEngine scope{engine};
    PluginLibrary module{EXPORT_MODULE_PATH, *LocalizationManager::get_Instance()};
    fakes::TempDir dir;
};

}  // namespace e2e
