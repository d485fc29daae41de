/*
 * Builds a one-line label for a coordinate system, copying GDAL's strings so that the result
 * outlives the system object.
 */
#include "SystemName.h"

namespace kesto::engine {

std::string DescribeSystem(const OGRSpatialReference* srs) {
    if (srs == nullptr) {
        return "no coordinate system";
    }
    const char* name = srs->GetName();
    std::string description = name != nullptr ? name : "unnamed";
    const char* authority = srs->GetAuthorityName(nullptr);
    const char* code = srs->GetAuthorityCode(nullptr);
    // Half an authority reference identifies nothing, so both parts are needed.
    if (authority != nullptr && code != nullptr) {
        description += std::string(" (") + authority + ":" + code + ")";
    }
    return description;
}

}  // namespace kesto::engine
