#pragma once

// Fake host objects for the plug-in's tests: an engine that counts calls and answers what a test sets, and grid
// layers whose cells, kind, tile height, coordinate systems and faults a test chooses.

#include "DataEngine.h"
#include "HostEngine.h"
#include "HostExceptions.h"
#include "Localization.h"
#include "ReprojectionNet.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fakes {

class FakeDataFile : public DataFile {
public:
    std::uint64_t length = 0;
    std::uint64_t GetLength() override { return length; }
};

// Cells are kept as raw bytes, getBytePerAttribute() bytes per cell, row-major, row 0 north.
class FakeRasterMap : public RasterMap {
public:
    VLSystem::ObjectsEnum kind = VLSystem::objectFloatGrid;
    int bytesPerCell = 4;
    std::uint32_t tileHeight = 256;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> cells;
    // Called before each LoadRect with its first row; a test raises from it to fail a read.
    std::function<void(std::uint32_t firstRow)> beforeLoad;

    int loadCalls = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> loadedRows;

    std::uint32_t TileHeight(int) override { return tileHeight; }
    int getBytePerAttribute() override { return bytesPerCell; }
    VLSystem::ObjectsEnum getMapType() override { return kind; }
    bool LoadRect(int index, std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol,
                  std::uint32_t lastCol, void* buffer) override;

    void SetFloats(std::uint32_t columns, std::uint32_t rows, const std::vector<float>& values);
    void SetBytes(std::uint32_t columns, std::uint32_t rows, const std::vector<std::uint8_t>& values,
                  VLSystem::ObjectsEnum byteKind = VLSystem::objectByteGrid);
    void SetRgba(std::uint32_t columns, std::uint32_t rows, const std::vector<RgbaPixel>& values);
};

class FakeSpatialAPI : public SpatialAPI {
public:
    FakeDataFile file;
    std::unique_ptr<GeoCoorSys> geo = std::make_unique<GeoCoorSys>();
    std::unique_ptr<PrjCoorSys> prj = std::make_unique<PrjCoorSys>();
    FakeRasterMap raster;
    bool hasRaster = true;
    VLSystem::ObjectsEnum objectType = VLSystem::objectFloatGrid;

    GeoCoorSys* getCoorSystem() override { return geo.get(); }
    PrjCoorSys* getProjection() override { return prj.get(); }
    DataFile* getFile() override { return &file; }
    RasterMap* getRasterMap(int) override { return hasRaster ? &raster : nullptr; }
    VLSystem::ObjectsEnum getObjectType(int) override { return objectType; }
};

// A grid layer. Geometry defaults to a 1-unit grid with its north-west corner at (0, height).
class FakeGridLayer : public VLGridLayer {
public:
    explicit FakeGridLayer(std::atomic<int>* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~FakeGridLayer() override;

    VLSystem::SpatialDataEnum type = VLSystem::spatialFloatGrid;
    FakeSpatialAPI api;
    bool hasDataAPI = true;
    std::u16string fileName = u"fake.tif";
    double cellX = 1.0;
    double cellY = 1.0;
    GeoBox extent;
    float floatNoData = -9999.0F;
    std::uint8_t byteNoData = 0;
    bool leaveNoDataAlone = false;
    bool openResult = true;
    std::u16string openedPath;
    int openCalls = 0;

    // Sets width, height and an extent of cellX by cellY cells with the north-west corner at (west, north).
    void SetGeometry(std::uint32_t width, std::uint32_t height, double west = 0.0, double north = 0.0);

    bool Open(const std::u16string& path, int mode, bool readOnly) override;
    VLSystem::SpatialDataEnum getType() override { return type; }
    SpatialAPI* getDataAPI() override { return hasDataAPI ? &api : nullptr; }
    std::u16string getFileName() override { return fileName; }
    bool GetExtent(GeoBox& box) override {
        box = extent;
        return true;
    }
    std::uint32_t GetWidth(int) override { return api.raster.width; }
    std::uint32_t GetHeight(int) override { return api.raster.height; }
    double GetCellX(int) override { return cellX; }
    double GetCellY(int) override { return cellY; }
    bool GetNoValue(int, float& value) override;
    bool GetNoValue(int, std::uint8_t& value) override;

private:
    std::atomic<int>* m_destroyed;
};

// A reprojection bridge that hands out a prepared layer, and records what it was given.
class FakeBridge : public ReprojectionBridge {
public:
    struct Record {
        std::atomic<int> created{0};
        std::atomic<int> destroyed{0};
        std::atomic<int> disposed{0};
        std::atomic<int> reprojectCalls{0};
        std::intptr_t lastLayer = 0;
        std::u16string lastFolder;
        std::intptr_t lastCancel = -1;
        int lastMode = 0;
    };

