#pragma once

#include "exporter/ReprojectedCopy.h"

#include <cstdint>

namespace KESTO::Solvers {

// How a driver goes about an export, beyond the header its dialect writes: the host's drivers differ in how they
// meet a source without a coordinate system, show a reprojection and end on a host exception.
struct DriverManner {
    // A source whose geographic system is missing or undefined makes a reprojection impossible; otherwise a
    // missing one leaves the grid as it is.
    bool refusesSourceWithoutSystem;
    // The bits of the bridge's compatibility code that count.
    std::uint32_t compatibilityBits;
    // The reprojection shows its stage text and publishes the bridge, whose progress the poller then reports;
    // otherwise the bridge is the driver's own, the cancel is cleared before it runs, and the poller keeps
    // reporting the export's progress throughout.
    bool showsReprojection;
    ReprojectedCopy::Destroy copyDestroy;
    // A host exception reaches the caller; otherwise every failure ends the driver with false.
    bool raisesHostExceptions;
};

// The manner of each driver class: refuses a source without a system, compatibility bits, shows the
// reprojection, how the copy goes, raises host exceptions.
inline constexpr DriverManner arcViewManner{true, 0xFFFFFFFFU, true, ReprojectedCopy::Destroy::releaseLayer, true};
inline constexpr DriverManner arcGISManner{false, 0xFFFFU, false, ReprojectedCopy::Destroy::deleteObject, false};

}  // namespace KESTO::Solvers
