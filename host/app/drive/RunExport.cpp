#include "RunExport.h"

#include "BandEntries.h"
#include "ErrorReport.h"
#include "ExportPoller.h"
#include "ExportWarnings.h"
#include "FolderHold.h"
#include "GdalEngine.h"
#include "HeldFiles.h"
#include "HiddenNames.h"
#include "HiddenOutputs.h"
#include "KeptRecipe.h"
#include "Leftovers.h"
#include "MessageNumber.h"
#include "OutputClash.h"
#include "OutputFolder.h"
#include "PausePoint.h"
#include "Platform.h"
#include "PrecisionWarnings.h"
#include "ReadObservations.h"
#include "SourceExport.h"
#include "SourceIdentity.h"
#include "SourceSettings.h"
#include "SpaceLedger.h"
#include "StackFolder.h"
#include "StackPlan.h"
#include "StackTable.h"
#include "Stages.h"
#include "WorkFolder.h"
#include "Workers.h"
#include "WrittenStack.h"

#include <sys/stat.h>
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace gridexport {

namespace {

using Sources = std::vector<std::unique_ptr<SourceExport>>;

// The exports at once when -j does not say: the cores, at most eight. Each export warps on GDAL's one pool of
// every core and formats on threads of its own, so more exports at once keep no more cores busy: they only hold
// more memory (some 40 MB each on grids of 3000 x 3000) and wait longer for PROJ's one database handle.
constexpr unsigned mostDefaultWorkers = 8;

unsigned DefaultWorkers() { return std::min(Platform::AvailableCores(), mostDefaultWorkers); }

bool AnyAllBands(const ExportJob& job) {
    return std::any_of(job.sources.begin(), job.sources.end(),
                       [](const SourceSettings& source) { return source.allBands; });
}

// What a run exports: sources, or the grids of every band of its sources.
std::string CountOf(std::size_t count, bool bands = false) {
    return std::to_string(count) + (bands ? (count == 1 ? " grid" : " grids") : (count == 1 ? " source" : " sources"));
}

// The entries of each file, in order: the entries of one file (its bands, or several entries of a recipe) are
// exported one after the other, so that each reads its file through its own view and its observations are its own.
std::vector<std::vector<std::size_t>> FileGroups(const Sources& sources) {
    std::vector<std::vector<std::size_t>> groups;
    std::vector<SourceIdentity> files;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const SourceIdentity file = IdentityOf(sources[i]->Entry().source.path);
        const auto known = std::find(files.begin(), files.end(), file);
        if (known == files.end()) {
            files.push_back(file);
            groups.push_back({i});
        } else {
            groups[static_cast<std::size_t>(known - files.begin())].push_back(i);
        }
    }
    return groups;
}

// What a run tells of its stages: a single export the stages of its one source; a stack one stage for all its
// sources, whose percent is the mean of theirs, between reading the template and comparing the headers.
class RunStages {
public:
    RunStages(const ExportJob& job, const Sources& sources, unsigned workers, Reporter& reporter)
        : m_stack(job.folder.has_value() || sources.size() > 1), m_tracker(Plan(job, sources, workers), reporter) {}

    void Begin(const std::string& id) { m_tracker.Begin(id); }
    void Poll(Sources& sources, bool cancel) {
        double sum = 0.0;
        bool whole = true;
        for (const auto& source : sources) {
            // A source that cannot be read (for want of memory) keeps no other from the cancellation; the progress
            // waits for a round that reads them all.
            SourceExport::Reading reading;
            if (!Attempt([&] { reading = source->Poll(cancel); })) {
                whole = false;
                continue;
            }
            sum += reading.overall;
            if (!m_stack && !reading.stage.empty()) {
                m_tracker.Begin(reading.stage);
                m_tracker.Advance(reading.stagePercent);
            }
        }
        if (m_stack && whole) {
            m_tracker.Advance(sources.empty() ? 100.0 : sum / static_cast<double>(sources.size()));
        }
    }
    void Finish() { m_tracker.Finish(); }

private:
    static std::vector<Stage> Plan(const ExportJob& job, const Sources& sources, unsigned workers) {
        if (!job.folder && sources.size() == 1) {
            std::vector<Stage> stages = sources.front()->Plan();
            if (job.templatePath) {
                stages.front().text = "Reading the template " + *job.templatePath;
            }
            return stages;
        }
        const std::string count = CountOf(sources.size(), AnyAllBands(job));
        const std::string by = " with " + std::to_string(workers) + (workers == 1 ? " worker" : " workers");
        return {{"check", job.templatePath ? "Reading the template " + *job.templatePath : "Reading the sources", 1.0},
                {"export",
                 job.templatePath ? "Warping and exporting " + count + " onto the grid of " + *job.templatePath + by
                                  : "Exporting " + count + by,
                 98.0},
                {"gridcheck", "Checking the grids written: headers, .prj files and cells", 1.0}};
    }

    const bool m_stack;
    StageTracker m_tracker;
};

std::vector<SourceEntry> EntriesOf(const ExportJob& job) {
    if (job.folder) {
        std::vector<SourceEntry> entries;
        const std::vector<StackEntry> planned = PlanStack(job.sources, *job.folder, job.templatePath.value_or(""));
        for (std::size_t i = 0; i < planned.size(); ++i) {
            entries.push_back({job.sources[i], planned[i].grid});
        }
        // Several bands of one file named apart (a recipe's sources) are told apart by their bands.
        for (SourceEntry& entry : entries) {
            entry.oneOfItsBands =
                entry.source.band != 0 && std::count_if(entries.begin(), entries.end(), [&](const SourceEntry& other) {
                                              return SameSource(other.source.path, entry.source.path);
                                          }) > 1;
        }
        return entries;
    }
    return {{job.sources.front(), job.dest}};
}

std::vector<SourceEntry> Plan(const ExportJob& job) {
    std::vector<SourceEntry> entries = EntriesOf(job);
    // PlanStack checked a stack's outputs unless a source is read band by band: its bands are outputs of their own.
    if (!AnyAllBands(job) && job.folder) {
        return entries;
    }
    entries = AnyAllBands(job) ? EveryBand(entries) : entries;
    std::vector<StackEntry> outputs;
    for (const SourceEntry& entry : entries) {
        const HiddenOutputs names(entry.dest);
        outputs.push_back({entry.source.path, names.Grid(), names.Projection()});
    }
    CheckOutputs(outputs, job.sources, job.templatePath.value_or(""), job.folder);
    return entries;
}

// The files of the sources that the run keeps, put in place and told.
std::vector<std::string> PutInPlace(const Sources& sources, Reporter& reporter) {
    std::vector<std::string> kept;
    for (const auto& source : sources) {
        std::optional<std::string> stale;
        const std::vector<std::string> files = source->PutInPlace(stale);
        kept.insert(kept.end(), files.begin(), files.end());
        if (stale) {
            reporter.Note("removed " + *stale +
                          ": it described an earlier grid, and the new one has no coordinate "
                          "system");
        }
    }
    for (const std::string& file : kept) {
        reporter.FileKept(file);
    }
    return kept;
}

class Run {
public:
    Run(const Session& session, const ExportJob& job, Reporter& reporter, CancelRequest& cancel)
        : m_job(job), m_reporter(reporter), m_cancel(cancel) {
        m_settings.format = job.format;
        m_settings.mask = job.mask;
        m_settings.checkOnly = job.checkOnly;
        m_settings.verbose = job.verbose;
        m_settings.session = &session;
        m_settings.cancel = &cancel;
        m_settings.space = &m_space;
    }

    Outcome Go();

private:
    // The folder the run writes into, held, cleared of leftovers, and the work folder where its sources write.
    void Prepare();
    void TellLeftovers(const Leftovers& found, const std::string& folder);
    void PrepareStackFolder(const std::string& folder);
    void PrepareWorkFolder(const std::string& folder);
    // Several grids: a stack, or the bands of one source.
    bool Many() const { return m_job.folder.has_value() || m_sources.size() > 1; }
    Outcome Single();
    Outcome ManyChecked();
    Outcome Stack();
    Outcome CancelledOutcome() const;
    void FlushAll() const;
    std::vector<std::string> Exchange();

    const ExportJob& m_job;
    Reporter& m_reporter;
    CancelRequest& m_cancel;
    RunSettings m_settings;
    SpaceLedger m_space;
    TargetSystem m_target;
    GridTemplate m_grid;
    // Ends after the sources, whose hidden files are gone by then.
    std::optional<OutputFolder> m_folder;
    std::optional<FolderHold> m_hold;
    // A stack's road to its folder, or the work folder of a single export (or the bands of one); each removes what
    // was not put in place when it ends, after the sources.
    std::optional<StackFolder> m_stackFolder;
    std::optional<kesto::engine::HeldFolder> m_work;
    Sources m_sources;
    // A stack's check, which reads each grid as it is written; ends before the sources whose files it reads.
    std::optional<WrittenStackCheck> m_check;
};

Outcome Run::Go() {
    for (const ExportWarning& warning : m_job.warnings) {
        m_reporter.Warning(warning.id, warning.text);
    }
    if (m_job.target) {
        m_target = ParseTargetSystem(*m_job.target);
        m_settings.target = &m_target;
    }
    // Refused here, once each, when it is no system that the sources could be read with.
    std::vector<std::string> systems;
    for (const SourceSettings& source : m_job.sources) {
        if (!source.system.empty() && std::find(systems.begin(), systems.end(), source.system) == systems.end()) {
            ParseTargetSystem(source.system);
            systems.push_back(source.system);
        }
    }
    if (m_job.templatePath) {
        m_grid = ReadGridTemplate(*m_job.templatePath);
        m_settings.grid = &m_grid;
    }
    for (SourceEntry& entry : Plan(m_job)) {
        m_sources.push_back(std::make_unique<SourceExport>(std::move(entry), m_settings));
    }
    const unsigned workers = static_cast<unsigned>(
        std::min<std::size_t>(m_job.jobs.value_or(DefaultWorkers()), FileGroups(m_sources).size()));
    RunStages stages(m_job, m_sources, workers, m_reporter);
    stages.Begin("check");
    if (m_job.templatePath) {
        m_reporter.Note("the template's grid: " + std::to_string(m_grid.columns) + " x " + std::to_string(m_grid.rows) +
                        " cells of " + MessageNumber(m_grid.cellX) + ", " + m_grid.systemDescription);
    }
    if (m_job.folder) {
        m_folder.emplace(*m_job.folder);
    }
    if (!m_job.checkOnly) {
        Prepare();
    }
    if (Many()) {
        stages.Begin("export");
    } else {
        m_reporter.Starting(m_sources.front()->Entry().source.path, m_sources.front()->Outputs().Grid());
    }
    if (Many() && !m_job.checkOnly) {
        m_check.emplace(m_job.jobs.value_or(Platform::AvailableCores()), m_cancel);
    }
    {
        const ExportPoller poller(m_cancel, [&](bool cancel) { stages.Poll(m_sources, cancel); });
        Workers running(FileGroups(m_sources), workers, [this](std::size_t index) {
            m_sources[index]->Run();
            const SourceExport& source = *m_sources[index];
            if (m_check && source.Status() == SourceStatus::written) {
                m_check->Add(index, source.Outputs());
            }
            if (Many()) {
                m_reporter.SourceFinished(
                    {index + 1, StatusWord(source.Status()), source.Entry().source.path, source.Reason()});
            }
        });
        running.Join();
    }
    if (m_cancel.Requested() || std::any_of(m_sources.begin(), m_sources.end(), [](const auto& source) {
            return source->Status() == SourceStatus::cancelled;
        })) {
        return CancelledOutcome();
    }
    if (m_job.checkOnly && Many()) {
        return ManyChecked();
    }
    if (!Many()) {
        Outcome outcome = Single();
        if (outcome.status == Status::exported || outcome.status == Status::checked) {
            stages.Finish();
        }
        return outcome;
    }
    stages.Begin("gridcheck");
    Outcome outcome = Stack();
    if (outcome.status == Status::exported) {
        stages.Finish();
    }
    return outcome;
}

void Run::Prepare() {
    const std::string folder =
        m_job.folder ? *m_job.folder : Platform::ParentFolder(m_sources.front()->Outputs().Grid());
    std::error_code missing;
    if (!std::filesystem::is_directory(folder, missing)) {
        // The source's check names what is wrong with its destination.
        return;
    }
    if (m_job.folder) {
        m_hold.emplace(folder, FolderHold::Kind::sole);
    }
    TellLeftovers(RemoveLeftovers(folder), folder);
    if (m_job.folder) {
        PrepareStackFolder(folder);
    } else {
        PrepareWorkFolder(folder);
    }
}

void Run::TellLeftovers(const Leftovers& found, const std::string& folder) {
    for (const std::string& text : LeftoverTexts(found, folder)) {
        m_reporter.Warning("leftovers", text);
    }
}

void Run::PrepareStackFolder(const std::string& folder) {
    for (const std::string& note : FinishEarlierExchanges(folder)) {
        m_reporter.Note(note);
    }
    // A stack's staging folders are made beside its folder.
    const std::string parent = std::filesystem::canonical(folder).parent_path().string();
    TellLeftovers(RemoveLeftovers(parent, true), parent);
    std::vector<std::string> written;
    for (const auto& source : m_sources) {
        written.push_back(std::filesystem::path(source->Outputs().Grid()).filename().string());
        written.push_back(std::filesystem::path(source->Outputs().Projection()).filename().string());
    }
    written.emplace_back(keptRecipeName);
    m_stackFolder.emplace(folder, written, PerFileRoadAsked(), m_job.prune);
    if (const std::optional<std::string>& why = m_stackFolder->NotWhole()) {
        m_reporter.Warning("stack-not-whole", "the stack is put in place file by file, not as one folder: " + *why +
                                                  "; an interruption while its files are put in place may leave "
                                                  "grids of two runs in " +
                                                  folder);
    }
    m_settings.workFolder = m_stackFolder->WorkFolder();
}

void Run::PrepareWorkFolder(const std::string& folder) {
    try {
        MakeWorkFolder(folder, m_work);
    } catch (const std::runtime_error&) {
        // The source's check names what is wrong with its destination.
        return;
    }
    // Once the work folder is there, a stack that begins later sees this export under way.
    m_hold.emplace(folder, FolderHold::Kind::shared);
    m_settings.workFolder = m_work->Path();
}

Outcome Run::CancelledOutcome() const {
    // The sources' hidden files go with them; the folders the run made go when nothing else is in them.
    return Many() ? Outcome{Status::cancelled, exitCancelled,
                            m_job.folder ? "cancelled; no file of the stack was kept" : "cancelled; no file was kept"}
                  : Cancelled();
}

Outcome Run::Single() {
    SourceExport& source = *m_sources.front();
    if (source.Status() == SourceStatus::checked) {
        const CheckReport& report = *source.Check();
        m_reporter.Checked(report);
        return Checked(
            "the export fits (estimated " + std::to_string(report.estimate) + " bytes, " +
            (report.freeSpace ? std::to_string(*report.freeSpace) + " bytes free" : std::string("free space unknown")) +
            ")");
    }
    if (m_job.checkOnly && source.Check()) {
        m_reporter.Checked(*source.Check());
    }
    if (source.Status() != SourceStatus::written) {
        return Failed(source.Sentence());
    }
    for (const ExportWarning& warning : source.Warnings()) {
        m_reporter.Warning(warning.id, warning.text);
    }
    const FolderHold::Turn turn(m_hold);
    const std::vector<std::string> kept = PutInPlace(m_sources, m_reporter);
    const bool unstatable = std::any_of(source.Warnings().begin(), source.Warnings().end(),
                                        [](const ExportWarning& warning) { return warning.id == "no-prj"; });
    const std::string onto = m_job.templatePath ? " on the grid of " + *m_job.templatePath : std::string();
    return Exported("Wrote " + kept.front() +
                    (kept.size() > 1 ? " and " + kept[1]
                     : unstatable    ? std::string(" (no .prj)")
                                     : std::string(" (no .prj: the grid has no coordinate system)")) +
                    onto);
}

// The check of several grids, each told; fits when each fits.
Outcome Run::ManyChecked() {
    std::size_t fit = 0;
    for (const auto& source : m_sources) {
        if (source->Check()) {
            m_reporter.Checked(*source->Check());
        }
        if (source->Status() == SourceStatus::checked) {
            ++fit;
        } else {
            m_reporter.Warning("source-refused", source->Sentence());
        }
    }
    const std::string counts = std::to_string(fit) + " of " + CountOf(m_sources.size(), AnyAllBands(m_job)) + " fit";
    return fit == m_sources.size() ? Checked(counts) : Failed(counts);
}

void Run::FlushAll() const {
    for (const auto& source : m_sources) {
        source->Outputs().Flush();
    }
}

// The exchange of the stack's folder for the one the run built; the files kept told.
std::vector<std::string> Run::Exchange() {
    std::vector<std::string> stale;
    for (const auto& source : m_sources) {
        struct stat info {};
        if (!source->Outputs().ProjectionWritten() && ::lstat(source->Outputs().Projection().c_str(), &info) == 0) {
            stale.push_back(source->Outputs().Projection());
        }
    }
    std::vector<std::string> kept;
    for (const auto& source : m_sources) {
        kept.push_back(source->Outputs().Grid());
        if (source->Outputs().ProjectionWritten()) {
            kept.push_back(source->Outputs().Projection());
        }
    }
    std::vector<std::string> notes = m_stackFolder->Exchange();
    for (const std::string& file : stale) {
        notes.push_back("removed " + file + ": it described an earlier grid, and the new one has no coordinate system");
    }
    for (const std::string& file : kept) {
        m_reporter.FileKept(file);
    }
    return notes;
}

Outcome Run::Stack() {
    std::size_t written = 0;
    // Every source takes the template's grid, so their headers share one precision: one warning for all.
    std::optional<std::string> headerPrecision;
    std::size_t headerPrecisionSources = 0;
    // The values that six decimals lose, summed over the sources: one warning for all.
    FaintCells faint;
    std::size_t faintSources = 0;
    for (const auto& source : m_sources) {
        for (const ExportWarning& warning : source->Warnings()) {
            if (warning.id == "header-precision") {
                headerPrecision = headerPrecision.value_or(warning.text);
                ++headerPrecisionSources;
                continue;
            }
            if (warning.id == "small-values") {
                faint.Add(source->Observations().faint);
                ++faintSources;
                continue;
            }
            m_reporter.Warning(warning.id, source->Entry().Label() + ": " + warning.text);
        }
        if (source->Status() == SourceStatus::written) {
            ++written;
        } else {
            m_reporter.Warning(source->Status() == SourceStatus::failed ? "source-failed" : "source-refused",
                               source->Entry().Label() + ": " + source->Reason());
        }
    }
    if (headerPrecision) {
        m_reporter.Warning("header-precision", CountOf(headerPrecisionSources) + " of the stack: " + *headerPrecision);
    }
    if (const std::optional<std::string> faintWarning = FaintCellsWarning(faint)) {
        m_reporter.Warning("small-values", CountOf(faintSources) + " of the stack: " + *faintWarning);
    }
    m_reporter.StackSummary(StackTable(m_sources));
    // The folder as a model will read it: with its other grids, unless the run takes them away.
    const bool oneGrid = m_check->Finish(m_reporter, m_job.prune ? std::nullopt : m_job.folder);
    if (m_cancel.Requested()) {
        return CancelledOutcome();
    }
    const std::string counts =
        std::to_string(written) + " of " + CountOf(m_sources.size(), AnyAllBands(m_job)) + " written";
    // Kept whole or not at all: every fault was told above, and the folder stays as it was.
    if (written != m_sources.size() || !oneGrid) {
        return Failed(counts + (m_job.folder ? "; no file of the stack was kept, " + *m_job.folder + " is as it was"
                                             : "; no file was kept"));
    }
    std::optional<KeptRecipe> recipe;
    if (m_job.folder) {
        std::vector<KeptSource> kept;
        for (const auto& source : m_sources) {
            kept.push_back({source->Entry().source, std::filesystem::path(source->Entry().dest).stem().string(),
                            source->ResamplingUsed()});
        }
        recipe.emplace(m_settings.workFolder, *m_job.folder, KeptRecipeText(m_job, kept));
    }
    PausePoint("written");
    FlushAll();
    PausePoint("synced");
    // The cancel holds until the folder takes the new files; from then on the run is done.
    if (m_cancel.Requested()) {
        return CancelledOutcome();
    }
    if (m_stackFolder && !m_stackFolder->NotWhole()) {
        const std::vector<std::string> notes = Exchange();
        PausePoint("exchanged");
        m_reporter.Note("the stack's recipe: " + recipe->Final());
        for (const std::string& note : notes) {
            m_reporter.Note(note);
        }
        return Exported(counts);
    }
    const FolderHold::Turn turn(m_hold);
    PutInPlace(m_sources, m_reporter);
    if (recipe) {
        m_reporter.Note("the stack's recipe: " + recipe->PutInPlace());
    }
    if (m_stackFolder && m_job.prune) {
        for (const std::string& note : m_stackFolder->PruneOthers()) {
            m_reporter.Note(note);
        }
    }
    return Exported(counts);
}

}  // namespace

Outcome RunExport(const Session& session, const ExportJob& job, Reporter& reporter, CancelRequest& cancel) {
    try {
        Run run(session, job, reporter, cancel);
        return run.Go();
    } catch (...) {
        const std::string reason = DescribeFailure(std::current_exception(), job.verbose);
        return Failed(job.templatePath ? "cannot export onto the template's grid: " + reason : reason);
    }
}

}  // namespace gridexport
