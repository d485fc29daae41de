#include "SourceStages.h"

#include <algorithm>
#include <utility>

namespace gridexport {

SourceStages::SourceStages(std::vector<Stage> plan, std::map<std::string, std::string> stageOfText)
    : m_plan(std::move(plan)), m_stageOfText(std::move(stageOfText)), m_stage(m_plan.size()) {}

void SourceStages::MoveOn(const std::string& id, double percent) {
    const auto found = std::find_if(m_plan.begin(), m_plan.end(), [&](const Stage& s) { return s.id == id; });
    const auto index = static_cast<std::size_t>(found - m_plan.begin());
    if (found == m_plan.end() || (m_stage < m_plan.size() && index < m_stage)) {
        return;
    }
    if (index != m_stage) {
        m_stage = index;
        m_stagePercent = 0.0;
    }
    m_stagePercent = std::max(m_stagePercent, std::clamp(percent, 0.0, 100.0));
    double done = 0.0;
    double total = 0.0;
    for (std::size_t i = 0; i < m_plan.size(); ++i) {
        total += m_plan[i].weight;
        done += i < m_stage ? m_plan[i].weight : 0.0;
    }
    if (total > 0.0) {
        m_overall = std::max(m_overall,
                             std::min(100.0 * (done + m_plan[m_stage].weight * m_stagePercent / 100.0) / total, 100.0));
    }
}

void SourceStages::Read(HostExporter& exporter, bool cancel) {
    if (cancel) {
        exporter.TerminateCalculation();
    }
    // The progress belongs to the stage whose text stood before and after it: the ArcView export's progress is the
    // reprojection's until its stage text changes. A text that names no stage (the destination, which the driver
    // shows first; the ArcGIS driver sets none while it reprojects) leaves the stage as it is.
    const std::string before = exporter.GetTaskDescription().ToUtf8();
    const double progress = exporter.GetProgress();
    if (exporter.GetTaskDescription().ToUtf8() != before || m_stage >= m_plan.size()) {
        return;
    }
    const auto stage = m_stageOfText.find(before);
    if (stage != m_stageOfText.end() && stage->second != m_plan[m_stage].id) {
        MoveOn(stage->second);
        return;
    }
    MoveOn(m_plan[m_stage].id, progress);
}

std::string SourceStages::Current() const { return m_stage < m_plan.size() ? m_plan[m_stage].id : std::string(); }

}  // namespace gridexport
