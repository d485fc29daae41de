// SPDX-License-Identifier: MIT
// The program under the limits a shell's ulimit sets: a source's system is never read from fewer files than it
// has for want of descriptors, and GDAL's threads that cannot start end no export in a wait.
#include "GridExportProgram.h"
#include "TempDir.h"
#include "TestRasters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;

constexpr auto longestRun = std::chrono::seconds(120);

// The grid and .prj of an earlier export, as they were.
struct EarlierExport {
    std::string grid;
    std::string prj;
};

EarlierExport Exported(const std::string& source, const std::string& dest) {
    const ProgramRun run = RunGridExport({source, dest + ".asc"});
    EXPECT_EQ(run.ending, Exited(0)) << run.errors;
    return {fakes::ReadFile(dest + ".asc"), fakes::ReadFile(dest + ".prj")};
}

// A DEFLATE-compressed, tiled GeoTIFF, which GDAL decodes on threads of its own.
void WriteCompressedSource(const std::string& path) {
    RasterRecipe recipe;
    recipe.width = 1500;
    recipe.height = 1500;
    recipe.creationOptions = {"COMPRESS=DEFLATE", "TILED=YES"};
    recipe.cell = [](int, int column, int row) { return (column * 7 + row * 3) % 100; };
    WriteRaster(path, recipe);
}

// Runs gridexport over the earlier export under `limits`: it either writes the same files again or fails with
// both kept as they were, and never ends in a wait.
void ExpectSameOrKept(const std::vector<ResourceLimit>& limits, const std::string& source, const std::string& dest,
                      const EarlierExport& earlier, const std::optional<std::string>& shortage) {
    const auto child = StartLimitedGridExport(limits, {source, dest + ".asc"});
    const std::optional<Ending> ending = child->Wait(longestRun);
    ASSERT_TRUE(ending) << "still running after " << longestRun.count() << " s; its errors: " << child->Errors();
    EXPECT_THAT(*ending, AnyOf(Exited(0), Exited(1))) << child->Errors();
    ASSERT_TRUE(std::filesystem::exists(dest + ".prj")) << child->Errors();
    EXPECT_EQ(fakes::ReadFile(dest + ".prj"), earlier.prj) << child->Errors();
    EXPECT_EQ(fakes::ReadFile(dest + ".asc"), earlier.grid) << child->Errors();
    if (*ending == Exited(1) && shortage) {
        EXPECT_THAT(child->Errors(), HasSubstr(*shortage));
    }
}

// Every limit from the few descriptors that start the program to those that let the export through: a source
// whose system is in its GeoTIFF keys (read through PROJ's database) or in a side file (an ESRI grid's .prj).
TEST(ResourceShortage, FewDescriptorsNeverMakeAnotherSystemOrNone) {
    const fakes::TempDir dir;
    WriteRaster(dir / "utm.tif", {});
    const EarlierExport fromTiff = Exported(dir / "utm.tif", dir / "tiff");
    Exported(dir / "utm.tif", dir / "grid");
    const EarlierExport fromGrid = Exported(dir / "grid.asc", dir / "copy");
    for (unsigned long long descriptors = 8; descriptors <= 20; ++descriptors) {
        SCOPED_TRACE("ulimit -n " + std::to_string(descriptors));
        ExpectSameOrKept({{"nofile", descriptors}}, dir / "utm.tif", dir / "tiff", fromTiff, "open files");
        ExpectSameOrKept({{"nofile", descriptors}}, dir / "grid.asc", dir / "copy", fromGrid, "open files");
    }
}

// A DEFLATE-compressed, tiled GeoTIFF is decoded on GDAL's threads, which a small address space cannot start.
TEST(ResourceShortage, ASmallAddressSpaceEndsTheExportOfACompressedSource) {
    const fakes::TempDir dir;
    WriteCompressedSource(dir / "packed.tif");
    const EarlierExport earlier = Exported(dir / "packed.tif", dir / "packed");
    constexpr unsigned long long megabyte = 1000ULL * 1000ULL;
    for (const unsigned long long limit : {250ULL, 400ULL, 500ULL, 650ULL, 800ULL}) {
        SCOPED_TRACE("ulimit -v of " + std::to_string(limit) + " MB");
        ExpectSameOrKept({{"as", limit * megabyte}}, dir / "packed.tif", dir / "packed", earlier, std::nullopt);
    }
}

// Under a small address space, any thread of the program may find no memory (the poller reading the progress,
// a worker telling its source, GDAL's decoders): each run ends in an export or a failure told in words, the
// earlier files kept and no hidden file or work folder left. Many runs, since where memory runs out varies.
TEST(ResourceShortage, NoThreadEndsTheProgramUnderASmallAddressSpace) {
    const fakes::TempDir dir;
    WriteCompressedSource(dir / "packed.tif");
    const EarlierExport earlier = Exported(dir / "packed.tif", dir / "packed");
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        entries.push_back(entry.path().filename().string());
    }
    std::sort(entries.begin(), entries.end());
    constexpr unsigned long long limit = 250ULL * 1000ULL * 1000ULL;
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        ExpectSameOrKept({{"as", limit}}, dir / "packed.tif", dir / "packed", earlier, std::nullopt);
        std::vector<std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            after.push_back(entry.path().filename().string());
        }
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, entries) << "no stray file or work folder";
    }
}

}  // namespace
}  // namespace e2e
