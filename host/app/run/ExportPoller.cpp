#include "ExportPoller.h"

#include "ThreadWork.h"

#include <poll.h>
#include <array>
#include <cerrno>
#include <utility>

namespace gridexport {

namespace {

// Often enough to see every band of rows the export writes (some 20 ms each), cheap enough not to matter.
constexpr int pollMilliseconds = 5;

}  // namespace

ExportPoller::ExportPoller(const CancelRequest& cancel, std::function<void(bool)> round)
    : m_cancel(cancel), m_round(std::move(round)), m_thread([this] { Run(); }) {}

ExportPoller::~ExportPoller() {
    m_stop.Signal();
    m_thread.join();
}

void ExportPoller::Run() {
    // A round that cannot run (for want of memory) is skipped: the progress is only shown, and a cancellation is
    // passed on again by the next round.
    const auto round = [this] { Attempt([this] { m_round(m_cancel.Requested()); }); };
    for (;;) {
        round();
        // Once cancelled, only the end of the exports wakes the poller early.
        std::array<pollfd, 2> watched{{{m_stop.Descriptor(), POLLIN, 0}, {m_cancel.Waker().Descriptor(), POLLIN, 0}}};
        const nfds_t count = m_cancel.Requested() ? 1 : 2;
        if (::poll(watched.data(), count, pollMilliseconds) < 0 && errno != EINTR) {
            break;
        }
        if (watched[0].revents != 0) {
            break;
        }
    }
    round();
}

}  // namespace gridexport
