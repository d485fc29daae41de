// SPDX-License-Identifier: MIT
// The figures of a free-space refusal in the units a person reads, and the module's estimate of a grid file.
#include "HostExceptions.h"
#include "SpaceFigures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

TEST(SpaceFigures, BytesInPlainUnits) {
    // Units go up in steps of 1000, not 1024, so 524288 bytes read as 524 kB. One decimal is shown
    // below 100 of a unit and none from there on: 99.9 MB, but 153 MB.
    const struct {
        std::uint64_t bytes;
        const char* plain;
    } cases[] = {
        {0, "0 bytes"},        {999, "999 bytes"},     {1000, "1.0 kB"},
        {524288, "524 kB"},    {2344290, "2.3 MB"},    {99949999, "99.9 MB"},
        {153000000, "153 MB"}, {1900000000, "1.9 GB"}, {std::numeric_limits<std::uint64_t>::max(), "18.4 EB"},
    };
    for (const auto& [bytes, plain] : cases) {
        EXPECT_EQ(gridexport::PlainBytes(bytes), plain) << bytes;
    }
}

TEST(SpaceFigures, TheNeedAndTheFreeSpaceReadApart) {
    // Digits are added only when both figures would read alike: 1.24 and 1.21 GB are both 1.2 at
    // one decimal, so they get two. Where two decimals still agree, as 1.20 GB does, plain bytes
    // are given. An unknown free space leaves nothing to tell apart.
    const struct {
        std::uint64_t needs;
        std::optional<std::uint64_t> free;
        const char* figures;
    } cases[] = {
        {1900000000, 1200000000, "needs 1.9 GB, 1.2 GB free"},
        {2344290, 524288, "needs 2.3 MB, 524 kB free"},
        {1240000000, 1210000000, "needs 1.24 GB, 1.21 GB free"},
        {1200000100, 1200000000, "needs 1200000100 bytes, 1200000000 bytes free"},
        {4108, 4096, "needs 4.11 kB, 4.10 kB free"},
        {5000, std::nullopt, "needs 5.0 kB, free space unknown"},
    };
    for (const auto& [needs, free, figures] : cases) {
        EXPECT_EQ(gridexport::SpaceFigures(needs, free), figures) << needs;
    }
}

TEST(SpaceFigures, TheGridFileEstimateIsTwelveBytesACellAndTheHeader) {
    // 43 x 6 = 258 cells at 12 bytes make 3096, and 1000 for the header give 4096.
    EXPECT_EQ(gridexport::GridFileBytes(43, 6), 4096U);
    EXPECT_EQ(gridexport::GridFileBytes(0, 0), 1000U);
    // The product exceeds 64 bits, and the estimate stays at the largest value instead of wrapping
    // round to a small one.
    EXPECT_EQ(gridexport::GridFileBytes(0xFFFFFFFFU, 0xFFFFFFFFU), std::numeric_limits<std::uint64_t>::max());
}

TEST(SpaceFigures, OnlyTheHostsSpaceExceptionIsShortOfSpace) {
    EXPECT_TRUE(gridexport::IsShortOfSpace(std::make_exception_ptr(VLNotEnoughFreeDiskSpaceException())));
    EXPECT_FALSE(gridexport::IsShortOfSpace(std::make_exception_ptr(VLIncorrectFileFormatException())));
    // The type decides, not the message; a null exception pointer also answers false.
    EXPECT_FALSE(gridexport::IsShortOfSpace(std::make_exception_ptr(std::runtime_error("full"))));
    EXPECT_FALSE(gridexport::IsShortOfSpace(nullptr));
}

}  // namespace
