#pragma once

// The two header dialects as the gridexport program is asked for them.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace e2e {

enum class Dialect { arcView, arcGIS };

// Both dialects, as test parameters.
inline const auto bothDialects = ::testing::Values(Dialect::arcView, Dialect::arcGIS);

// The options that pick the dialect. The ArcGIS header follows the system culture; the tests that read it back with
// GDAL name a culture that writes '.'.
inline std::vector<std::string> DialectOptions(Dialect dialect) {
    if (dialect == Dialect::arcView) {
        return {"--format", "arcview"};
    }
    return {"--format", "arcgis", "--culture", "C"};
}

inline std::ostream& operator<<(std::ostream& out, Dialect dialect) {
    return out << (dialect == Dialect::arcView ? "ArcView" : "ArcGIS");
}

// The name of a test of a case in a dialect, e.g. "RgbArcGIS".
template <typename Case>
std::string CaseInDialect(const ::testing::TestParamInfo<std::tuple<Case, Dialect>>& info) {
    return std::string(std::get<0>(info.param).name) + ::testing::PrintToString(std::get<1>(info.param));
}

}  // namespace e2e
