#include "FreeSpaceWatch.h"

#include "DestinationProblem.h"
#include "ThreadWork.h"

#include <poll.h>
#include <utility>

namespace gridexport {

namespace {

// A 1 MiB buffer is written in about a millisecond: sampled often, the last sample before a full volume shows
// only a few MiB free.
constexpr int sampleMilliseconds = 5;

}  // namespace

FreeSpaceWatch::FreeSpaceWatch(std::string path) : m_path(std::move(path)), m_thread([this] { Run(); }) {}

FreeSpaceWatch::~FreeSpaceWatch() {
    m_stop.Signal();
    m_thread.join();
}

std::optional<std::uint64_t> FreeSpaceWatch::Least() const {
    const std::uint64_t least = m_least.load();
    return least == unknown ? std::nullopt : std::optional<std::uint64_t>(least);
}

void FreeSpaceWatch::Run() {
    pollfd stop{m_stop.Descriptor(), POLLIN, 0};
    do {
        // A sample that cannot be taken (for want of memory for the folder's name) is skipped.
        Attempt([this] {
            if (const std::optional<std::uint64_t> free = FreeBytesFor(m_path)) {
                if (*free < m_least.load()) {
                    m_least.store(*free);
                }
            }
        });
        stop.revents = 0;
    } while (::poll(&stop, 1, sampleMilliseconds) == 0 || (stop.revents & POLLIN) == 0);
}

}  // namespace gridexport
