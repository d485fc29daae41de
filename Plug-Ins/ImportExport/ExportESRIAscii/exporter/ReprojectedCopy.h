#pragma once

#include "DataEngine.h"

namespace KESTO::Solvers {

// The reprojected copy that the bridge made: destroyed and its files deleted on every way out, so that no copy
// stays behind in the destination folder when the export fails.
class ReprojectedCopy {
public:
    enum class Destroy { releaseLayer, deleteObject };

    ReprojectedCopy(VLGridLayer* layer, Destroy destroy) : m_layer(layer), m_destroy(destroy) {}
    ReprojectedCopy(const ReprojectedCopy&) = delete;
    ReprojectedCopy& operator=(const ReprojectedCopy&) = delete;
    ~ReprojectedCopy();

    VLGridLayer* get() const { return m_layer; }
    // Takes the copy's file name, destroys it, then deletes its files; failures reach the caller.
    void Dispose();

private:
    VLGridLayer* m_layer;
    Destroy m_destroy;
};

}  // namespace KESTO::Solvers
