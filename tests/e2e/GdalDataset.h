#pragma once

#include <gdal.h>

#include <memory>

namespace e2e {

struct DatasetCloser {
    void operator()(GDALDatasetH dataset) const { GDALClose(dataset); }
};
// An open GDAL dataset, closed once on every way out.
using DatasetPtr = std::unique_ptr<void, DatasetCloser>;

}  // namespace e2e
