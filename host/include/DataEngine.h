#pragma once

#include "CoorSys.h"
#include "GeoTypes.h"
#include "HostApi.h"
#include "VLSystem.h"

#include <cstdint>
#include <string>

// The data file behind a layer's data.
class KESTO_HOST_API DataFile {
public:
    virtual ~DataFile();
    // Size of the file in bytes.
    virtual std::uint64_t GetLength() = 0;
};

class KESTO_HOST_API BaseMapDirectory {
public:
    virtual ~BaseMapDirectory();
};

class KESTO_HOST_API MapDirectory : public BaseMapDirectory {
public:
    ~MapDirectory() override;
};

// A grid's cells, read in horizontal bands.
class KESTO_HOST_API RasterMap : public MapDirectory {
public:
    ~RasterMap() override;
    // Rows per read; at least 1 for a usable map.
    virtual std::uint32_t TileHeight(int index) = 0;
    // Bytes of one cell as LoadRect delivers it.
    virtual int getBytePerAttribute() = 0;
    virtual VLSystem::ObjectsEnum getMapType() = 0;
    // Fills `buffer` with rows firstRow..lastRow and columns firstCol..lastCol (inclusive), row-major without
    // gaps; row 0 is the north row.
    virtual bool LoadRect(int index, std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol,
                          std::uint32_t lastCol, void* buffer) = 0;
};

class KESTO_HOST_API BaseSpatialAPI {
public:
    virtual ~BaseSpatialAPI();
    // The data's geographic system, owned by this object; may be null.
    virtual GeoCoorSys* getCoorSystem() = 0;
    // The data's projection, owned by this object; may be null.
    virtual PrjCoorSys* getProjection() = 0;
};

class KESTO_HOST_API KESTOSpatialAPI : public BaseSpatialAPI {
public:
    ~KESTOSpatialAPI() override;
    virtual DataFile* getFile() = 0;

    // The data type of a file, without opening a layer.
    static VLSystem::SpatialDataEnum DataType(const std::u16string& path);
    // Fills both systems from the file.
    static bool GetProjection(const std::u16string& path, GeoCoorSys* geoCoorSys, PrjCoorSys* prjCoorSys);
};

// A layer's data-access object.
class KESTO_HOST_API SpatialAPI : public KESTOSpatialAPI {
public:
    ~SpatialAPI() override;
    // The grid's raster map, owned by this object.
    virtual RasterMap* getRasterMap(int index) = 0;
    virtual VLSystem::ObjectsEnum getObjectType(int index) = 0;
};

class KESTO_HOST_API VLLayer {
public:
    VLLayer() = default;
    VLLayer(const VLLayer&) = delete;
    VLLayer& operator=(const VLLayer&) = delete;
    virtual ~VLLayer();

    virtual bool Open(const std::u16string& path, int mode, bool readOnly) = 0;
    virtual VLSystem::SpatialDataEnum getType() = 0;
    // The layer's data-access object, owned by the layer.
    virtual SpatialAPI* getDataAPI() = 0;
    virtual std::u16string getFileName() = 0;
    virtual bool GetExtent(GeoBox& box) = 0;

    // A new, unopened layer for a data type, owned by the caller; null for a type that no layer class handles.
    static VLLayer* NewLayer(VLSystem::SpatialDataEnum type);
    // Destroys a layer made by the engine; null does nothing.
    static void ReleaseLayer(VLLayer* layer);
    // Deletes the files of a released layer, given its getFileName path.
    static void DeleteLayerFiles(const std::u16string& fileName);
};

class KESTO_HOST_API VLGridLayer : public VLLayer {
public:
    ~VLGridLayer() override;
    virtual std::uint32_t GetWidth(int index) = 0;
    virtual std::uint32_t GetHeight(int index) = 0;
    virtual double GetCellX(int index) = 0;
    virtual double GetCellY(int index) = 0;
    virtual bool GetNoValue(int index, float& value) = 0;
    virtual bool GetNoValue(int index, std::uint8_t& value) = 0;
};
