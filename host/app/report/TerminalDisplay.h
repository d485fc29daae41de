#pragma once

#include "Reporter.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace gridexport {

// The reporter for a person, on standard error: the stage texts (a progress bar on a terminal), warnings,
// errors and what was written. Quiet shows only warnings and errors. The check's figures go to `results`
// (standard output, unless that carries the progress lines).
class TerminalDisplay final : public Reporter {
public:
    struct Settings {
        bool quiet = false;
        // A bar redrawn in place; only on a terminal, and never beside the progress lines.
        bool bar = false;
        std::FILE* results = stdout;
    };

    explicit TerminalDisplay(Settings settings);
    ~TerminalDisplay() override;

    void Starting(const std::string& source, const std::string& grid) override;
    void StageBegins(const StageReport& stage) override;
    void Progress(double percent) override;
    void Warning(const std::string& id, const std::string& text) override;
    void Checked(const CheckReport& report) override;
    void FileKept(const std::string& path) override;
    void Note(const std::string& text) override;
    void StackSummary(const std::string& table) override;
    void End(const Outcome& outcome) override;

private:
    // A line of its own: a bar being drawn ends first.
    void Line(const std::string& text);
    void EndBar();

    const Settings m_settings;
    std::mutex m_lock;
    std::string m_stage;
    int m_barPercent = -1;
    bool m_barShown = false;
    // Warnings that a stack's table also names (see InStackTable), held until the table shows them; those that no
    // table showed come before the outcome.
    std::vector<std::string> m_held;
};

}  // namespace gridexport
