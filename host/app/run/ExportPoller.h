#pragma once

#include "CancelRequest.h"
#include "Wakeup.h"

#include <functional>
#include <thread>

namespace gridexport {

// The host's one polling thread while exports run on workers: a round every few milliseconds, and at once when a
// cancellation is requested, told whether it is; a last round when the poller ends. A round reads the exports'
// stage texts and progress and passes a cancellation on.
class ExportPoller {
public:
    ExportPoller(const CancelRequest& cancel, std::function<void(bool cancel)> round);
    ExportPoller(const ExportPoller&) = delete;
    ExportPoller& operator=(const ExportPoller&) = delete;
    // Stops polling after a last round.
    ~ExportPoller();

private:
    void Run();

    const CancelRequest& m_cancel;
    const std::function<void(bool)> m_round;
    Wakeup m_stop;
    std::thread m_thread;
};

}  // namespace gridexport
