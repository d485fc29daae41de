#include "ThreadRoom.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace kesto::engine {

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
constexpr std::uint64_t mallocArena = 64 * mebibyte;
constexpr std::uint64_t defaultStack = 8 * mebibyte;

// The soft limit of `resource`; nullopt when there is none.
std::optional<std::uint64_t> SoftLimit(int resource) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// The bytes of address space the process maps; the whole limit when it cannot be read, so that no thread is
// asked for on a guess.
std::uint64_t MappedBytes(std::uint64_t limit) {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) {
        return limit;
    }
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

std::uint64_t ThreadFootprint() {
    const std::optional<std::uint64_t> stack = SoftLimit(RLIMIT_STACK);
    return mallocArena + (stack && *stack > 0 ? *stack : defaultStack);
}

int ThreadsWithinAddressSpace(int wanted, std::optional<std::uint64_t> limit, std::optional<std::uint64_t> used) {
    if (!limit) {
        limit = SoftLimit(RLIMIT_AS);
    }
    if (!limit || wanted <= 1) {
        return std::max(wanted, 1);
    }
    const std::uint64_t mapped = used ? *used : MappedBytes(*limit);
    const std::uint64_t spare = mapped < *limit ? (*limit - mapped) / 2 : 0;
    const std::uint64_t room = spare / ThreadFootprint();
    // A pool of one thread is no help: one thread then decodes or warps alone, without a pool.
    return room < 2 ? 1 : static_cast<int>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(wanted)));
}

}  // namespace kesto::engine
