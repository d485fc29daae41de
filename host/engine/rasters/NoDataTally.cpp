#include "NoDataTally.h"

#include "CellWindow.h"
#include "ReadObservationLog.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace kesto::engine {

NoDataTally::NoDataTally(std::string path, double noData, bool unscale)
    : m_path(std::move(path)), m_noData(noData), m_unscale(unscale) {}

bool NoDataTally::Claim(int band, int column, int row) {
    constexpr int shift = 24;
    const std::uint64_t key = (static_cast<std::uint64_t>(band) << (2 * shift)) |
                              (static_cast<std::uint64_t>(column) << shift) | static_cast<std::uint64_t>(row);
    const std::scoped_lock lock(m_mutex);
    return m_claimed.insert(key).second;
}

namespace {

// What a cell of a band is to the view: its own no-data, the view's no-data value held as data, or data.
class CellJudge {
public:
    CellJudge(GDALRasterBand& band, const NoDataTally& tally) {
        int declared = 0;
        const double own = band.GetNoDataValue(&declared);
        m_own = declared != 0 ? std::optional<double>(own) : std::nullopt;
        if (tally.Unscale()) {
            m_scale = band.GetScale();
            m_offset = band.GetOffset();
        }
        m_noData = Narrow(tally.NoData());
    }

    bool IsOwnNoData(double cell) const { return std::isnan(cell) || (m_own && cell == *m_own); }

    // The export writes a cell as no-data when its float is the no-data value's; a cell that the float changes
    // on the way is told by the precision warning instead.
    bool TakesNoData(double cell) const {
        if (IsOwnNoData(cell)) {
            return false;
        }
        const double value = cell * m_scale + m_offset;
        const float narrowed = Narrow(value);
        return narrowed == m_noData && static_cast<double>(narrowed) == value;
    }

private:
    static float Narrow(double value) {
        constexpr double largest = std::numeric_limits<float>::max();
        return std::fabs(value) <= largest ? static_cast<float>(value) : std::numeric_limits<float>::quiet_NaN();
    }

    std::optional<double> m_own;
    double m_scale = 1.0;
    double m_offset = 0.0;
    float m_noData = 0.0F;
};

// The cells of a window of `band`, as doubles (which hold every value of the types a view counts).
CPLErr ReadCells(GDALRasterBand& band, int x, int y, int width, int height, std::vector<double>& cells) {
    cells.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return band.RasterIO(GF_Read, x, y, width, height, cells.data(), width, height, GDT_Float64, 0, 0, nullptr);
}

// The window of block (`column`, `row`) of `band` inside the raster.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a block's column, then its row, as GDAL numbers them
CellWindow WindowOf(GDALRasterBand& band, int column, int row) {
    int blockWidth = 0;
    int blockHeight = 0;
    band.GetBlockSize(&blockWidth, &blockHeight);
    const int x = column * blockWidth;
    const int y = row * blockHeight;
    return {x, y, std::min(blockWidth, band.GetXSize() - x), std::min(blockHeight, band.GetYSize() - y)};
}

// Passes the cells of a band of the file on as they are, and counts each block's cells that take the view's
// no-data value after reading a window of it: the file's own reads (and their decoding threads) stay as they were,
// and the block the count reads again is then in GDAL's cache.
class CountingBand final : public GDALRasterBand {
public:
    CountingBand(GDALDataset* owner, int number, GDALRasterBand& file, std::shared_ptr<NoDataTally> tally)
        : m_file(file), m_tally(std::move(tally)), m_judge(file, *m_tally) {
        poDS = owner;
        nBand = number;
        nRasterXSize = file.GetXSize();
        nRasterYSize = file.GetYSize();
        eDataType = file.GetRasterDataType();
        eAccess = GA_ReadOnly;
        file.GetBlockSize(&nBlockXSize, &nBlockYSize);
    }

protected:
    CPLErr IReadBlock(int column, int row, void* data) override {
        const CellWindow window = WindowOf(m_file, column, row);
        const int cellBytes = GDALGetDataTypeSizeBytes(eDataType);
        return IRasterIO(GF_Read, window.x, window.y, window.width, window.height, data, window.width, window.height,
                         eDataType, cellBytes, static_cast<GSpacing>(cellBytes) * nBlockXSize, nullptr);
    }

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): GDAL's own signature
    CPLErr IRasterIO(GDALRWFlag flag, int x, int y, int width, int height, void* data, int bufferWidth,
                     int bufferHeight, GDALDataType type, GSpacing pixelSpace, GSpacing lineSpace,
                     GDALRasterIOExtraArg* extra) override {
        if (flag != GF_Read) {
            return CE_Failure;
        }
        const CPLErr result = m_file.RasterIO(GF_Read, x, y, width, height, data, bufferWidth, bufferHeight, type,
                                              pixelSpace, lineSpace, extra);
        return result == CE_None ? Count({x, y, width, height}) : result;
    }

private:
    CPLErr Count(const CellWindow& window) {
        int blockWidth = 0;
        int blockHeight = 0;
        m_file.GetBlockSize(&blockWidth, &blockHeight);
        std::uint64_t taken = 0;
        std::vector<double> cells;
        for (int row = window.y / blockHeight; row <= (window.y + window.height - 1) / blockHeight; ++row) {
            for (int column = window.x / blockWidth; column <= (window.x + window.width - 1) / blockWidth; ++column) {
                if (!m_tally->Claim(nBand, column, row)) {
                    continue;
                }
                const CellWindow block = WindowOf(m_file, column, row);
                if (const CPLErr result = ReadCells(m_file, block.x, block.y, block.width, block.height, cells);
                    result != CE_None) {
                    return result;
                }
                taken += static_cast<std::uint64_t>(std::count_if(
                    cells.begin(), cells.end(), [this](double cell) { return m_judge.TakesNoData(cell); }));
            }
        }
        if (taken > 0) {
            NoteNoDataTaken(m_tally->Path(), taken, m_tally->NoData());
        }
        return CE_None;
    }

