/*
 * Compares two ESRI texts by the systems they state, not by their characters.
 */
#include "PrjComparison.h"

#include "EsriWkt.h"
#include "GdalErrors.h"

#include <ogr_spatialref.h>

namespace kesto::engine {

// Nullopt means that a text could not be read, which callers must keep apart from false.
std::optional<bool> SamePrjSystem(const std::string& first, const std::string& second) {
    const GdalErrorCapture quiet;
    const std::optional<OGRSpatialReference> a = ReadEsriWkt(first);
    const std::optional<OGRSpatialReference> b = a ? ReadEsriWkt(second) : std::nullopt;
    if (!a || !b) {
        return std::nullopt;
    }
    // Geographic systems that differ only in axis order count as the same.
    const char* const options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                   "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    return a->IsSame(&*b, options) != 0;
}

}  // namespace kesto::engine
