#pragma once

#include "HostApi.h"

#include <atomic>

// Root of the objects that the host environment manages. An object dropped without being destroyed gets one call
// of its clean-up hook `Finalize` through `RunFinalizer`; destruction takes that pending call away first, so that
// the clean-up never runs twice.
class KESTO_HOST_API HostObject {
public:
    HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    virtual ~HostObject();

    // The host environment's call for a dropped object: runs `Finalize` unless it already ran or was cancelled.
    void RunFinalizer();

protected:
    virtual void Finalize();
    // Cancels the pending `Finalize` call; true when it was still pending.
    bool SuppressFinalize() noexcept;

private:
    std::atomic<bool> m_finalizePending{true};
};
