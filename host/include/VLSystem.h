#pragma once

#include "HostApi.h"

#include <cstdint>
#include <string>

// The data engine's system services and its two enumerations.
class KESTO_HOST_API VLSystem {
public:
    // Data type of a file or layer. Bit 0x40000 marks grid data.
    enum SpatialDataEnum : std::uint32_t {
        spatialUnknown = 0,
        spatialGridFlag = 0x40000,
        spatialByteGrid = 0x40100,
        spatialFloatGrid = 0x40200,
        spatialColorGrid = 0x40400,
    };

    // Kind of a raster map: the layout of one cell.
    enum ObjectsEnum : std::uint32_t {
        objectUnknown = 0,
        objectByteGrid = 0x40101,
        objectFloatGrid = 0x40203,
        objectComplexGrid = 0x40204,
        objectRgbaGrid = 0x40401,
        objectIndexedGrid = 0x40402,
    };

    // Free bytes of the volume that holds `path`; false when they cannot be found.
    static bool GetFreeDiskSpace(const std::u16string& path, std::uint64_t& freeBytes);
    // The host's name of a raster kind, 8-bit.
    static std::string ObjectTypeToString(ObjectsEnum kind);
};