    GDALRasterBand& m_file;
    std::shared_ptr<NoDataTally> m_tally;
    CellJudge m_judge;
};

// 255 for the data cells of a band of the file, 0 for its no-data cells and for those that hold the view's
// no-data value as data, which the view writes as no-data too.
class MaskBand final : public GDALRasterBand {
public:
    MaskBand(GDALDataset* owner, GDALRasterBand& file, const std::shared_ptr<NoDataTally>& tally)
        : m_file(file), m_judge(file, *tally), m_noData(tally->NoData()) {
        poDS = owner;
        nBand = 0;
        nRasterXSize = file.GetXSize();
        nRasterYSize = file.GetYSize();
        eDataType = GDT_Byte;
        eAccess = GA_ReadOnly;
        file.GetBlockSize(&nBlockXSize, &nBlockYSize);
    }

protected:
    CPLErr IReadBlock(int column, int row, void* data) override {
        const CellWindow window = WindowOf(m_file, column, row);
        std::vector<double> cells;
        if (const CPLErr result = ReadCells(m_file, window.x, window.y, window.width, window.height, cells);
            result != CE_None) {
            return result;
        }
        auto* mask = static_cast<GByte*>(data);
        constexpr GByte valid = 255;
        for (int line = 0; line < window.height; ++line) {
            for (int cell = 0; cell < window.width; ++cell) {
                const double value = cells[static_cast<std::size_t>(line) * window.width + cell];
                const bool isData = !m_judge.IsOwnNoData(value) && value != m_noData && !m_judge.TakesNoData(value);
                mask[static_cast<std::size_t>(line) * nBlockXSize + cell] = isData ? valid : 0;
            }
        }
        return CE_None;
    }

private:
    GDALRasterBand& m_file;
    CellJudge m_judge;
    double m_noData;
};

class TallyDataset final : public GDALDataset {
public:
    TallyDataset(GDALDatasetH file, std::shared_ptr<NoDataTally> tally, int maskedBand) : m_file(file) {
        GDALReferenceDataset(file);
        auto* dataset = GDALDataset::FromHandle(file);
        nRasterXSize = dataset->GetRasterXSize();
        nRasterYSize = dataset->GetRasterYSize();
        eAccess = GA_ReadOnly;
        SetDescription(dataset->GetDescription());
        for (int band = 1; band <= dataset->GetRasterCount(); ++band) {
            SetBand(band, new CountingBand(this, band, *dataset->GetRasterBand(band), tally));
        }
        m_mask = std::make_unique<MaskBand>(this, *dataset->GetRasterBand(maskedBand), tally);
    }
    TallyDataset(const TallyDataset&) = delete;
    TallyDataset& operator=(const TallyDataset&) = delete;

    ~TallyDataset() override {
        m_mask.reset();
        // The bands read the file: they go before it.
        for (int band = 0; band < nBands; ++band) {
            delete papoBands[band];
        }
        CPLFree(papoBands);
        papoBands = nullptr;
        nBands = 0;
        GDALReleaseDataset(m_file);
    }

    GDALRasterBand* Mask() const { return m_mask.get(); }

private:
    GDALDatasetH m_file;
    std::unique_ptr<MaskBand> m_mask;
};

}  // namespace

HeldDataset OpenTallyDataset(GDALDatasetH file, std::shared_ptr<NoDataTally> tally, int maskedBand) {
    return HeldDataset(GDALDataset::ToHandle(new TallyDataset(file, std::move(tally), maskedBand)));
}

GDALRasterBandH TallyMaskBand(GDALDatasetH tallyDataset) {
    return GDALRasterBand::ToHandle(static_cast<TallyDataset*>(GDALDataset::FromHandle(tallyDataset))->Mask());
}

}  // namespace kesto::engine
