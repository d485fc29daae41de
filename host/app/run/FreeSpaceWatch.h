#pragma once

#include "Wakeup.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace gridexport {

// Samples the free space of a file's volume while an export writes there, so that a failed write can be named
// as a full volume after the export has removed its partial file and the space is free again.
class FreeSpaceWatch {
public:
    explicit FreeSpaceWatch(std::string path);
    FreeSpaceWatch(const FreeSpaceWatch&) = delete;
    FreeSpaceWatch& operator=(const FreeSpaceWatch&) = delete;
    ~FreeSpaceWatch();

    // The least free space seen so far; nothing when the volume would not tell.
    std::optional<std::uint64_t> Least() const;

private:
    void Run();

    const std::string m_path;
    static constexpr std::uint64_t unknown = UINT64_MAX;
    std::atomic<std::uint64_t> m_least{unknown};
    Wakeup m_stop;
    std::thread m_thread;
};

}  // namespace gridexport
