#pragma once

class WarpCancel;

namespace kesto::engine {

// The cancellation that the innermost WarpCancelScope of the calling thread holds; null outside any.
const WarpCancel* ThreadWarpCancel();

}  // namespace kesto::engine
