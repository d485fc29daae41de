#pragma once

#include "DataEngine.h"

#include <utility>

namespace KESTO::Solvers {

// A layer the plug-in opened itself, released through the engine exactly once on every way out.
class ScopedLayer {
public:
    explicit ScopedLayer(VLLayer* layer = nullptr) : m_layer(layer) {}
    ScopedLayer(const ScopedLayer&) = delete;
    ScopedLayer& operator=(const ScopedLayer&) = delete;
    ~ScopedLayer() { ReleaseQuietly(); }

    VLLayer* get() const { return m_layer; }
    void reset(VLLayer* layer) {
        ReleaseQuietly();
        m_layer = layer;
    }
    // Releases the layer; a failure of the release reaches the caller, and the layer counts as released.
    void Release() { VLLayer::ReleaseLayer(std::exchange(m_layer, nullptr)); }
    void ReleaseQuietly() noexcept {
        try {
            Release();
        } catch (...) {  // NOLINT(bugprone-empty-catch): the way out already reports a failure of its own
        }
    }

private:
    VLLayer* m_layer;
};

}  // namespace KESTO::Solvers
