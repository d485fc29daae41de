#pragma once

#include "EsriSystems.h"

#include <gdal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kesto::engine {

// What stat says of a file that a change to it would alter.
struct FileStamp {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

// The ESRI statement of each raster file's coordinate systems, described once per version of the file. A
// description costs tens of milliseconds in every thread whose PROJ context has not yet met the system, and a
// host asks for the same file's system several times per export, from the thread of its checks and from the
// export's own.
class SystemCache {
public:
    using Describe = std::function<EsriSystems(GDALDatasetH)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Describes with `describe`, which raises BaseException for a system that cannot be stated; `clock` tells
    // the time that file times are compared with.
    explicit SystemCache(Describe describe, Clock clock = std::chrono::system_clock::now)
        : m_describe(std::move(describe)), m_clock(std::move(clock)) {}

    // The cache of the engine, describing with DescribeSystems.
    static SystemCache& Instance();

    // What a raster's files were when it was opened, taken then (a stat of each, no description), so that its
    // systems can be described only when someone asks for them, as they were.
    struct Opening {
        bool virtualRaster = false;
        std::string key;
        std::optional<std::vector<FileStamp>> stamps;
        std::chrono::system_clock::time_point when;
    };
    Opening Opened(GDALDatasetH dataset, const std::string& nativePath) const;

    // The systems of the raster that `dataset` holds open, as `opening` found its files.
    EsriSystems Systems(GDALDatasetH dataset, const Opening& opening);

    // The systems of the raster at nativePath that `dataset` holds open. They are described anew when the file or
    // a side file that GDAL read with it (a .prj, an .aux.xml) changed, came or went since they were last
    // described, and never kept when they cannot be stated or when a file has no stat of its own. The virtual
    // rasters of one system share one description.
    EsriSystems Systems(GDALDatasetH dataset, const std::string& nativePath) {
        return Systems(dataset, Opened(dataset, nativePath));
    }

private:
    struct Entry {
        std::vector<FileStamp> stamps;
        // File times tick coarsely (a jiffy, up to two seconds on some volumes), so a change made soon after a
        // description may leave every stamp as it was; such an entry serves only the rest of the export.
        std::chrono::system_clock::time_point trustedUntil;
        EsriSystems systems;
    };

    const Describe m_describe;
    const Clock m_clock;
    std::mutex m_lock;
    std::map<std::string, Entry> m_entries;
};

}  // namespace kesto::engine
