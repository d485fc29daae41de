#include "ExportPoller.h"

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
    for (;;) {
        m_round(m_cancel.Requested());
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
    m_round(m_cancel.Requested());
}

}  // namespace gridexport
