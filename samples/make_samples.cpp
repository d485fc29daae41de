// SPDX-License-Identifier: MIT
// make_samples OUTDIR: writes the small sample rasters of the example into OUTDIR with GDAL. The same command
// always writes the same cells, so that the example shows the same output on every machine.
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

namespace {

constexpr float demNoData = -9999.0F;

// The GDAL type of the cells a sample band is filled with.
template <typename Cell>
constexpr GDALDataType gdalTypeOf = std::is_same_v<Cell, float> ? GDT_Float32 : GDT_Byte;

struct SampleFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// Where a sample lies: its size in cells, its north-up geotransform and its coordinate system.
struct Placement {
    int width;
    int height;
    std::array<double, 6> geoTransform;
    const char* srs;
};

std::string GdalReason() {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && *message != '\0' ? message : "no reason given by GDAL";
}

// One sample GeoTIFF from the moment it is created until it is closed and checked.
class SampleFile {
public:
    SampleFile(const std::filesystem::path& path, const Placement& placement, int bands, GDALDataType type,
               const CPLStringList& options = {})
        : m_path(path.string()), m_placement(placement) {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        if (driver == nullptr) {
            throw SampleFailure("GDAL has no GTiff driver");
        }
        CPLErrorReset();
        m_dataset.reset(driver->Create(m_path.c_str(), placement.width, placement.height, bands, type, options.List()));
        if (!m_dataset) {
            Fail();
        }
        OGRSpatialReference srs;
        std::array<double, 6> transform = placement.geoTransform;
        if (srs.SetFromUserInput(placement.srs) != OGRERR_NONE || m_dataset->SetSpatialRef(&srs) != CE_None ||
            m_dataset->SetGeoTransform(transform.data()) != CE_None) {
            Fail();
        }
    }

    void SetNoData(int band, double value) {
        if (m_dataset->GetRasterBand(band)->SetNoDataValue(value) != CE_None) {
            Fail();
        }
    }

    void SetColourInterpretation(int band, GDALColorInterp interpretation) {
        if (m_dataset->GetRasterBand(band)->SetColorInterpretation(interpretation) != CE_None) {
            Fail();
        }
    }

    // Fills a band with cell(column, row), row 0 being the north row.
    template <typename Cell>
    void Fill(int band, const std::function<Cell(int, int)>& cell) {
        static_assert(std::is_same_v<Cell, float> || std::is_same_v<Cell, GByte>);
        const auto width = static_cast<std::size_t>(m_placement.width);
        std::vector<Cell> cells(width * static_cast<std::size_t>(m_placement.height));
        for (int row = 0; row < m_placement.height; ++row) {
            for (int column = 0; column < m_placement.width; ++column) {
                cells[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)] = cell(column, row);
            }
        }
        if (m_dataset->GetRasterBand(band)->RasterIO(GF_Write, 0, 0, m_placement.width, m_placement.height,
                                                     cells.data(), m_placement.width, m_placement.height,
                                                     gdalTypeOf<Cell>, 0, 0, nullptr) != CE_None) {
            Fail();
        }
    }

    // Closing writes what GDAL still holds; a failure then shows as GDAL's last error.
    void Close() {
        CPLErrorReset();
        m_dataset.reset();
        if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal) {
            Fail();
        }
        std::printf("%s\n", m_path.c_str());
    }

private:
    [[noreturn]] void Fail() const { throw SampleFailure("cannot write " + m_path + ": " + GdalReason()); }

    std::string m_path;
    Placement m_placement;
    Dataset m_dataset;
};

// A hill of `peak` metres above a plain of `base` metres that rises gently towards the east, centred at the
// fractions (cx, cy) of the grid.
float Hill(int column, int row, int width, int height, double cx, double cy, double base, double peak) {
    const double x = static_cast<double>(column) / width - cx;
    const double y = static_cast<double>(row) / height - cy;
    const double slope = 40.0 * static_cast<double>(column) / width;
    return static_cast<float>(base + slope + peak * std::exp(-(x * x + y * y) / 0.05));
}

// A small block in the south-west corner and a sparse diagonal of cells are no data.
bool DemGap(int column, int row, int height) {
    const bool corner = column < 4 && row >= height - 3;
    const bool diagonal = column == row && column % 37 == 5;
    return corner || diagonal;
}

// UTM zone 33N, around 15 degrees east and 50.4 degrees north; 30 m cells.
constexpr Placement utm{200, 150, {500000.0, 30.0, 0.0, 5585000.0, 0.0, -30.0}, "EPSG:32633"};

