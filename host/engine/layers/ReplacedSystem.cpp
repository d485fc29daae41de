#include "ReplacedSystem.h"

#include "GdalEngine.h"
#include "GdalHandles.h"
#include "HostExceptions.h"
#include "SourceViews.h"
#include "SystemName.h"
#include "TargetDescriptions.h"

#include <gdal.h>
#include <ogr_spatialref.h>
#include <memory>

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the file, then what is stated over it, as -s reads
std::string ReplacedSystemName(const std::string& path, const std::string& stated) {
    using namespace kesto::engine;
    if (stated.empty()) {
        return {};
    }
    // The file as it is, not through the view that states the other system.
    const DatasetPtr file = OpenFileDataset(path);
    const OGRSpatialReference* own = file ? OGRSpatialReference::FromHandle(GDALGetSpatialRef(file.get())) : nullptr;
    if (own == nullptr) {
        return {};
    }
    TargetSystem parsed;
    try {
        parsed = ParseTargetSystem(stated);
    } catch (const BaseException&) {
        // The run refused such a text before it began; a warning never fails an export.
        return {};
    }
    const OGRSpatialReference* replacement = TargetSrs(parsed.coorSys.get(), parsed.projection.get());
    const char* const sameness[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                    "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    if (replacement != nullptr && replacement->IsSame(own, sameness)) {
        return {};
    }
    return DescribeSystem(own);
}
