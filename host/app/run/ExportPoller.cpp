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

ExportPoller::ExportPoller(HostExporter& exporter, StageTracker& stages, const CancelRequest& cancel,
                           std::map<std::string, std::string> stageOfText, std::function<void()> stopEngine)
    : m_exporter(exporter),
      m_stages(stages),
      m_cancel(cancel),
      m_stageOfText(std::move(stageOfText)),
      m_stopEngine(std::move(stopEngine)),
      m_thread([this] { Run(); }) {}

ExportPoller::~ExportPoller() {
    m_stop.Signal();
    m_thread.join();
}

void ExportPoller::Run() {
    // The first description names the destination, which the run has reported already; later ones give the stage.
    m_exporter.GetTaskDescription();
    for (;;) {
        PassCancel();
        Read();
        // Once cancelled, only the end of the export wakes the poller early.
        std::array<pollfd, 2> watched{{{m_stop.Descriptor(), POLLIN, 0}, {m_cancel.Waker().Descriptor(), POLLIN, 0}}};
        const nfds_t count = m_cancel.Requested() ? 1 : 2;
        if (::poll(watched.data(), count, pollMilliseconds) < 0 && errno != EINTR) {
            break;
        }
        if (watched[0].revents != 0) {
            break;
        }
    }
    PassCancel();
    Read();
}

void ExportPoller::Read() {
    // The progress belongs to the stage whose text stood before and after it: the ArcView export's progress is
    // the reprojection's until its stage text changes.
    const std::string before = m_exporter.GetTaskDescription().ToUtf8();
    const double progress = m_exporter.GetProgress();
    if (m_exporter.GetTaskDescription().ToUtf8() != before) {
        return;
    }
    const auto stage = m_stageOfText.find(before);
    if (stage != m_stageOfText.end() && stage->second != m_stages.Current()) {
        m_stages.Begin(stage->second);
        return;
    }
    m_stages.Advance(progress);
}

void ExportPoller::PassCancel() {
    if (!m_cancel.Requested()) {
        return;
    }
    // Every time: the ArcGIS export clears the exporter's flag before it reprojects.
    m_exporter.TerminateCalculation();
    if (!m_engineStopped && m_stopEngine) {
        m_stopEngine();
        m_engineStopped = true;
    }
}

}  // namespace gridexport