void WriteDemUtm(const std::filesystem::path& folder) {
    SampleFile file(folder / "dem_utm.tif", utm, 1, GDT_Float32);
    file.SetNoData(1, demNoData);
    file.Fill<float>(1, [](int column, int row) {
        return DemGap(column, row, utm.height) ? demNoData
                                               : Hill(column, row, utm.width, utm.height, 0.45, 0.5, 240.0, 620.0);
    });
    file.Close();
}

// The same ground as the DEM, in classes by height band: 1 valley, 2 fields, 3 forest, 4 pasture, 5 rock.
void WriteLandcover(const std::filesystem::path& folder) {
    SampleFile file(folder / "landcover_byte.tif", utm, 1, GDT_Byte);
    file.Fill<GByte>(1, [](int column, int row) {
        const float height = Hill(column, row, utm.width, utm.height, 0.45, 0.5, 240.0, 620.0);
        const auto band = static_cast<int>((height - 240.0F) / 140.0F);
        return static_cast<GByte>(std::min(band, 4) + 1);
    });
    file.Close();
}

// Web Mercator around central Europe; 100 m cells; colour gradients with a bright disc.
constexpr Placement mercator{256, 192, {1650000.0, 100.0, 0.0, 6470000.0, 0.0, -100.0}, "EPSG:3857"};

void WriteRgb(const std::filesystem::path& folder) {
    CPLStringList options;
    options.AddNameValue("PHOTOMETRIC", "RGB");
    SampleFile file(folder / "rgb_image.tif", mercator, 3, GDT_Byte, options);
    const auto disc = [](int column, int row) {
        const int dx = column - 170;
        const int dy = row - 80;
        return dx * dx + dy * dy < 40 * 40;
    };
    file.Fill<GByte>(1, [&](int column, int row) {
        return static_cast<GByte>(disc(column, row) ? 250 : column * 255 / (mercator.width - 1));
    });
    file.Fill<GByte>(2, [&](int column, int row) {
        return static_cast<GByte>(disc(column, row) ? 220 : row * 255 / (mercator.height - 1));
    });
    file.Fill<GByte>(3, [&](int column, int row) { return static_cast<GByte>(disc(column, row) ? 40 : 128); });
    file.SetColourInterpretation(1, GCI_RedBand);
    file.SetColourInterpretation(2, GCI_GreenBand);
    file.SetColourInterpretation(3, GCI_BlueBand);
    file.Close();
}

// WGS 84 with cells of 0.001 x 0.0008 degrees, so that the export resamples the columns into square cells.
constexpr Placement geographic{160, 200, {14.9, 0.001, 0.0, 50.5, 0.0, -0.0008}, "EPSG:4326"};

void WriteDemGeographic(const std::filesystem::path& folder) {
    SampleFile file(folder / "dem_geographic.tif", geographic, 1, GDT_Float32);
    file.SetNoData(1, demNoData);
    file.Fill<float>(1, [](int column, int row) {
        return DemGap(column, row, geographic.height)
                   ? demNoData
                   : Hill(column, row, geographic.width, geographic.height, 0.55, 0.4, 180.0, 450.0);
    });
    file.Close();
}

// Land cover in WGS 84 over the north-west of the UTM samples and beyond, 0.0005 x 0.0003 degree cells (about
// 35 x 33 m), classes by distance from a lake: 1 water, 2 wetland, 3 fields, 4 forest, 5 settlement. No no-data
// value: every cell is a class.
constexpr Placement landcoverGeographic{180, 120, {14.98, 0.0005, 0.0, 50.415, 0.0, -0.0003}, "EPSG:4326"};

void WriteLandcoverGeographic(const std::filesystem::path& folder) {
    SampleFile file(folder / "landcover_geographic.tif", landcoverGeographic, 1, GDT_Byte);
    file.Fill<GByte>(1, [](int column, int row) {
        const double dx = column - 70.0;
        const double dy = (row - 60.0) * 0.9;
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (distance < 14.0) {
            return static_cast<GByte>(1);
        }
        if (distance < 20.0) {
            return static_cast<GByte>(2);
        }
        if (column > 140 && row < 30) {
            return static_cast<GByte>(5);
        }
        return static_cast<GByte>((column / 30 + row / 20) % 2 == 0 ? 3 : 4);
    });
    file.Close();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_samples OUTDIR\nWrites the sample rasters of the example into OUTDIR.\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw SampleFailure("cannot create the folder " + folder.string() + ": " + error.message());
        }
        GDALAllRegister();
        // GDAL's messages reach the user inside ours.
        CPLSetErrorHandler(CPLQuietErrorHandler);
        WriteDemUtm(folder);
        WriteLandcover(folder);
        WriteRgb(folder);
        WriteDemGeographic(folder);
        WriteLandcoverGeographic(folder);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make_samples: %s\n", failure.what());
        return 1;
    }
    return 0;
}
