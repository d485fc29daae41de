#pragma once

#include <cstdint>
#include <optional>

namespace kesto::engine {

// What one more thread takes of the address space: its stack and the heap arena that glibc's malloc reserves for
// a thread of its own (64 MiB on 64-bit systems).
std::uint64_t ThreadFootprint();

// The threads of `wanted` that the address space has room for, at least 1, leaving half of what is free for the
// cells; `wanted` when the address space has no limit. GDAL's worker pool waits for ever for a thread that could
// not start, so it is never asked for more than start. `limit` and `used` are the address space's limit and what
// the process maps today; nullopt: as the system tells them.
int ThreadsWithinAddressSpace(int wanted, std::optional<std::uint64_t> limit = std::nullopt,
                              std::optional<std::uint64_t> used = std::nullopt);

}  // namespace kesto::engine
