#pragma once

#include "CancelRequest.h"
#include "GridJudgement.h"
#include "HiddenOutputs.h"
#include "Reporter.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gridexport {

// A stack's own check: the judgement of --check-stack on the folder as the stack leaves it, in the same words: the
// grids that the stack wrote (read under their hidden names, told by their final ones) and every other grid of the
// folder, which a model reads as a layer too. Each grid written is read on the check's own threads as soon as it
// is written, while the other sources still warp and export; Finish reads the others and judges them all.
class WrittenStackCheck {
public:
    // Reads on `threads` threads; stops reading when `cancel` is requested.
    WrittenStackCheck(unsigned threads, const CancelRequest& cancel);
    WrittenStackCheck(const WrittenStackCheck&) = delete;
    WrittenStackCheck& operator=(const WrittenStackCheck&) = delete;
    // Drops the grids not yet read and waits for those being read, which a cancel ends early.
    ~WrittenStackCheck();

    // The grids of the `order`-th source, written: read without waiting for it. `outputs` lives until Finish.
    void Add(std::size_t order, const HiddenOutputs& outputs);
    // Reads the grids of `folder` (the stack's, when the run has one) that no grid added replaces, waits for the
    // reading, then tells `reporter` the judgement of them all: each grid not of this run is named. True when the
    // folder is a stack that modelling tools read, or nothing was added; false also when it was cancelled.
    bool Finish(Reporter& reporter, const std::optional<std::string>& folder);

private:
    void Work();
    // Ends the threads: once every grid added is read, or, when not `drained`, once those being read are.
    void Close(bool drained);
    // Hands the grids of `folder` that are not of this run to the threads; what else it holds goes to `others`.
    void AddFolder(const std::string& folder, FolderOthers& others);

    StackReading m_reading;
    std::mutex m_lock;
    std::condition_variable m_added;
    std::deque<std::pair<std::size_t, GridPlace>> m_waiting;
    // The grids added, by order, as they are told; the folder of the first.
    std::vector<std::pair<std::size_t, GridPlace>> m_places;
    std::optional<std::string> m_folder;
    // The file names that the grids added put in place: their grids and .prj files.
    std::set<std::string> m_finalNames;
    bool m_closed = false;
    std::vector<std::jthread> m_threads;
};

}  // namespace gridexport
