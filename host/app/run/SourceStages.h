#pragma once

#include "PluginModule.h"
#include "Stages.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace gridexport {

// Where one source's export stands in its stages: moved on by its own steps and by the stage texts and the
// progress that its exporter shows. Not guarded: its owner reads and moves it under one lock.
class SourceStages {
public:
    // `stageOfText` gives the stage id of each stage text the exporter sets.
    SourceStages(std::vector<Stage> plan, std::map<std::string, std::string> stageOfText);

    const std::vector<Stage>& Plan() const { return m_plan; }
    // Begins the stage `id` at `percent` when it comes after the current one; moves the current one forward. A
    // stage not in the plan, or one before the current one, is ignored.
    void MoveOn(const std::string& id, double percent = 0.0);
    // The exporter's stage text and progress; a cancellation is passed on to it each time, since the ArcGIS driver
    // clears the exporter's flag before it reprojects.
    void Read(HostExporter& exporter, bool cancel);
    // The whole source is done.
    void Finish() { m_overall = 100.0; }

    // The stage under way (empty before the first) and its own percent.
    std::string Current() const;
    double StagePercent() const { return m_stagePercent; }
    // Of the whole source, by the stages' weights; never decreasing.
    double Overall() const { return m_overall; }

private:
    const std::vector<Stage> m_plan;
    const std::map<std::string, std::string> m_stageOfText;
    // m_plan.size() before the first stage.
    std::size_t m_stage;
    double m_stagePercent = 0.0;
    double m_overall = 0.0;
};

}  // namespace gridexport
