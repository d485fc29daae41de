#pragma once

// What the tests that interrupt an export share: a source that keeps the export at work a while, and what they
// watch of its folder (the files and their sizes, and the moment the export is under way).

#include "ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace e2e {

// How long an interrupted export may take to begin or to end.
inline constexpr auto patience = std::chrono::minutes(1);
// Enough written that the export is under way.
inline constexpr std::uintmax_t begun = 1 << 20;

// A raster of 36 million cells at `path`, which takes the export a while; the file stays small, as its blocks are
// never written.
void WriteLargeSource(const std::string& path);

// The files of a folder and their sizes.
std::map<std::string, std::uintmax_t> Files(const std::filesystem::path& folder);

// Until the export has written `begun` bytes into files of `folder` that are not in `before`, while it still runs.
void WaitUntilBegun(ChildProcess& child, const std::filesystem::path& folder,
                    const std::map<std::string, std::uintmax_t>& before);

}  // namespace e2e
