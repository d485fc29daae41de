#pragma once

#include "CoorSys.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::engine {

// The projection methods whose ESRI form the engine can state: one row per method and parameter layout, with the
// host's code, the ESRI method name and the ESRI parameter names in the order a projection file lists them.
class ProjectionCatalogue final : public PrjBase {
public:
    // The engine's one catalogue.
    static ProjectionCatalogue& Instance();

    const tagPrjTypeTable* getPrjTypeByCode(int code) const override;

    // The row for a method as GDAL's ESRI form names it and the names of the parameters it gives (in any order,
    // letter case ignored); null when no row has that method with exactly those parameters.
    const tagPrjTypeTable* Find(std::string_view method, std::span<const std::string> parameterNames) const;

    std::span<const tagPrjTypeTable> Rows() const;

private:
    ProjectionCatalogue() = default;
};

// The parameter names of a row, in order.
std::vector<std::string_view> ParameterNames(const tagPrjTypeTable& row);

}  // namespace kesto::engine
