// SPDX-License-Identifier: MIT
// The values of a cell type that the 32-bit floats of a written grid cannot tell from a no-data value.
#include "WideCells.h"

#include <gtest/gtest.h>

#include <optional>

namespace enginetest {
namespace {

TEST(FloatTwin, IsAnotherWholeNumberOfTheSameFloat) {
    const struct {
        GDALDataType type;
        double noData;
        // Whether another value of the type has its float.
        bool shared;
    } cases[] = {
        {GDT_Int32, 16777217.0, true},
        // Its float is exact, but 16777217 rounds to it as well.
        {GDT_Int32, 16777216.0, true},
        // 16777217 and 16777219 round to its even neighbours: no other whole number has its float.
        {GDT_Int32, 16777218.0, false},
        {GDT_Int32, 16777216.5, true},
        {GDT_Int32, -9999.0, false},
        {GDT_Int32, 0.5, false},
        {GDT_Int32, -3.4028234663852886e38, false},
        {GDT_UInt32, 4294967295.0, true},
        {GDT_UInt32, -16777217.0, false},
        {GDT_Int64, 9007199254740993.0, true},
        {GDT_UInt64, 1e19, true},
        {GDT_Int16, -32768.0, false},
        {GDT_Byte, 10.0, false},
        {GDT_Float32, 0.1, false},
        {GDT_Float64, 0.1, false},
        {GDT_Int32, 1e39, false},
    };
    for (const auto& each : cases) {
        const std::optional<double> twin = kesto::engine::FloatTwinOf(each.type, each.noData);
        EXPECT_EQ(twin.has_value(), each.shared) << GDALGetDataTypeName(each.type) << " " << each.noData;
        if (twin) {
            EXPECT_EQ(static_cast<float>(*twin), static_cast<float>(each.noData));
            EXPECT_NE(*twin, each.noData);
        }
    }
}

}  // namespace
}  // namespace enginetest
