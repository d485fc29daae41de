#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace gridexport {

// The free space that a run's sources share: the volume's free space when the first of them asks, against the
// estimates of all of them together, since every file that the run writes stands beside what it replaces until
// the run is kept (a stack's folder is exchanged whole).
class SpaceLedger {
public:
    // The free space as first seen: `measure` is asked once.
    template <typename Measure>
    std::optional<std::uint64_t> FreeAtStart(Measure measure) {
        std::call_once(m_measured, [&] { m_free = measure(); });
        return m_free;
    }
    // Takes `bytes`; gives what the run's sources took before.
    std::uint64_t Take(std::uint64_t bytes) { return m_taken.fetch_add(bytes); }

private:
    std::once_flag m_measured;
    std::optional<std::uint64_t> m_free;
    std::atomic<std::uint64_t> m_taken{0};
};

}  // namespace gridexport
