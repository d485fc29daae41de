#pragma once

#include "Reporter.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace gridexport {

// A stage of one export: its stable id, the text a person reads, and its share of the whole.
struct Stage {
    std::string id;
    std::string text;
    double weight = 1.0;
};

// The stages of one export, told to a reporter as they begin, with the overall progress: each stage's own
// percent scaled to its share, never lower than what was reported before. Stages only move forward; one that is
// skipped keeps its number and its share counts as done.
class StageTracker {
public:
    StageTracker(std::vector<Stage> stages, Reporter& reporter);

    // Begins the stage `id` when it comes after the current one; a stage not in the plan is ignored.
    void Begin(const std::string& id);
    // The current stage's own percent, 0 to 100.
    void Advance(double stagePercent);
    // The whole export is done: 100 %.
    void Finish();

    bool Planned(const std::string& id) const;
    const std::string& Current() const;

private:
    double Overall(std::size_t stage, double stagePercent) const;
    void Report(double overall);

    const std::vector<Stage> m_stages;
    Reporter& m_reporter;
    mutable std::mutex m_lock;
    // m_stages.size() before the first stage.
    std::size_t m_current;
    double m_reported = -1.0;
};

}  // namespace gridexport
