/*
 * Carries out the export that the drivers' ExportData methods share. ExportWith gets the first
 * layer from BeginExport, has ReprojectFirst make a copy on the host's target when the host asked
 * for one, and hands that copy or the source grid to exportRaster. The dialect sets the stage text
 * of the writing step, while the manner sets how a missing system, the bridge and a host exception
 * are treated. The status thread may poll throughout, so the texts and the published bridge change
 * only through their locking holders.
 */
#include "HostExceptions.h"
#include "Localization.h"
#include "Platform.h"
#include "exporter/Compatibility.h"
#include "exporter/LayerList.h"
#include "exporter/OutputNames.h"
#include "exporter/PathConversion.h"
#include "exporter/VLExportESRIAsciiArcView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace KESTO::Solvers {

namespace {

// IsGrid reads a type flag, this asks for the class: a layer flagged as a grid that is no
// VLGridLayer raises instead of passing null to the writer.
VLGridLayer* AsGridLayer(VLLayer* layer) {
    auto* grid = dynamic_cast<VLGridLayer*>(layer);
    if (grid == nullptr) {
        throw VLIncorrectFileFormatException();
    }
    return grid;
}

}  // namespace

VLLayer* VLExportESRIAsciiArcView::BeginExport(std::intptr_t sourceName, const SystemString& destName) {
    if (sourceName == 0) {
        throw VLIncorrectFileFormatException();
    }
    VLLayer* first = FirstLayer(sourceName);
    m_sourceName.Set(destName);
    // The null test comes first because an empty list has no file name to compare.
    if (first == nullptr ||
        WouldOverwriteSource(first->getFileName(), StringConverter::SystemStringToCStringW(destName))) {
        return nullptr;
    }
    return first;
}

void VLExportESRIAsciiArcView::ReprojectFirst(VLLayer* first, const std::u16string& destPath,
                                              const DriverManner& manner, std::optional<ReprojectedCopy>& copy) {
    SpatialAPI* api = first->getDataAPI();
    GeoCoorSys* sourceGeo = api != nullptr ? api->getCoorSystem() : nullptr;
    if (manner.refusesSourceWithoutSystem) {
        if (sourceGeo == nullptr || sourceGeo->getCoorSysType() == -1) {
            RaiseReprojectionImpossible();
        }
    } else if (sourceGeo == nullptr) {
        return;
    }
    // api cannot be null here: a null one leaves sourceGeo null, which both branches above have
    // ended. The mask can change the verdict: a code of 0x10000 becomes 0 under 0xFFFF and asks
    // for a reprojection, but stays non-zero under 0xFFFFFFFF and leaves the grid as it is.
    const std::uint32_t code =
        SourceCompatibility(coorSys, projection, sourceGeo, api->getProjection()) & manner.compatibilityBits;
    const CompatibilityVerdict verdict = ReadCompatibility(code);
    if (verdict == CompatibilityVerdict::impossible) {
        RaiseReprojectionImpossible();
    }
    if (verdict != CompatibilityVerdict::reproject) {
        return;
    }
    const SystemString folder(Platform::FolderOf(destPath));
    const auto layer = reinterpret_cast<std::intptr_t>(first);
    if (manner.showsReprojection) {
        m_taskDescription.Set(LocalizationManager::get_Instance()->GetResourceString(reprojectionStageText));
        // Published for the length of the work, so that the poller reports the bridge's progress. When Reproject
        // raises, the bridge stays published until Release.
        reprojectTool.Publish(std::make_unique<ReprojectionNet>());
        std::intptr_t cancel = terminate.load() ? 1 : 0;
        const std::intptr_t made = reprojectTool.Peek()->Reproject(layer, folder, coorSys, projection, 1, cancel);
        if (made != 0) {
            copy.emplace(reinterpret_cast<VLGridLayer*>(made), manner.copyDestroy);
        }
        // copy already owns the new layer, so it is still destroyed if Dispose raises. With the
        // slot empty, GetProgress returns to m_progress.
        reprojectTool.Withdraw()->Dispose();
    } else {
        terminate = false;
        // Kept to this call: the poller keeps reporting m_progress throughout.
        const auto bridge = std::make_unique<ReprojectionNet>();
        std::intptr_t cancel = terminate.load() ? 1 : 0;
        const std::intptr_t made = bridge->Reproject(layer, folder, coorSys, projection, 1, cancel);
        if (made != 0) {
            copy.emplace(reinterpret_cast<VLGridLayer*>(made), manner.copyDestroy);
        }
    }
    // A zero handle from either branch ends here, so a failed reprojection never falls back to
    // exporting the source in its own system.
    if (!copy) {
        RaiseReprojectionImpossible();
    }
}

bool VLExportESRIAsciiArcView::ExportWith(std::intptr_t sourceName, const SystemString& destName,
                                          const AsciiGridDialect& dialect, const DriverManner& manner) {
    try {
        VLLayer* first = BeginExport(sourceName, destName);
        if (first == nullptr) {
            return false;
        }
        const std::u16string destPath = StringConverter::SystemStringToCStringW(destName);

        std::optional<ReprojectedCopy> copy;
        if (reproject && coorSys != nullptr && IsGrid(first->getType())) {
            ReprojectFirst(first, destPath, manner, copy);
        }

        m_taskDescription.Set(LocalizationManager::get_Instance()->GetResourceString(dialect.stageText));
        if (!IsGrid(first->getType())) {
            return false;
        }
        exportRaster(destPath, copy ? copy->get() : AsGridLayer(first), dialect);
        // Disposed of here and not left to the destructor, so that a failure to destroy the copy
        // or delete its files reaches the handlers below.
        if (copy) {
            copy->Dispose();
        }
        return true;
    } catch (const BaseException&) {
        if (manner.raisesHostExceptions) {
            throw;
        }
        return false;
    } catch (...) {
        return false;
    }
}

}  // namespace KESTO::Solvers
