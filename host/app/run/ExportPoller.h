#pragma once

#include "CancelRequest.h"
#include "PluginModule.h"
#include "Stages.h"
#include "Wakeup.h"

#include <functional>
#include <map>
#include <string>
#include <thread>

namespace gridexport {

// The host's polling thread while an export runs on the worker: reads the exporter's stage text and progress,
// moves the stage tracker on, and passes a cancellation on at once, to the exporter and through `stopEngine` to
// what the exporter's cancellation does not reach.
class ExportPoller {
public:
    // `stageOfText` gives the stage id of each stage text the exporter sets.
    ExportPoller(HostExporter& exporter, StageTracker& stages, const CancelRequest& cancel,
                 std::map<std::string, std::string> stageOfText, std::function<void()> stopEngine);
    ExportPoller(const ExportPoller&) = delete;
    ExportPoller& operator=(const ExportPoller&) = delete;
    // Stops polling after a last reading.
    ~ExportPoller();

private:
    void Run();
    void Read();
    void PassCancel();

    HostExporter& m_exporter;
    StageTracker& m_stages;
    const CancelRequest& m_cancel;
    const std::map<std::string, std::string> m_stageOfText;
    const std::function<void()> m_stopEngine;
    bool m_engineStopped = false;
    Wakeup m_stop;
    std::thread m_thread;
};

}  // namespace gridexport
