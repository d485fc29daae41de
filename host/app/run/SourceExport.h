#pragma once

#include "CancelRequest.h"
#include "ExportWarnings.h"
#include "GdalEngine.h"
#include "HiddenOutputs.h"
#include "Options.h"
#include "PluginModule.h"
#include "ReadObservations.h"
#include "Reporter.h"
#include "Session.h"
#include "SourceSettings.h"
#include "SourceStages.h"
#include "SpaceLedger.h"
#include "Stages.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gridexport {

enum class SourceStatus { waiting, working, checked, written, refused, failed, cancelled };

// The stable word of a status in the progress lines and the end table.
const char* StatusWord(SourceStatus status);

// What every source of a run shares, apart from each source's own settings; it outlives the sources' workers.
struct RunSettings {
    Format format = &arcViewDialect;
    // The exporter's own reprojection (-t); null for none.
    const TargetSystem* target = nullptr;
    // The grid that the source is warped onto first (--like); null for none.
    const GridTemplate* grid = nullptr;
    // The template's no-data cells are no-data cells of the warped grid.
    bool mask = false;
    // Stop after the check and the size estimate.
    bool checkOnly = false;
    // Host exception type names in the reasons.
    bool verbose = false;
    const Session* session = nullptr;
    const CancelRequest* cancel = nullptr;
    // The free space that the run's sources share; null: each source against the free space alone.
    SpaceLedger* space = nullptr;
    // The run's work folder (held by the run), where every source writes its files until the run puts them in
    // place.
    std::string workFolder;
};

// Where one source goes: its own settings, and its .asc and .prj.
struct SourceEntry {
    SourceSettings source;
    // As the user named it; the outputs are its .asc and .prj.
    std::string dest;
    // One of the grids of a source whose bands are each a grid of their own.
    bool oneOfItsBands = false;

    // The source as messages name it: with its band when it is one of the grids of one file.
    std::string Label() const {
        return oneOfItsBands ? source.path + " band " + std::to_string(source.band) : source.path;
    }
};

// One source's road, the same for a single export, an export onto a template and every source of a stack: plan,
// check (what needs no write access to the source: its type, its system against the target), the warp onto the
// template when there is one, the size estimate of the layer to export against the free space, the export by
// the module's driver on a worker into hidden files, and the outcome. What it wrote is put in place by
// PutInPlace when the caller keeps the run, and removed otherwise.
class SourceExport {
public:
    SourceExport(SourceEntry entry, const RunSettings& settings);
    SourceExport(const SourceExport&) = delete;
    SourceExport& operator=(const SourceExport&) = delete;
    ~SourceExport();

    // The source's stages: check, then reproject or warp when there is one, then export.
    const std::vector<Stage>& Plan() const { return m_stages.Plan(); }
    // The whole road; on the worker thread. Never raises: the outcome is the status and the reason.
    void Run();

    struct Reading {
        // The stage under way (empty before the first) and its own percent.
        std::string stage;
        double stagePercent = 0.0;
        // Of the whole source, by the stages' weights; never decreasing.
        double overall = 0.0;
    };
    // From the poller: passes a cancellation on to what runs and reads the progress.
    Reading Poll(bool cancel);

    const SourceEntry& Entry() const { return m_entry; }
    const HiddenOutputs& Outputs() const { return m_outputs; }
    // Read after Run has ended.
    SourceStatus Status() const { return m_status; }
    // Why it was not written; empty when it was.
    const std::string& Reason() const { return m_reason; }
    // The reason as a sentence of its own: "cannot export SOURCE: ..." unless it is about the destination.
    std::string Sentence() const;
    // The check's figures, once the check has run.
    const std::optional<CheckReport>& Check() const { return m_check; }
    // The resampling of the warp onto the template; empty without one.
    const std::string& ResamplingUsed() const { return m_resampling; }
    const std::vector<ExportWarning>& Warnings() const { return m_warnings; }
    // What the engine saw of the cells the export read; empty when it read none.
    const ReadObservations& Observations() const { return m_observations; }

    // Puts a written source's files in place; gives the final names kept (nothing for a source not written). A stale
    // projection file of the destination is removed and named in `stale`.
    std::vector<std::string> PutInPlace(std::optional<std::string>& stale);

private:
    class Published;
    class Steps;

    void SetStage(const std::string& id, double percent = 0.0);
    void Finish(SourceStatus status, std::string reason, bool aboutSource = true);

    const SourceEntry m_entry;
    const RunSettings& m_settings;
    // How the engine reads the source, for the object's whole life, so that its plan and every step read the
    // source with it.
    SourceView m_view;
    HiddenOutputs m_outputs;

    std::mutex m_lock;
    // Guarded by m_lock: the exporter while the export runs, and the stage under way.
    HostExporter* m_exporter = nullptr;
    SourceStages m_stages;
    // The cancellation of the exporter's own reprojection.
    WarpCancel m_warpCancel;

    SourceStatus m_status = SourceStatus::waiting;
    std::string m_reason;
    bool m_aboutSource = true;
    std::optional<CheckReport> m_check;
    std::string m_resampling;
    std::vector<ExportWarning> m_warnings;
    ReadObservations m_observations;
};

}  // namespace gridexport
