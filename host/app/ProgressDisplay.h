#pragma once

#include "PluginModule.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace gridexport {

// The host's polling thread: reads the exporter's progress and stage text while an export runs, shows them on
// standard error (a bar on a terminal, one line per stage otherwise), and passes a cancellation request on.
class ProgressDisplay {
public:
    ProgressDisplay(HostExporter& exporter, const std::atomic<bool>& cancelRequested, bool quiet);
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;
    // Stops polling and finishes the display.
    ~ProgressDisplay();

private:
    void Run();
    void Show(double progress, const std::string& stage);

    HostExporter& m_exporter;
    const std::atomic<bool>& m_cancelRequested;
    const bool m_quiet;
    const bool m_terminal;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::string m_lastStage;
    bool m_barShown = false;
    std::thread m_thread;
};

}  // namespace gridexport
