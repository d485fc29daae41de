#include "ExportRun.h"

#include "CoorSys.h"
#include "DataEngine.h"
#include "DestinationProblem.h"
#include "ErrorReport.h"
#include "ExportPoller.h"
#include "ExportWarnings.h"
#include "FreeSpaceWatch.h"
#include "GdalEngine.h"
#include "HostExceptions.h"
#include "HostExportCall.h"
#include "NameCheck.h"
#include "OutputFiles.h"
#include "Platform.h"
#include "ReprojectionNet.h"
#include "Stages.h"
#include "SystemString.h"
#include "VLSystem.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace gridexport {

namespace {

constexpr const char* checkText = "Checking the source and the free space...";
// Percent of the whole: the check is quick, a warp takes some two thirds of the time the export takes; the export
// has the rest.
constexpr double checkWeight = 1.0;
constexpr double reprojectWeight = 40.0;

// Whether the exporter will reproject to `target`: the source has a system, and it differs from the target in a
// way that can be transformed. The exporter asks the engine the same question.
bool WillReproject(const TargetSystem& target, const SystemString& source) {
    try {
        GeoCoorSys geographic;
        PrjCoorSys projected;
        if (!KESTOSpatialAPI::GetProjection(source.Str(), &geographic, &projected) ||
            geographic.getCoorSysType() == -1) {
            return false;
        }
        return ReprojectionNet::Compatibility(ReprojectionNet::CoorSysToU(target.coorSys.get()),
                                              ReprojectionNet::ProjectionToU(target.projection.get()),
                                              reinterpret_cast<std::intptr_t>(&geographic),
                                              reinterpret_cast<std::intptr_t>(&projected)) == 0;
    } catch (...) {
        // The check that follows names what is wrong with the source.
        return false;
    }
}

std::string ListOfPaths(const std::vector<std::string>& paths) {
    std::string text;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        text += (i == 0 ? "" : " and ") + paths[i];
    }
    return text;
}

class Run {
public:
    Run(const Session& session, const ExportJob& job, Reporter& reporter, const CancelRequest& cancel)
        : m_session(session),
          m_job(job),
          m_reporter(reporter),
          m_cancel(cancel),
          m_source(SystemString::FromUtf8(job.source)),
          m_dest(SystemString::FromUtf8(job.dest)),
          m_outputs(job.dest) {}

    Outcome Go();

private:
    std::vector<Stage> Plan() const;
    std::optional<Outcome> Check();
    Outcome ExportOnWorker();
    Outcome Conclude(bool exported, const std::exception_ptr& failure, const WriteConditions& conditions);
    std::string Explain(const std::exception_ptr& failure, const WriteConditions& conditions) const;
    Outcome Failure(const std::string& text);
    std::string Describe(const std::exception_ptr& failure) const { return DescribeFailure(failure, m_job.verbose); }

    const Session& m_session;
    const ExportJob& m_job;
    Reporter& m_reporter;
    const CancelRequest& m_cancel;
    const SystemString m_source;
    const SystemString m_dest;
    const OutputFiles m_outputs;
    std::unique_ptr<HostExporter> m_exporter;
    TargetSystem m_target;
    std::unique_ptr<StageTracker> m_stages;
    ReadObservations m_observations;
    // The exporter's cancellation does not reach its running reprojection; this does.
    WarpCancel m_warpCancel;
};

Outcome Run::Go() {
    m_exporter = m_session.NewExporter(m_job.format);
    if (m_job.target) {
        m_target = ParseTargetSystem(*m_job.target);
        m_exporter->SetReprojection(true, m_target.coorSys.get(), m_target.projection.get());
    }
    if (Platform::CompareCulture(m_source.Str(), m_dest.Str()) == 0 ||
        Platform::IsSameFile(m_source.Str(), Utf8ToUtf16(m_outputs.Grid())) ||
        Platform::IsSameFile(m_source.Str(), Utf8ToUtf16(m_outputs.Projection()))) {
        return Failed("cannot export " + m_job.source + ": the output " + m_outputs.Grid() + " or " +
                      m_outputs.Projection() + " would overwrite the source");
    }
    m_stages = std::make_unique<StageTracker>(Plan(), m_reporter);
    if (std::optional<Outcome> refused = Check()) {
        return *refused;
    }
    if (m_cancel.Requested()) {
        return Cancelled();
    }
    return ExportOnWorker();
}

std::vector<Stage> Run::Plan() const {
    std::vector<Stage> stages{{"check", checkText, checkWeight}};
    if (m_job.checkOnly) {
        return stages;
    }
    double rest = 100.0 - checkWeight;
    if (m_job.target && WillReproject(m_target, m_source)) {
        stages.push_back({"reproject", m_session.Text(u"taskDescription_reprojection"), reprojectWeight});
        rest -= reprojectWeight;
    }
    stages.push_back({"export",
                      m_session.Text(m_job.format == Format::arcView ? u"taskDescription_exportingAV"
                                                                     : u"taskDescription_exportingAG"),
                      rest});
    return stages;
}

