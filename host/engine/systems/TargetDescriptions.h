#pragma once

#include "ReprojectionNet.h"

#include <ogr_spatialref.h>

namespace kesto::engine {

// The geographic part of a target system, as the host program hands it to the exporter.
class EngineCoorSys final : public CoorSys {
public:
    explicit EngineCoorSys(const OGRSpatialReference& geographic) : m_srs(geographic) {}
    const OGRSpatialReference& Srs() const { return m_srs; }

private:
    OGRSpatialReference m_srs;
};

// The projected part of a target system.
class EngineProjection final : public Projection {
public:
    explicit EngineProjection(const OGRSpatialReference& projected) : m_srs(projected) {}
    const OGRSpatialReference& Srs() const { return m_srs; }

private:
    OGRSpatialReference m_srs;
};

// The system to reproject to: the projection when there is one (it carries its geographic system), otherwise the
// geographic system. Null when the descriptions are not the engine's or the geographic one is missing.
const OGRSpatialReference* TargetSrs(const CoorSys* coorSys, const Projection* projection);

}  // namespace kesto::engine
