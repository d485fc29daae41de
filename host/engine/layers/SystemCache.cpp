#include "SystemCache.h"

#include "GdalErrors.h"
#include "Shortages.h"
#include "SourceViews.h"
#include "VirtualRasters.h"

#include <cpl_port.h>
#include <cpl_string.h>
#include <ogr_spatialref.h>
#include <sys/stat.h>

#include <algorithm>
#include <compare>
#include <cstddef>
#include <optional>

namespace kesto::engine {

namespace {

// A host exports a handful of files; past this many the cache starts afresh rather than grow.
constexpr std::size_t maxEntries = 64;
// The coarsest file time step in common use (FAT); a stamp this close to the description may not show a change.
constexpr std::chrono::seconds timeStep{2};
// How long an entry whose stamps are that recent serves: the checks and the export of one run.
constexpr std::chrono::seconds racyTrust{1};

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileStamp{path,
                     static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::int64_t>(status.st_size),
                     Nanoseconds(status.st_mtim),
                     Nanoseconds(status.st_ctim)};
}

// The stamps of every file GDAL read for the dataset, side files included, so that a side file that appears or
// goes also changes them; nullopt when one cannot be taken, as for a file inside an archive or in memory.
std::optional<std::vector<FileStamp>> StampsOf(GDALDatasetH dataset) {
    const CPLStringList files(GDALGetFileList(dataset), TRUE);
    if (files.empty()) {
        return std::nullopt;
    }
    std::vector<FileStamp> stamps;
    for (int i = 0; i < files.size(); ++i) {
        std::optional<FileStamp> stamp = StampOf(files[i]);
        if (!stamp) {
            return std::nullopt;
        }
        stamps.push_back(std::move(*stamp));
    }
    return stamps;
}

std::chrono::system_clock::time_point TrustedUntil(const std::vector<FileStamp>& stamps,
                                                   std::chrono::system_clock::time_point now) {
    std::int64_t newest = 0;
    for (const FileStamp& stamp : stamps) {
        newest = std::max({newest, stamp.modifiedNs, stamp.changedNs});
    }
    const std::int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    const std::int64_t stepNs = std::chrono::duration_cast<std::chrono::nanoseconds>(timeStep).count();
    return newest > nowNs - stepNs ? now + racyTrust : std::chrono::system_clock::time_point::max();
}

}  // namespace

SystemCache& SystemCache::Instance() {
    static SystemCache cache([](GDALDatasetH dataset) {
        // A GeoTIFF's system is read from its keys when first asked for, through PROJ's database on this thread.
        RequireProjDatabase();
        const GdalErrorCapture errors;
        const OGRSpatialReference* srs = OGRSpatialReference::FromHandle(GDALGetSpatialRef(dataset));
        if (errors.OutOfMemory()) {
            RaiseFailure("GDAL ran out of memory reading the raster's coordinate system", errors);
        }
        return DescribeSystems(srs);
    });
    return cache;
}

SystemCache::Opening SystemCache::Opened(GDALDatasetH dataset, const std::string& nativePath) const {
    // A virtual raster's description never changes while its name lives, and the warps onto one template share
    // its system: they share one description, keyed when it is asked for. A file read with a stated system has
    // those systems besides its own.
    Opening opening{VirtualRasterDescription(nativePath).has_value(), {}, {}, m_clock()};
    if (opening.virtualRaster) {
        opening.stamps.emplace();
    } else {
        opening.key = nativePath + '\n' + StatedSystemOf(dataset);
        opening.stamps = StampsOf(dataset);
    }
    return opening;
}

EsriSystems SystemCache::Systems(GDALDatasetH dataset, const Opening& opening) {
    const std::string key = opening.virtualRaster ? '\n' + std::string(GDALGetProjectionRef(dataset)) : opening.key;
    if (opening.stamps) {
        const std::lock_guard lock(m_lock);
        const auto found = m_entries.find(key);
        if (found != m_entries.end() && found->second.stamps == *opening.stamps &&
            opening.when < found->second.trustedUntil) {
            return found->second.systems;
        }
    }
    // Described outside the lock: another thread's lookup of another file need not wait for PROJ.
    EsriSystems systems = m_describe(dataset);
    if (opening.stamps) {
        const std::lock_guard lock(m_lock);
        if (m_entries.size() >= maxEntries) {
            m_entries.clear();
        }
        m_entries.insert_or_assign(key, Entry{*opening.stamps, TrustedUntil(*opening.stamps, opening.when), systems});
    }
    return systems;
}

}  // namespace kesto::engine
