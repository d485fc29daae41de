/*
 * Reads grids on worker threads while more are being written, then judges them together. Add and
 * AddFolder put a grid into m_places, which is kept for the telling, and into m_waiting, which
 * Work empties into m_reading. Finish adds the folder's other grids, closes the queue, waits for
 * the threads and judges. The threads are gone after Close, so a grid added later would not be
 * read.
 */
#include "WrittenStack.h"

#include "NameCheck.h"
#include "StackCheck.h"
#include "ThreadWork.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace gridexport {

namespace fs = std::filesystem;

WrittenStackCheck::WrittenStackCheck(unsigned threads, const CancelRequest& cancel) : m_reading(&cancel) {
    // Those started wait for grids until they are told to end.
    StartThreads(m_threads, threads, [this] { Work(); });
}

// After a completed Finish this finds no threads and an empty queue, and has nothing left to do.
WrittenStackCheck::~WrittenStackCheck() { Close(false); }

void WrittenStackCheck::Add(std::size_t order, const HiddenOutputs& outputs) {
    GridPlace place{outputs.HiddenGrid(), outputs.ProjectionWritten() ? outputs.HiddenProjection() : "",
                    Shown(fs::path(outputs.Grid()).filename().string()),
                    Shown(fs::path(outputs.Projection()).filename().string()), Shown(outputs.Grid())};
    {
        const std::lock_guard lock(m_lock);
        if (!m_folder) {
            const std::string folder = fs::path(outputs.Grid()).parent_path().string();
            // A grid given by its bare name has no parent path; its folder is the current one.
            m_folder = Shown(folder.empty() ? "." : folder);
        }
        m_finalNames.insert(fs::path(outputs.Grid()).filename().string());
        m_finalNames.insert(fs::path(outputs.Projection()).filename().string());
        m_places.emplace_back(order, place);
        m_waiting.emplace_back(order, std::move(place));
    }
    m_added.notify_one();
}

void WrittenStackCheck::Work() {
    for (;;) {
        std::pair<std::size_t, GridPlace> next;
        {
            std::unique_lock lock(m_lock);
            // After closing, the threads go on until the queue is empty, so Close(true) loses no
            // grid.
            m_added.wait(lock, [this] { return !m_waiting.empty() || m_closed; });
            if (m_waiting.empty()) {
                return;
            }
            next = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        // The lock is released by now, so other threads can take grids and Add need not wait for a
        // reading.
        m_reading.Read(next.first, next.second);
    }
}

void WrittenStackCheck::Close(bool drained) {
    {
        const std::lock_guard lock(m_lock);
        if (!drained) {
            m_waiting.clear();
        }
        m_closed = true;
    }
    m_added.notify_all();
    // Clearing the jthreads joins them. This must happen outside the lock, which Work needs to see
    // m_closed.
    m_threads.clear();
}

void WrittenStackCheck::AddFolder(const std::string& folder, FolderOthers& others) {
    FolderListing listing;
    try {
        listing = ListFolder(folder);
    } catch (const fs::filesystem_error& failure) {
        others.strays.push_back("the folder " + Shown(folder) + " cannot be listed (" + failure.code().message() +
                                "): its other grids are not judged");
        return;
    }
    // The hidden files are passed over: they are this run's own until they are put in place (what an earlier run
    // left of them was removed when this one began). So is a stray that a file of this run replaces.
    for (const fs::path& stray : listing.strays) {
        if (m_finalNames.count(stray.filename().string()) == 0) {
            others.strays.push_back(StrayText(stray));
        }
    }
    {
        const std::lock_guard lock(m_lock);
        std::size_t next = 0;
        for (const auto& [order, place] : m_places) {
            // Orders 0 and 2 give next = 3, so the folder's other grids come after the run's own.
            next = std::max(next, order + 1);
        }
        for (const fs::path& grid : listing.grids) {
            // A file that this run replaces is judged as the new grid, not also as the old one.
            if (m_finalNames.count(grid.filename().string()) > 0) {
                continue;
            }
            GridPlace place = PlaceOf(grid);
            place.otherRun = true;
            m_places.emplace_back(next, place);
            m_waiting.emplace_back(next++, std::move(place));
        }
    }
    m_added.notify_all();
}

bool WrittenStackCheck::Finish(Reporter& reporter, const std::optional<std::string>& folder) {
    FolderOthers others;
    if (folder && !m_places.empty()) {
        // This comes before Close, while there are still threads to read what it adds.
        AddFolder(*folder, others);
    }
    Close(true);
    if (m_places.empty()) {
        return true;
    }
    const Judgement judgement = m_reading.Judge(*m_folder, others);
    if (judgement.cancelled) {
        return false;
    }
    // m_places is in the order of the Add calls, which need not be that of the sources.
    std::sort(m_places.begin(), m_places.end(),
              [](const auto& first, const auto& second) { return first.first < second.first; });
    std::vector<GridPlace> grids;
    for (const auto& [order, place] : m_places) {
        grids.push_back(place);
    }
    TellJudgement(judgement, grids, reporter, false);
    reporter.GridChecked(judgement.sound, judgement.text);
    reporter.Note(judgement.text);
    return judgement.sound;
}

}  // namespace gridexport
