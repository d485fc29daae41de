#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gridexport {

// How a run ended: the exit status and the outcome a reader is told.
enum class Status { exported, checked, failed, cancelled, usage };

inline constexpr int exitSucceeded = 0;
inline constexpr int exitFailed = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitCancelled = 130;

struct Outcome {
    Status status = Status::failed;
    int code = exitFailed;
    // What a person is told; may be empty.
    std::string text;
};

Outcome Exported(std::string text);
Outcome Checked(std::string text);
Outcome Failed(std::string text);
Outcome Cancelled();
Outcome Usage(std::string text);

// The stable name of a status, as the progress lines give it.
const char* StatusName(Status status);

// A stage as it begins: its number (from 1) of the count of stages of this export.
struct StageReport {
    int number = 1;
    int count = 1;
    // Stable and untranslated: check, reproject, export.
    std::string id;
    // What a person reads.
    std::string text;
};

// What the check found.
struct CheckReport {
    std::string source;
    std::uint64_t estimate = 0;
    // Unknown when the volume would not tell.
    std::optional<std::uint64_t> freeSpace;
    bool fits = true;
};

// A source of a stack has its outcome.
struct SourceReport {
    // Counts the sources from 1 in the order given.
    std::size_t number = 1;
    // Stable: written, refused, failed, cancelled.
    std::string status;
    std::string source;
    // Why it was not written; empty when it was.
    std::string reason;
};

// A grid of a folder that --check-stack read.
struct GridFileReport {
    // Counts the grids from 1 in the order of their names.
    std::size_t number = 1;
    // Stable: ok, problem, unreadable.
    std::string status;
    // What the header says and what was found, as keys and values in a fixed order; "-" for no value.
    std::vector<std::pair<std::string, std::string>> fields;
    std::string path;
};

// Everything a run tells a person or a program goes through one reporter. Its forms are the terminal display and
// the progress lines; a run neither knows nor asks which ones it talks to. Calls may come from the run's thread
// and its polling thread; each form orders them itself.
class Reporter {
public:
    Reporter() = default;
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;
    virtual ~Reporter() = default;

    // The export of `source` to the grid file `grid` is about to begin.
    virtual void Starting(const std::string& source, const std::string& grid) = 0;
    virtual void StageBegins(const StageReport& stage) = 0;
    // The overall percent, 0 to 100; never lower than a value reported before.
    virtual void Progress(double percent) = 0;
    // Each warning once; `id` is stable (precision, header-precision, no-prj, ...).
    virtual void Warning(const std::string& id, const std::string& text) = 0;
    virtual void Checked(const CheckReport& report) = 0;
    // An output file kept after a successful export.
    virtual void FileKept(const std::string& path) = 0;
    // A remark for a person that a program needs not read (e.g. which files a failed run removed).
    virtual void Note(const std::string& text) = 0;
    // Events of a stack, which a person reads in the end table instead: a source has its outcome (from the
    // workers), the headers' grid lines were compared.
    virtual void SourceFinished(const SourceReport& /*report*/) {}
    virtual void GridChecked(bool /*oneGrid*/, const std::string& /*text*/) {}
    // The table of a stack's sources and what became of each, refusals and failures with their reasons, once all
    // ended: for a person, as a program reads the source lines.
    virtual void StackSummary(const std::string& /*table*/) {}
    // A grid that --check-stack read; a person reads the warnings about it instead.
    virtual void GridFileChecked(const GridFileReport& /*report*/) {}
    // The last call.
    virtual void End(const Outcome& outcome) = 0;
};

}  // namespace gridexport
