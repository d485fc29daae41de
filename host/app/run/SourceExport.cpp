#include "SourceExport.h"

#include "BandChoice.h"
#include "CoorSys.h"
#include "DataEngine.h"
#include "DestinationProblem.h"
#include "ErrorReport.h"
#include "FreeSpaceWatch.h"
#include "NameCheck.h"
#include "Platform.h"
#include "ReprojectionNet.h"
#include "SourceIdentity.h"
#include "SourceLayer.h"
#include "SpaceFigures.h"
#include "StageTexts.h"
#include "SystemString.h"
#include "VLSystem.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>

namespace gridexport {

namespace {

constexpr const char* checkText = "Checking the source and the free space...";
// Percent of a source: the check is quick; a warp onto a template runs within the export, which reads its cells.
constexpr double checkWeight = 1.0;
constexpr double reprojectWeight = 40.0;
constexpr const char* noSystemRemedy = "state its system with -s, or source_crs in a recipe";

// The engine's compatibility code of the source's system with `target` (0: reproject; 1: the same system; 2 or 4
// alone: no transformation), as the exporter's driver asks for it; nothing when the source has no system.
std::optional<unsigned> Compatibility(const TargetSystem& target, const std::string& source) {
    GeoCoorSys geographic;
    PrjCoorSys projected;
    if (!KESTOSpatialAPI::GetProjection(Utf8ToUtf16(source), &geographic, &projected) ||
        geographic.getCoorSysType() == -1) {
        return std::nullopt;
    }
    return ReprojectionNet::Compatibility(
        ReprojectionNet::CoorSysToU(target.coorSys.get()), ReprojectionNet::ProjectionToU(target.projection.get()),
        reinterpret_cast<std::intptr_t>(&geographic), reinterpret_cast<std::intptr_t>(&projected));
}

// Whether the exporter will reproject to `target`.
bool WillReproject(const TargetSystem& target, const std::string& source) {
    try {
        return Compatibility(target, source) == 0U;
    } catch (...) {
        // The check names what is wrong with the source.
        return false;
    }
}

// Whether the exporter's driver can reproject the source to `target`, or need not.
bool CanReproject(const TargetSystem& target, const std::string& source) {
    const std::optional<unsigned> code = Compatibility(target, source);
    return code && (*code == 0 || ((*code & 2U) != 0) == ((*code & 4U) != 0));
}

// The resampling onto the template: nearest neighbour for a grid of classes, whose codes must not be blended.
std::optional<Resampling> ResamplingOf(const SourceSettings& source) {
    return source.categorical ? std::optional<Resampling>(Resampling::nearest) : source.resampling;
}

std::vector<Stage> PlanOf(const SourceEntry& entry, const RunSettings& settings) {
    std::vector<Stage> stages{{"check", checkText, checkWeight}};
    if (settings.checkOnly) {
        return stages;
    }
    double rest = 100.0 - checkWeight;
    if (settings.grid == nullptr && settings.target != nullptr && WillReproject(*settings.target, entry.source.path)) {
        stages.push_back({"reproject", settings.session->Text(reprojectionStageText), reprojectWeight});
        rest -= reprojectWeight;
    }
    stages.push_back({"export", settings.session->Text(settings.format->stageText), rest});
    return stages;
}

}  // namespace

const char* StatusWord(SourceStatus status) {
    switch (status) {
        case SourceStatus::waiting:
            return "waiting";
        case SourceStatus::working:
            return "working";
        case SourceStatus::checked:
            return "checked";
        case SourceStatus::written:
            return "written";
        case SourceStatus::refused:
            return "refused";
        case SourceStatus::failed:
            return "failed";
        case SourceStatus::cancelled:
            break;
    }
    return "cancelled";
}

// The exporter that Poll reaches, for the length of the scope.
class SourceExport::Published {
public:
    Published(SourceExport& source, HostExporter& exporter) : m_source(source) {
        const std::lock_guard guard(m_source.m_lock);
        m_source.m_exporter = &exporter;
        // The first description names the destination; later ones give the stage.
        exporter.GetTaskDescription();
    }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;
    // A last reading, so that a stage too short for the poller to see is told all the same.
    ~Published() {
        const std::lock_guard guard(m_source.m_lock);
        m_source.m_stages.Read(*m_source.m_exporter, false);
        m_source.m_exporter = nullptr;
    }

private:
    SourceExport& m_source;
};

// The steps of one run of the road, with what they hold while they run.
class SourceExport::Steps {
public:
    explicit Steps(SourceExport& source)
        : m_source(source), m_settings(source.m_settings), m_own(source.m_entry.source) {}

