#pragma once

#include "CancelRequest.h"
#include "ExportWarnings.h"
#include "GdalEngine.h"
#include "Options.h"
#include "OutputFiles.h"
#include "Session.h"
#include "StackPlan.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gridexport {

enum class SourceStatus { waiting, working, written, refused, failed, cancelled };

// The stable word of a status in the progress lines and the end table: waiting, working, written, refused,
// failed, cancelled.
const char* StatusWord(SourceStatus status);

// What every source of a stack shares; it outlives the workers.
struct StackSettings {
    Format format = Format::arcView;
    const GridTemplate* grid = nullptr;
    std::optional<Resampling> resampling;
    const Session* session = nullptr;
    const CancelRequest* cancel = nullptr;
    // Host exception type names in the reasons.
    bool verbose = false;
    // Told on the worker thread when a source has its outcome.
    std::function<void(const class StackSource&)> finished;
};

// One source of a stack: warped onto the template's grid into a hidden copy beside its output, and the copy
// exported by an exporter object of its own, as any source is. Run by one worker thread; the progress and the
// cancellation go through Poll from the stack's polling thread.
class StackSource {
public:
    // Notes what stands at the outputs now, so that only what this export writes is ever removed.
    explicit StackSource(StackEntry entry);
    StackSource(const StackSource&) = delete;
    StackSource& operator=(const StackSource&) = delete;

    // Warps and exports; on the worker thread. Never raises: the outcome is the status and the reason.
    void Run(const StackSettings& settings);
    // From the polling thread: passes a cancellation to the running exporter and returns the source's overall
    // progress (0 to 100, never decreasing: the warp is the first half, the export the second).
    double Poll(bool cancel);
    // The share of a source's progress that its warp takes.
    static constexpr double warpShare = 50.0;

    const StackEntry& Entry() const { return m_entry; }
    const OutputFiles& Outputs() const { return m_outputs; }
    // Read after the worker has ended.
    SourceStatus Status() const { return m_status; }
    const std::string& Reason() const { return m_reason; }
    // The resampling of the warp, once it has run; empty before.
    const std::string& ResamplingUsed() const { return m_resampling; }
    // What the written files hold less exactly than the source (precision, header-precision, no-prj).
    const std::vector<ExportWarning>& Warnings() const { return m_warnings; }
    // The files written, the grid and then the projection file when there is one.
    std::vector<std::string> WrittenFiles() const;

private:
    // The exporter that Poll reaches, for the length of the scope.
    class Published {
    public:
        Published(StackSource& source, HostExporter& exporter);
        Published(const Published&) = delete;
        Published& operator=(const Published&) = delete;
        ~Published();

    private:
        StackSource& m_source;
    };

    void Export(const StackSettings& settings);
    void ExportCopy(const StackSettings& settings, HostExporter& exporter, const std::string& copy);
    void Finish(SourceStatus status, std::string reason);
    void Advance(double progress);

    const StackEntry m_entry;
    // The hidden copy while it exists, to tell messages of the source instead.
    std::string m_copy;
    const OutputFiles m_outputs;
    std::atomic<double> m_progress{0.0};
    std::mutex m_lock;
    // The exporter while the export runs, for Poll; guarded by m_lock.
    HostExporter* m_exporter = nullptr;
    std::string m_resampling;
    std::vector<ExportWarning> m_warnings;
    SourceStatus m_status = SourceStatus::waiting;
    std::string m_reason;
};

}  // namespace gridexport