    FakeBridge(std::shared_ptr<Record> record, std::function<std::intptr_t()> result, double progress,
               bool disposeRaises);
    ~FakeBridge() override;

    std::intptr_t Reproject(std::intptr_t layer, const SystemString& folder, CoorSys* coorSys, Projection* projection,
                            int mode, std::intptr_t& cancel) override;
    double GetReprojectionProgress() override { return m_progress; }
    void Dispose() override;

private:
    std::shared_ptr<Record> m_record;
    std::function<std::intptr_t()> m_result;
    double m_progress;
    bool m_disposeRaises;
};

// What the engine answers for one path.
struct FakeFile {
    VLSystem::SpatialDataEnum type = VLSystem::spatialFloatGrid;
    GeographicDefinition geo;
    ProjectedDefinition prj;
    // Makes the layer NewLayer hands out for this file's type; null gives no layer class.
    std::function<VLLayer*()> makeLayer;
};

class FakeEngine : public HostEngine {
public:
    FakeEngine();

    // Answers
    std::optional<std::uint64_t> freeSpace = std::uint64_t{1} << 40;  // nothing: the query fails
    std::uint32_t compatibility = 1;
    std::map<std::u16string, FakeFile> files;
    std::function<VLLayer*(VLSystem::SpatialDataEnum)> newLayer;  // overrides files' makeLayer
    std::function<std::intptr_t()> bridgeResult = [] { return std::intptr_t{0}; };
    double bridgeProgress = 42.0;
    bool bridgeDisposeRaises = false;
    std::map<int, tagPrjTypeTable> catalogue;
    std::map<int, std::u16string> esriNames;
    LocalizationManager localization;

    // Counters and records
    std::atomic<int> newLayerCalls{0};
    std::atomic<int> releaseLayerCalls{0};
    std::vector<std::u16string> deletedLayerFiles;
    std::atomic<int> dataTypeCalls{0};
    std::atomic<int> getProjectionCalls{0};
    std::atomic<int> freeSpaceCalls{0};
    std::u16string lastFreeSpacePath;
    std::atomic<int> compatibilityCalls{0};
    std::atomic<int> bridgeConversions{0};
    std::vector<std::intptr_t> lastCompatibilityArgs;
    std::shared_ptr<FakeBridge::Record> bridges = std::make_shared<FakeBridge::Record>();

    VLLayer* NewLayer(VLSystem::SpatialDataEnum type) override;
    void ReleaseLayer(VLLayer* layer) override;
    void DeleteLayerFiles(const std::u16string& fileName) override;
    VLSystem::SpatialDataEnum DataType(const std::u16string& path) override;
    bool GetProjection(const std::u16string& path, GeoCoorSys* geoCoorSys, PrjCoorSys* prjCoorSys) override;
    bool GetFreeDiskSpace(const std::u16string& path, std::uint64_t& freeBytes) override;
    std::string ObjectTypeToString(VLSystem::ObjectsEnum kind) override;
    PrjBase* ProjectionCatalogue() override { return &m_catalogue; }
    SystemString EsriProjectionName(int code) override;
    std::intptr_t ProjectionToU(Projection* projection) override;
    std::intptr_t CoorSysToU(CoorSys* coorSys) override;
    std::uint32_t Compatibility(std::intptr_t targetCoorSys, std::intptr_t targetProjection,
                                std::intptr_t sourceGeoCoorSys, std::intptr_t sourcePrjCoorSys) override;
    std::unique_ptr<ReprojectionBridge> NewBridge() override;
    LocalizationManager* Localization() override { return &localization; }

private:
    class Catalogue : public PrjBase {
    public:
        explicit Catalogue(FakeEngine& engine) : m_engine(engine) {}
        const tagPrjTypeTable* getPrjTypeByCode(int code) const override;

    private:
        FakeEngine& m_engine;
    };
    Catalogue m_catalogue{*this};
    std::mutex m_lock;
};

// The geographic system WGS 84 as the engine reports it.
GeographicDefinition Wgs84();
// UTM zone 33 north on WGS 84, code 1 in the fake catalogue (Transverse_Mercator, five parameters).
ProjectedDefinition Utm33();
tagPrjTypeTable TransverseMercatorRow();

// Installs a fresh fake engine with the module's string table for one test.
class FakeEngineFixture {
public:
    FakeEngineFixture();
    FakeEngine& engine() { return *m_engine; }

private:
    std::shared_ptr<FakeEngine> m_engine;
    ScopedEngine m_scope;
};

}  // namespace fakes
