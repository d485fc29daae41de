// SPDX-License-Identifier: MIT
// Which no-data values the written cells can carry, and the usage error that names the others, on the command
// line as in a recipe.

#include "NoDataValue.h"
#include "Options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using gridexport::NoDataFault;
using gridexport::NoDataValueProblem;
using gridexport::ParseOptions;
using gridexport::UsageError;
using ::testing::HasSubstr;

// The word as typed beside the double it must give. The direct checks take both as they stand;
// only ParseOptions has to derive the double from the word.
struct Carried {
    const char* text;
    double value;
};

class CarriedNoData : public ::testing::TestWithParam<Carried> {};

TEST_P(CarriedNoData, IsTakenAsItIs) {
    const Carried& value = GetParam();
    EXPECT_EQ(NoDataFault(value.value), std::nullopt);
    EXPECT_EQ(NoDataValueProblem(value.text, value.value), std::nullopt);
    // Negative words such as -9999 must be taken as the option's value, not as another option. The
    // doubles compare by ==, which holds -0 and 0 equal.
    EXPECT_EQ(ParseOptions({"--nodata", value.text, "in.tif", "out.asc"}).noData, value.value);
}

// Whole numbers, the byte values, the six decimals' own smallest steps with two digits, the largest floats.
INSTANTIATE_TEST_SUITE_P(Values, CarriedNoData,
                         ::testing::Values(Carried{"-9999", -9999.0}, Carried{"0", 0.0}, Carried{"-0", -0.0},
                                           Carried{"255", 255.0}, Carried{"-9999.9", -9999.9}, Carried{"0.1", 0.1},
                                           Carried{"1e-5", 1e-5}, Carried{"-0.000012", -0.000012},
                                           Carried{"1e20", 1e20},
                                           Carried{"-3.4028234663852886e38", -3.4028234663852886e38},
                                           Carried{"3.4028234663852886e38", 3.4028234663852886e38}));

struct Refused {
    const char* text;
    double value;
    // Matched as a substring, so a row may give only the part of the fault that matters to it.
    const char* why;
};

class RefusedNoData : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedNoData, IsAUsageErrorNamingIt) {
    const Refused& value = GetParam();
    const std::optional<std::string> fault = NoDataFault(value.value);
    // Ends the test here when there is no fault, since the lines below dereference it.
    ASSERT_TRUE(fault);
    EXPECT_THAT(*fault, HasSubstr(value.why));
    EXPECT_EQ(NoDataValueProblem(value.text, value.value),
              "the no-data value '" + std::string(value.text) + "' cannot be written: " + *fault);
    try {
        ParseOptions({"--like", "t.tif", "-o", "stack", "--nodata", value.text, "a.tif"});
        ADD_FAILURE() << "no usage error";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.message, NoDataValueProblem(value.text, value.value));
    }
}

// The parenthesis stays open because this is only the beginning of the refusal's text; the
// infinity check below shares it.
constexpr const char* beyond = "beyond the range of the 32-bit float cells (3.4028234663852886e+38 at most";

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedNoData,
    ::testing::Values(Refused{"1e39", 1e39, beyond}, Refused{"-1e39", -1e39, beyond},
                      // Above the largest float: GDAL makes it an infinity, whatever the rounding would say.
                      Refused{"-3.4028235e38", -3.4028235e38, beyond},
                      Refused{"1e-7", 1e-7,
                              "its six decimals 0.000000 read as 0, so the cells that hold 0 would read as no data"},
                      Refused{"-1e-7", -1e-7, "its six decimals -0.000000 read as -0"},
                      Refused{"1e-50", 1e-50, "its six decimals 0.000000 read as 0"},
                      Refused{"1.5e-6", 1.5e-6, "its six decimals 0.000002 read as 2e-06"},
                      Refused{"1.0000001", 1.0000001, "its six decimals 1.000000 read as 1,"}));

TEST(NoDataFault, NotANumberIsNoValueToWrite) {
    EXPECT_EQ(NoDataFault(std::numeric_limits<double>::quiet_NaN()), "it is not a number");
    // Infinity gets the range refusal, not the one for nan. With value_or a missing fault becomes
    // a failed match instead of an access to an empty optional.
    EXPECT_THAT(NoDataFault(std::numeric_limits<double>::infinity()).value_or(""), HasSubstr(beyond));
}

}  // namespace