    void Go() {
        const std::string& path = m_source.m_entry.source.path;
        if (Cancelled("cancelled before it began") || !NamesHold()) {
            return;
        }
        m_source.SetStage("check");
        if (!BandHolds()) {
            return;
        }
        m_exporter = m_settings.session->NewExporter(m_settings.format);
        if (m_settings.target != nullptr) {
            m_exporter->SetReprojection(true, m_settings.target->coorSys.get(), m_settings.target->projection.get());
        }
        m_layer = std::make_unique<SourceLayer>(path);
        if (m_settings.target != nullptr && !CanReproject(*m_settings.target, path)) {
            const std::string target = m_settings.target->description;
            m_source.Finish(SourceStatus::refused,
                            Compatibility(*m_settings.target, path)
                                ? "the grid cannot be reprojected to the target system " + target
                                : "the grid has no coordinate system, so it cannot be reprojected to the target "
                                  "system " +
                                      target + "; " + noSystemRemedy);
            return;
        }
        if (m_settings.grid == nullptr && !SizeFits()) {
            return;
        }
        if (m_settings.checkOnly) {
            m_source.m_status = SourceStatus::checked;
            return;
        }
        if (Cancelled("cancelled before it began")) {
            return;
        }
        if (m_settings.grid != nullptr) {
            Warp();
            if (!SizeFits()) {
                return;
            }
        }
        try {
            m_source.m_outputs.Reserve(m_settings.workFolder);
        } catch (const std::runtime_error& problem) {
            m_source.Finish(SourceStatus::refused, problem.what(), false);
            return;
        }
        Export();
    }

private:
    bool Cancelled(const char* when) {
        if (!m_settings.cancel->Requested()) {
            return false;
        }
        m_source.Finish(SourceStatus::cancelled, when);
        return true;
    }

    // Names the host layer takes and outputs that do not overwrite the source.
    bool NamesHold() {
        const SourceEntry& entry = m_source.m_entry;
        for (const std::string* name : {&entry.source.path, &entry.dest}) {
            if (const std::optional<std::string> shown = NotUtf8(*name)) {
                m_source.Finish(SourceStatus::refused,
                                "the name " + *shown + " is not valid UTF-8 (gridexport takes file names in UTF-8)",
                                false);
                return false;
            }
        }
        const HiddenOutputs& outputs = m_source.m_outputs;
        const std::string& source = entry.source.path;
        if (Platform::CompareCulture(Utf8ToUtf16(source), Utf8ToUtf16(entry.dest)) == 0 ||
            SameSource(source, outputs.Grid()) || SameSource(source, outputs.Projection())) {
            m_source.Finish(SourceStatus::refused, "the output " + outputs.Grid() + " or " + outputs.Projection() +
                                                       " would overwrite the source");
            return false;
        }
        return true;
    }

    // The band to export is one of the source's; what its choice warns of is kept for the outcome.
    bool BandHolds() {
        const std::optional<SourceBands> bands = ReadSourceBands(m_own.path, m_own.band);
        if (!bands) {
            // Not a raster: the layer's opening names what is wrong.
            return true;
        }
        BandVerdict verdict = JudgeBandChoice(*bands, m_own.band, m_own.unscale, m_own.noData.has_value());
        if (verdict.refusal) {
            m_source.Finish(SourceStatus::refused, *verdict.refusal);
            return false;
        }
        m_warnings = std::move(verdict.warnings);
        return true;
    }

