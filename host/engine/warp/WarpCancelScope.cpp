#include "GdalEngine.h"
#include "ThreadWarpCancel.h"

namespace {

// The exporter asks for its reprojection on the thread that runs the export, through the host's bridge, which
// has no room for a cancellation of its own.
thread_local const WarpCancel* threadCancel = nullptr;

}  // namespace

WarpCancelScope::WarpCancelScope(const WarpCancel& cancel) : m_outer(threadCancel) { threadCancel = &cancel; }

WarpCancelScope::~WarpCancelScope() { threadCancel = m_outer; }

const WarpCancel* kesto::engine::ThreadWarpCancel() { return threadCancel; }
