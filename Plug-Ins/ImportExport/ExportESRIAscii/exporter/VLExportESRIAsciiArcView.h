#pragma once

#include "AsciiGridDialects.h"
#include "CoorSys.h"
#include "DataEngine.h"
#include "HostObject.h"
#include "ReprojectionNet.h"
#include "SystemString.h"
#include "TextFile.h"
#include "exporter/DriverManner.h"
#include "exporter/ReprojectedCopy.h"
#include "exporter/SharedState.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace KESTO::Solvers {

// Exports one grid layer to an ESRI ASCII raster (.asc) with its projection file (.prj), ArcView header dialect.
// The host calls the export and check operations on one thread and the status operations from another.
class VLExportESRIAsciiArcView : public HostObject {
public:
    VLExportESRIAsciiArcView();
    VLExportESRIAsciiArcView(const VLExportESRIAsciiArcView&) = delete;
    VLExportESRIAsciiArcView& operator=(const VLExportESRIAsciiArcView&) = delete;
    ~VLExportESRIAsciiArcView() override;

    // `sourceName` holds the address of a std::vector<VLLayer*>; its first layer is exported.
    bool ExportData(std::intptr_t sourceName, const SystemString& destName);
    bool ExportLayer(const SystemString& sourceName, const SystemString& destName);
    bool CanExportFile(const SystemString& sourceName);
    bool CheckExportFileSize(std::intptr_t layers, const SystemString& destName, std::int64_t& length);
    bool CheckExportFileSize(const SystemString& sourceName, const SystemString& destName, std::uint64_t& length);

    double GetProgress();
    SystemString GetTaskDescription();
    bool TerminateCalculation();
    bool GetTerminate();
    void Release();

    // The projection file of the data's own systems (WriteArcPrj).
    bool SetArcPrj(TextFile* f, GeoCoorSys* geoCoorSys, PrjCoorSys* prjCoorSys, SpatialAPI* dataAPI);

    // Set by the host before an export.
    CoorSys* coorSys = nullptr;
    Projection* projection = nullptr;
    bool reproject = false;
    // Read by the host after an export: the report of an unsupported pixel kind.
    SystemString type{u""};
    bool unknown_type = false;

protected:
    void Finalize() override;
    // The grid and projection files in the dialect (ExportRaster), with this driver's cancel and progress.
    void exportRaster(std::u16string outName, VLGridLayer* grid, const AsciiGridDialect& dialect);
    // The one body of every driver's ExportData: the export of the list's first layer in the dialect, reprojected
    // first when the host asks for it, in the driver's manner.
    bool ExportWith(std::intptr_t sourceName, const SystemString& destName, const AsciiGridDialect& dialect,
                    const DriverManner& manner);
    // The drivers' first steps: the first layer of the list, with the destination recorded for the poller's first
    // description; null when the export ends here with false. A zero handle raises VLIncorrectFileFormatException.
    VLLayer* BeginExport(std::intptr_t sourceName, const SystemString& destName);

    SharedText m_taskDescription;
    SharedText m_sourceName{u""};
    std::atomic<bool> m_descriptionGet{false};
    std::atomic<double> m_progress{0.0};
    std::atomic<bool> terminate{false};
    BridgeSlot reprojectTool;
    // Set by exportRaster once it has created or emptied the grid file: only then is that file this export's to
    // remove when the export fails.
    bool m_gridFileOpened = false;

private:
    // The reprojected copy of `first` onto the host's target, left empty when the grid is exported as it is.
    // Raises VLReprojectionImpossibleException when it cannot be made.
    void ReprojectFirst(VLLayer* first, const std::u16string& destPath, const DriverManner& manner,
                        std::optional<ReprojectedCopy>& copy);
    void RasterFileSize(std::int64_t& length, VLGridLayer* layer);
};

}  // namespace KESTO::Solvers