    // The module's estimate for the layer to export against the free space of the destination's volume.
    bool SizeFits() {
        std::int64_t estimate = 0;
        const SystemString dest = SystemString::FromUtf8(m_source.m_entry.dest);
        bool fits = m_exporter->CheckExportFileSize(m_layer->List(), dest, estimate);
        std::uint64_t freeSpace = 0;
        const bool freeSpaceKnown = VLSystem::GetFreeDiskSpace(dest.Str(), freeSpace);
        const auto bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(estimate, 0));
        // The check is false also when the free space is unknown: only a known shortage stops the export.
        fits = fits || !freeSpaceKnown || bytes <= freeSpace;
        // The run's other files stand beside this one until the run is kept.
        std::uint64_t before = 0;
        std::optional<std::uint64_t> shared;
        if (m_settings.space != nullptr) {
            shared = m_settings.space->FreeAtStart([&]() -> std::optional<std::uint64_t> {
                return freeSpaceKnown ? std::optional<std::uint64_t>(freeSpace) : std::nullopt;
            });
            before = m_settings.space->Take(bytes);
            fits = fits && (!shared || before + bytes <= *shared);
        }
        m_source.m_check = CheckReport{m_own.path, bytes,
                                       freeSpaceKnown ? std::optional<std::uint64_t>(freeSpace) : std::nullopt, fits};
        if (fits) {
            return true;
        }
        const std::string figures =
            before > 0 && shared
                ? SpaceFigures(bytes, freeSpace) +
                      "; with the run's other grids, which stand beside "
                      "it until the run is kept, " +
                      SpaceFigures(before + bytes, *shared)
                : SpaceFigures(bytes, freeSpaceKnown ? std::optional<std::uint64_t>(freeSpace) : std::nullopt);
        m_source.Finish(SourceStatus::refused,
                        m_settings.checkOnly ? "the export does not fit (" + figures + ")"
                                             : m_settings.session->Text(u"not_enough_space") + " (" + figures + ")",
                        false);
        return false;
    }

    // Onto the template's grid: the warped grid, whose cells the export reads as the warp makes them, is the
    // layer to export.
    void Warp() {
        m_warped = WarpOntoTemplate(m_own.path, *m_settings.grid, ResamplingOf(m_own));
        m_source.m_resampling = ResamplingName(m_warped->Used());
        m_layer.reset();
        if (m_settings.mask) {
            SourceSettings masked;
            masked.path = m_warped->Name();
            masked.mask = m_settings.grid->path;
            m_masked.emplace(masked);
        }
        m_layer = std::make_unique<SourceLayer>(m_warped->Name());
    }

    void Export() {
        HiddenOutputs& outputs = m_source.m_outputs;
        // The ArcGIS driver sets no text while it reprojects: the stage begins with the call.
        const std::vector<Stage>& plan = m_source.m_stages.Plan();
        m_source.SetStage(std::any_of(plan.begin(), plan.end(), [](const Stage& s) { return s.id == "reproject"; })
                              ? "reproject"
                              : "export");
        bool exported = false;
        std::exception_ptr failure;
        std::optional<std::uint64_t> leastFree;
        {
            const Published published(m_source, *m_exporter);
            const WarpCancelScope warpCancel(m_source.m_warpCancel);
            const FreeSpaceWatch freeSpace(outputs.Grid());
            try {
                exported = m_exporter->ExportData(m_layer->List(), SystemString::FromUtf8(outputs.Dest()));
            } catch (...) {
                failure = std::current_exception();
            }
            leastFree = freeSpace.Least();
        }
        // Taken whatever the outcome, so that nothing of this export is left for a later one of the same source.
        const ReadObservations observations = TakeReadObservations(m_own.path);
        m_source.m_observations = observations;
        if (m_settings.cancel->Requested() || m_exporter->GetTerminate()) {
            m_source.Finish(SourceStatus::cancelled, "cancelled while exporting");
        } else if (m_exporter->UnknownType()) {
            m_source.Finish(SourceStatus::refused, m_exporter->Type().ToUtf8());
        } else if (failure || !exported) {
            Explain(failure, leastFree);
        } else {
            outputs.BeginWriteBack();
            const std::vector<ExportWarning> read =
                WarningsAbout(m_own.path, m_own.system, m_settings.format, outputs.HiddenGrid(),
                              outputs.ProjectionWritten(), m_warped != nullptr, observations);
            m_source.m_warnings = std::move(m_warnings);
            m_source.m_warnings.insert(m_source.m_warnings.end(), read.begin(), read.end());
            m_source.m_status = SourceStatus::written;
        }
    }

