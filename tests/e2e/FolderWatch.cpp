/*
 * Tells a test when an export is under way by polling file sizes in its folder. A test lists the
 * folder with Files before the export writes, then hands that listing to WaitUntilBegun, which
 * lists again about every 2 ms. Names are relative to the folder, so both listings must be of the
 * same one.
 */
#include "FolderWatch.h"

#include "TestRasters.h"

#include <gtest/gtest.h>

#include <system_error>
#include <thread>

namespace e2e {

namespace {

// A name already in before adds nothing, even if that file grew. New files of 600000 and 500000
// bytes give 1100000, past the 1048576 of begun.
std::uintmax_t BytesAdded(const std::map<std::string, std::uintmax_t>& before,
                          const std::map<std::string, std::uintmax_t>& now) {
    std::uintmax_t added = 0;
    for (const auto& [name, size] : now) {
        if (before.count(name) == 0) {
            added += size;
        }
    }
    return added;
}

}  // namespace

void WriteLargeSource(const std::string& path) {
    RasterRecipe large;
    large.width = 6000;
    large.height = 6000;
    large.geoTransform = {400000.0, 10.0, 0.0, 5600000.0, 0.0, -10.0};
    large.creationOptions = {"SPARSE_OK=TRUE", "TILED=YES"};
    WriteRaster(path, large);
}

std::map<std::string, std::uintmax_t> Files(const std::filesystem::path& folder) {
    std::map<std::string, std::uintmax_t> files;
    std::error_code vanished;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, vanished);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(vanished)) {
        files[entry->path().lexically_relative(folder).string()] =
            entry->is_directory(vanished) ? 0 : entry->file_size(vanished);
    }
    return files;
}

void WaitUntilBegun(ChildProcess& child, const std::filesystem::path& folder,
                    const std::map<std::string, std::uintmax_t>& before) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (BytesAdded(before, Files(folder)) < begun) {
        // A failed ASSERT leaves only this function; the caller runs on unless it checks
        // HasFatalFailure.
        ASSERT_TRUE(child.Running()) << "the export ended before it could be interrupted: " << child.Errors();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no output began";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace e2e