// The source check and the size estimate against the free space; an outcome when the run ends here.
std::optional<Outcome> Run::Check() {
    m_stages->Begin("check");
    std::uint64_t estimate = 0;
    bool fits = false;
    try {
        if (!m_exporter->CanExportFile(m_source)) {
            return Failed("cannot export " + m_job.source + ": not a grid of a supported type (byte, real or colour)");
        }
        fits = m_exporter->CheckExportFileSize(m_source, m_dest, estimate);
    } catch (...) {
        return Failed("cannot export " + m_job.source + ": " + Describe(std::current_exception()));
    }
    std::uint64_t freeSpace = 0;
    const bool freeSpaceKnown = VLSystem::GetFreeDiskSpace(m_dest.Str(), freeSpace);
    // The check is false also when the free space is unknown: only a known shortage stops the export.
    fits = fits || !freeSpaceKnown || estimate <= freeSpace;
    const std::string figures =
        "estimated " + std::to_string(estimate) + " bytes, " +
        (freeSpaceKnown ? std::to_string(freeSpace) + " bytes free" : std::string("free space unknown"));
    if (m_cancel.Requested()) {
        return Cancelled();
    }
    if (m_job.checkOnly) {
        m_reporter.Checked(
            {m_job.source, estimate, freeSpaceKnown ? std::optional<std::uint64_t>(freeSpace) : std::nullopt, fits});
        if (!fits) {
            return Failed("the export does not fit (" + figures + ")");
        }
        m_stages->Finish();
        return Checked("the export fits (" + figures + ")");
    }
    if (!fits) {
        return Failed(m_session.Text(u"not_enough_space") + " (" + figures + ")");
    }
    return std::nullopt;
}

Outcome Run::ExportOnWorker() {
    m_reporter.Starting(m_job.source, m_outputs.Grid());
    std::map<std::string, std::string> stageOfText;
    stageOfText[m_session.Text(u"taskDescription_reprojection")] = "reproject";
    stageOfText[m_session.Text(u"taskDescription_exportingAV")] = "export";
    stageOfText[m_session.Text(u"taskDescription_exportingAG")] = "export";
    // The ArcGIS driver sets no text while it reprojects: the stage begins with the call.
    m_stages->Begin(m_stages->Planned("reproject") ? "reproject" : "export");

    bool exported = false;
    std::exception_ptr failure;
    WriteConditions conditions{std::nullopt, m_outputs.GridDevice()};
    {
        const FreeSpaceWatch freeSpace(m_outputs.Grid());
        const ExportPoller poller(*m_exporter, *m_stages, m_cancel, std::move(stageOfText),
                                  [this] { m_warpCancel.Cancel(); });
        std::thread worker([&] {
            const WarpCancelScope warpCancel(m_warpCancel);
            try {
                exported = CallHostExport(*m_exporter, m_job.format, m_source, m_dest);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        conditions.leastFreeBytes = freeSpace.Least();
    }
    // Taken whatever the outcome, so that nothing of this export is left for a later one of the same source.
    m_observations = TakeReadObservations(m_job.source);
    return Conclude(exported, failure, conditions);
}

Outcome Run::Conclude(bool exported, const std::exception_ptr& failure, const WriteConditions& conditions) {
    if (m_cancel.Requested() || m_exporter->GetTerminate()) {
        m_outputs.RemoveWritten();
        return Cancelled();
    }
    if (m_exporter->UnknownType()) {
        // The plug-in keeps the projection file of a grid whose cells it cannot write, and so does the program.
        return Failed("cannot export " + m_job.source + ": " + m_exporter->Type().ToUtf8());
    }
    if (failure || !exported) {
        return Failure(Explain(failure, conditions));
    }
    m_stages->Finish();
    const bool withProjection = std::filesystem::exists(m_outputs.Projection());
    bool unstatable = false;
    for (const ExportWarning& warning :
         WarningsAbout(m_job.source, m_job.format, m_outputs.Grid(), withProjection, m_observations)) {
        m_reporter.Warning(warning.id, warning.text);
        unstatable = unstatable || warning.id == "no-prj";
    }
    m_reporter.FileKept(m_outputs.Grid());
    if (withProjection) {
        m_reporter.FileKept(m_outputs.Projection());
    }
    return Exported("Wrote " + m_outputs.Grid() +
                    (withProjection ? " and " + m_outputs.Projection()
                     : unstatable   ? std::string(" (no .prj)")
                                    : std::string(" (no .prj: the grid has no coordinate system)")));
}

// The failure's own words, or, when they say nothing of the cause, what is wrong with the destination.
std::string Run::Explain(const std::exception_ptr& failure, const WriteConditions& conditions) const {
    const std::string own = failure ? "cannot export " + m_job.source + ": " + Describe(failure)
                                    : "the export of " + m_job.source + " failed";
    if (!SaysNothingOfItsCause(failure)) {
        return own;
    }
    const std::optional<std::string> problem = DestinationProblem(m_outputs.Grid(), conditions);
    if (!problem) {
        return own;
    }
    return m_job.verbose ? *problem + " (" + own + ")" : *problem;
}

// A failed export keeps none of the files it created or emptied.
Outcome Run::Failure(const std::string& text) {
    const std::vector<std::string> removed = m_outputs.RemoveWritten();
    if (!removed.empty()) {
        m_reporter.Note("removed what the failed export had written: " + ListOfPaths(removed));
    }
    return Failed(text);
}

}  // namespace

ExportJob JobOf(const Options& options) {
    return {options.format, options.target, options.source, options.dest, options.checkOnly, options.verbose};
}

Outcome RunExport(const Session& session, const ExportJob& job, Reporter& reporter, const CancelRequest& cancel) {
    for (const std::string* name : {&job.source, &job.dest}) {
        if (const std::optional<std::string> shown = NotUtf8(*name)) {
            return Failed("the name " + *shown + " is not valid UTF-8 (gridexport takes file names in UTF-8)");
        }
    }
    try {
        Run run(session, job, reporter, cancel);
        return run.Go();
    } catch (...) {
        return Failed(DescribeFailure(std::current_exception(), job.verbose));
    }
}

}  // namespace gridexport
