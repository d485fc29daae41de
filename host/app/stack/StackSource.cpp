/*
 * Takes one source from its warp to its written files and records how it ended. Run calls Export,
 * which warps the source into a copy, publishes an exporter for Poll and hands both to ExportCopy;
 * the outcome is set through Finish, and Run reports it last. The polling thread shares the
 * exporter pointer, under m_lock, and the atomic progress. Status, reason and warnings are plain
 * members without a lock.
 */
#include "StackSource.h"

#include "DataEngine.h"
#include "ErrorReport.h"
#include "HostExceptions.h"
#include "HostExportCall.h"
#include "Session.h"
#include "VLSystem.h"

#include <filesystem>

namespace gridexport {

namespace {

// A message about the hidden copy, told of the source the user named.
std::string AboutSource(std::string text, const std::string& copy, const std::string& source) {
    // An empty name, as before the warp has returned, would match at every position and the loop
    // below would never end.
    if (copy.empty()) {
        return text;
    }
    // The search resumes after the inserted name, so a source path that contains the copy's name
    // is not replaced again.
    for (std::size_t at = text.find(copy); at != std::string::npos; at = text.find(copy, at + source.size())) {
        text.replace(at, copy.size(), source);
    }
    return text;
}

}  // namespace

const char* StatusWord(SourceStatus status) {
    switch (status) {
        case SourceStatus::waiting:
            return "waiting";
        case SourceStatus::working:
            return "working";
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

// m_outputs reads m_entry, not the moved-from parameter, which relies on m_entry being declared
// first in the class.
StackSource::StackSource(StackEntry entry) : m_entry(std::move(entry)), m_outputs(m_entry.grid) {}

void StackSource::Run(const StackSettings& settings) {
    m_status = SourceStatus::working;
    try {
        Export(settings);
    } catch (...) {
        // Whatever escapes Export, such as an error from the warp, counts as refused; exceptions
        // of the export call itself are handled in ExportCopy.
        Finish(SourceStatus::refused,
               AboutSource(DescribeFailure(std::current_exception(), settings.verbose), m_copy, m_entry.source));
    }
    if (m_status == SourceStatus::written) {
        Advance(100.0);
    }
    if (settings.finished) {
        settings.finished(*this);
    }
}

void StackSource::Export(const StackSettings& settings) {
    const CancelRequest& cancel = *settings.cancel;
    if (cancel.Requested()) {
        Finish(SourceStatus::cancelled, "cancelled before it began");
        return;
    }
    const std::string folder = std::filesystem::path(m_entry.grid).parent_path().string();
    const std::optional<Resampling> resampling = settings.resampling;
    // The callback reports and cancels at once: a done of 0.5 becomes 25 on the source's scale,
    // and false asks the warp to stop. A null copy is taken as that cancellation.
    const std::unique_ptr<WarpedCopy> copy =
        WarpOntoTemplate(m_entry.source, *settings.grid, resampling, folder.empty() ? "." : folder, [&](double done) {
            Advance(done * warpShare);
            return !cancel.Requested();
        });
    if (!copy) {
        Finish(SourceStatus::cancelled, "cancelled while warping");
        return;
    }
    m_copy = copy->Path();
    m_resampling = ResamplingName(copy->Used());
    const std::unique_ptr<HostExporter> exporter = settings.session->NewExporter(settings.format);
    // Declared after the exporter and so destroyed before it: Poll loses the pointer before the
    // object goes.
    const Published published(*this, *exporter);
    ExportCopy(settings, *exporter, copy->Path());
}

StackSource::Published::Published(StackSource& source, HostExporter& exporter) : m_source(source) {
    const std::lock_guard guard(m_source.m_lock);
    m_source.m_exporter = &exporter;
}

StackSource::Published::~Published() {
    const std::lock_guard guard(m_source.m_lock);
    m_source.m_exporter = nullptr;
}

void StackSource::ExportCopy(const StackSettings& settings, HostExporter& exporter, const std::string& copy) {
    const SystemString source = SystemString::FromUtf8(copy);
    const SystemString dest = SystemString::FromUtf8(m_entry.grid);
    if (!exporter.CanExportFile(source)) {
        Finish(SourceStatus::refused, "not a grid of a supported type (byte, real or colour)");
        return;
    }
    std::uint64_t estimate = 0;
    const bool fits = exporter.CheckExportFileSize(source, dest, estimate);
    std::uint64_t freeSpace = 0;
    // Refuses only when the free space could be read and is smaller than the estimate; otherwise a
    // failed size check does not stop the export.
    if (!fits && VLSystem::GetFreeDiskSpace(dest.Str(), freeSpace) && estimate > freeSpace) {
        Finish(SourceStatus::refused, settings.session->Text(u"not_enough_space") + " (estimated " +
                                          std::to_string(estimate) + " bytes, " + std::to_string(freeSpace) +
                                          " bytes free)");
        return;
    }
    bool exported = false;
    // Kept rather than passed on, so that the observations are taken and the outputs removed
    // first. Cancellation is tested before failure below, so an export that throws after a
    // cancellation counts as cancelled.
    std::exception_ptr failure;
    try {
        exported = CallHostExport(exporter, settings.format, source, dest);
    } catch (...) {
        failure = std::current_exception();
    }
    // Taken whatever the outcome, so that nothing of this export is left for a later one of the same source.
    const ReadObservations observations = TakeReadObservations(m_entry.source);
    // A source that was not written keeps no file in the stack's folder, not even a projection file.
    if (settings.cancel->Requested() || exporter.GetTerminate()) {
        m_outputs.RemoveWritten();
        Finish(SourceStatus::cancelled, "cancelled while exporting");
    } else if (exporter.UnknownType()) {
        m_outputs.RemoveWritten();
        Finish(SourceStatus::refused, exporter.Type().ToUtf8());
    } else if (failure || !exported) {
        m_outputs.RemoveWritten();
        Finish(SourceStatus::failed, failure
                                         ? AboutSource(DescribeFailure(failure, settings.verbose), copy, m_entry.source)
                                         : "the export failed");
    } else {
        m_warnings = WarningsAbout(m_entry.source, settings.format, m_entry.grid,
                                   std::filesystem::exists(m_outputs.Projection()), observations);
        Finish(SourceStatus::written, {});
    }
}

void StackSource::Finish(SourceStatus status, std::string reason) {
    m_status = status;
    m_reason = std::move(reason);
}

// A failed exchange reloads seen, so the loop ends once the stored value is at least progress. The
// worker and the polling thread can both call this without moving the progress back.
void StackSource::Advance(double progress) {
    double seen = m_progress.load();
    while (progress > seen && !m_progress.compare_exchange_weak(seen, progress)) {
    }
}

double StackSource::Poll(bool cancel) {
    // Holding the lock through the calls keeps the worker from unpublishing, and then destroying,
    // the exporter meanwhile.
    const std::lock_guard guard(m_lock);
    if (m_exporter != nullptr) {
        if (cancel) {
            m_exporter->TerminateCalculation();
        }
        // With the exporter at 40 this gives 50 + 40 * 50 / 100 = 70.
        Advance(warpShare + m_exporter->GetProgress() * (100.0 - warpShare) / 100.0);
    }
    return m_progress.load();
}

std::vector<std::string> StackSource::WrittenFiles() const {
    std::vector<std::string> files;
    if (m_status != SourceStatus::written) {
        return files;
    }
    files.push_back(m_outputs.Grid());
    // With an error code the check does not throw; on an error the projection file is left out of
    // the list.
    std::error_code error;
    if (std::filesystem::exists(m_outputs.Projection(), error)) {
        files.push_back(m_outputs.Projection());
    }
    return files;
}

}  // namespace gridexport
