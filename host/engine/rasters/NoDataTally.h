#pragma once

// The bands that a view given a no-data value of its own reads its file through: each counts, once per block of
// the file, the cells that hold that value as data, and a mask band tells the data cells exactly.

#include <gdal.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

namespace kesto::engine {

// What one view counts, shared by every dataset opened through it, so that a block read again (by another reader,
// or after GDAL's cache let it go) is counted once.
class NoDataTally {
public:
    // `path` names the source whose observations take the count; `noData` is the view's value; `unscale` reads
    // the cells as their unpacked values.
    NoDataTally(std::string path, double noData, bool unscale);

    const std::string& Path() const { return m_path; }
    double NoData() const { return m_noData; }
    bool Unscale() const { return m_unscale; }

    // True the first time block (`column`, `row`) of band `band` is claimed.
    bool Claim(int band, int column, int row);

private:
    std::string m_path;
    double m_noData;
    bool m_unscale;
    std::mutex m_mutex;
    std::unordered_set<std::uint64_t> m_claimed;
};

// A dataset handle whose reference is dropped at the end, as GDAL's virtual rasters drop theirs: the dataset
// closes with the last one.
struct DatasetReleaser {
    void operator()(GDALDatasetH dataset) const { GDALReleaseDataset(dataset); }
};
using HeldDataset = std::unique_ptr<void, DatasetReleaser>;

// A dataset of the bands of `file` that count into `tally` while they pass the cells of `file`'s bands on, and
// of one mask band that holds 255 for each data cell of band `maskedBand` (neither its declared no-data value nor
// the tally's) and 0 for the others. GDAL's own tests of no-data take values within two float steps of the
// no-data value for it (16777216 for 16777222); these are exact. The dataset holds a reference to `file`.
HeldDataset OpenTallyDataset(GDALDatasetH file, std::shared_ptr<NoDataTally> tally, int maskedBand);

// The mask band of a dataset that OpenTallyDataset made.
GDALRasterBandH TallyMaskBand(GDALDatasetH tallyDataset);

}  // namespace kesto::engine
