#include "SourceLayer.h"

#include "SystemString.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace gridexport {

namespace {

bool Accepted(VLSystem::SpatialDataEnum type) {
    return type == VLSystem::spatialFloatGrid || type == VLSystem::spatialColorGrid ||
           type == VLSystem::spatialByteGrid;
}

// The type of the raster at `path`, after what keeps it from being read at all.
VLSystem::SpatialDataEnum ReadableType(const std::string& path) {
    // A name that is no file (a GDAL connection string, a subdataset) is the engine's to judge.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), R_OK) != 0) {
        throw std::runtime_error("cannot read " + path + ": no permission to read it (" + std::strerror(errno) + ")");
    }
    const VLSystem::SpatialDataEnum type = KESTOSpatialAPI::DataType(Utf8ToUtf16(path));
    if ((type & VLSystem::spatialGridFlag) == 0) {
        throw std::runtime_error(::access(path.c_str(), F_OK) != 0 && errno == ENOENT
                                     ? "no such file: " + path
                                     : std::string("not a raster GDAL can open"));
    }
    if (!Accepted(type)) {
        throw std::runtime_error("not a grid of a supported type (byte, real or colour)");
    }
    return type;
}

}  // namespace

SourceLayer::SourceLayer(const std::string& path) : m_type(ReadableType(path)), m_layer(VLLayer::NewLayer(m_type)) {
    if (m_layer == nullptr || !m_layer->Open(Utf8ToUtf16(path), -1, true)) {
        VLLayer::ReleaseLayer(m_layer);
        throw std::runtime_error("cannot open " + path + " as a grid");
    }
    m_list.push_back(m_layer);
}

SourceLayer::~SourceLayer() { VLLayer::ReleaseLayer(m_layer); }

}  // namespace gridexport
