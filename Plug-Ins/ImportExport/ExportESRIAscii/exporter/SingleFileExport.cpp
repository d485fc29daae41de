#include "HostExceptions.h"
#include "Platform.h"
#include "exporter/LayerList.h"
#include "exporter/OutputNames.h"
#include "exporter/PathConversion.h"
#include "exporter/ScopedLayer.h"
#include "exporter/VLExportESRIAsciiArcView.h"

namespace KESTO::Solvers {

bool VLExportESRIAsciiArcView::ExportLayer(const SystemString& sourceName, const SystemString& destName) {
    if (sourceName.IsNullOrEmpty() || destName.IsNullOrEmpty() ||
        Platform::CompareCulture(sourceName.Str(), destName.Str()) == 0) {
        return false;
    }
    const std::u16string sourcePath = SystemStringToWstring(sourceName);
    const std::u16string destPath = StringConverter::SystemStringToCStringW(destName);
    if (WouldOverwriteSource(sourcePath, destPath)) {
        return false;
    }
    if (!CanExportFile(sourceName)) {
        throw VLIncorrectFileFormatException();
    }

    ScopedLayer layer;
    m_gridFileOpened = false;
    // Only the grid file that this export created or emptied is removed on failure: never the file named
    // destName when that is another file, never a file that was there before the export began writing.
    const auto removeOutput = [&] {
        layer.ReleaseQuietly();
        if (m_gridFileOpened) {
            Platform::DeleteFile(GridFileName(destPath));
        }
    };
    try {
        layer.reset(VLLayer::NewLayer(KESTOSpatialAPI::DataType(sourcePath)));
        if (layer.get() == nullptr) {
            throw VLIncorrectFileFormatException();
        }
        if (!layer.get()->Open(sourcePath, -1, false)) {
            throw VLOpenFileException(sourceName);
        }
        LayerList list{layer.get()};
        const bool exported = VLExportESRIAsciiArcView::ExportData(LayerListHandle(list), destName);
        layer.Release();
        if (terminate.load()) {
            throw ProcessTerminatedException();
        }
        return exported;
    } catch (const BaseException&) {
        removeOutput();
        throw;
    } catch (...) {
        removeOutput();
        throw VLIncorrectFileFormatException();
    }
}

}  // namespace KESTO::Solvers