    // The failure's own words, or, when they say nothing of the cause, what is wrong with the destination.
    void Explain(const std::exception_ptr& failure, std::optional<std::uint64_t> leastFree) {
        const HiddenOutputs& outputs = m_source.m_outputs;
        std::string own =
            failure ? outputs.AsFinal(DescribeFailure(failure, m_settings.verbose)) : std::string("the export failed");
        // The module's own test of the free space, against its estimate of the grid it was to write.
        if (VLGridLayer* grid = m_layer->Grid(); IsShortOfSpace(failure) && grid != nullptr) {
            own += " (" +
                   SpaceFigures(GridFileBytes(grid->GetWidth(0), grid->GetHeight(0)), FreeBytesFor(outputs.Grid())) +
                   ")";
        }
        const std::optional<std::string> problem =
            SaysNothingOfItsCause(failure) ? DestinationProblem(outputs.Grid(), leastFree) : std::nullopt;
        if (!problem) {
            m_source.Finish(SourceStatus::failed, own);
            return;
        }
        m_source.Finish(SourceStatus::failed,
                        m_settings.verbose ? *problem + " (cannot export " + m_own.path + ": " + own + ")" : *problem,
                        false);
    }

    SourceExport& m_source;
    const RunSettings& m_settings;
    std::unique_ptr<HostExporter> m_exporter;
    // The source's own settings, held once by its entry.
    const SourceSettings& m_own;
    // What the choice of the band warns of.
    std::vector<ExportWarning> m_warnings;
    std::unique_ptr<WarpedGrid> m_warped;
    // The warped grid read with the template's no-data cells; ends before the warped grid.
    std::optional<SourceView> m_masked;
    // Released before the warped grid and the view it may read.
    std::unique_ptr<SourceLayer> m_layer;
};

SourceExport::SourceExport(SourceEntry entry, const RunSettings& settings)
    : m_entry(std::move(entry)),
      m_settings(settings),
      m_view(m_entry.source),
      m_outputs(m_entry.dest),
      m_stages(PlanOf(m_entry, settings), StageOfText(*settings.session)) {}

SourceExport::~SourceExport() = default;

void SourceExport::Run() {
    // Another entry of the same file may read another band of it.
    const SourceViewScope view(m_view);
    m_status = SourceStatus::working;
    try {
        Steps(*this).Go();
    } catch (...) {
        Finish(SourceStatus::refused, m_outputs.AsFinal(DescribeFailure(std::current_exception(), m_settings.verbose)));
    }
    if (m_status == SourceStatus::written || m_status == SourceStatus::checked) {
        const std::lock_guard guard(m_lock);
        m_stages.Finish();
    }
}

void SourceExport::SetStage(const std::string& id, double percent) {
    const std::lock_guard guard(m_lock);
    m_stages.MoveOn(id, percent);
}

SourceExport::Reading SourceExport::Poll(bool cancel) {
    const std::lock_guard guard(m_lock);
    if (m_exporter != nullptr) {
        if (cancel) {
            // The exporter's cancellation does not reach its running reprojection; passed on before the reading,
            // which may fail.
            m_warpCancel.Cancel();
        }
        m_stages.Read(*m_exporter, cancel);
    }
    return {m_stages.Current(), m_stages.StagePercent(), m_stages.Overall()};
}

void SourceExport::Finish(SourceStatus status, std::string reason, bool aboutSource) {
    m_status = status;
    m_reason = std::move(reason);
    m_aboutSource = aboutSource;
}

std::string SourceExport::Sentence() const {
    return m_aboutSource ? "cannot export " + m_entry.Label() + ": " + m_reason : m_reason;
}

std::vector<std::string> SourceExport::PutInPlace(std::optional<std::string>& stale) {
    // A refused or failed export keeps nothing, the projection file the module wrote for an unwritable grid
    // included: it would replace the one of an earlier export of DEST.
    if (m_status != SourceStatus::written) {
        return {};
    }
    HiddenOutputs::Placed placed = m_outputs.PutInPlace();
    stale = placed.staleProjection;
    return placed.files;
}

}  // namespace gridexport
