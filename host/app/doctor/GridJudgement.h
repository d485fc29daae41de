#pragma once

#include "CancelRequest.h"
#include "GridComparison.h"
#include "GridText.h"
#include "Reporter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridexport {

// A grid to judge: where its file and its .prj are read, and the names a person is told (an export's hidden
// outputs are read, and told by their final names).
struct GridPlace {
    std::string path;
    // Read when it exists; a grid without one has no .prj.
    std::string prjPath;
    // The file's and the .prj's names, and the path of the file, as a person is told them.
    std::string name;
    std::string prjName;
    std::string shownPath;
    // A grid of the folder that the stack being checked did not write, which a model still reads as a layer.
    bool otherRun = false;
};

// What a folder holds besides its grids, each as a person is told it.
struct FolderOthers {
    // The hidden files of an interrupted export, by name.
    std::vector<std::string> leftovers;
    // The entries named as grids or .prj files that are no regular file: "d.asc is a FIFO, not a grid file: ...".
    std::vector<std::string> strays;
};

// The ids of what the judgement tells, each a warning that --help and the man page list.
inline constexpr std::array<std::string_view, 12> judgementWarningIds{
    "grid-lines", "nodata-differs", "not-a-grid",  "header-form",    "no-prj",    "other-prj",
    "cells",      "nan-cells",      "empty-layer", "no-common-data", "leftovers", "other-grid"};

// Something a person is told about the folder, naming its file.
struct Finding {
    // One of judgementWarningIds.
    std::string id;
    std::string text;
};

struct JudgeSettings {
    // Grids whose cells are read at once.
    unsigned threads = 1;
    // The percent of the bytes read, rising, told on the caller's thread; may be empty.
    std::function<void(double)> progress;
    // Stops the reading early when it is requested; may be null.
    const CancelRequest* cancel = nullptr;
};

// What a modelling tool would make of a folder of grids as a stack.
struct Judgement {
    std::vector<GridFile> files;
    std::vector<FileVerdict> verdicts;
    // Per grid: whether it gives a modelling tool nothing to refuse.
    std::vector<bool> fit;
    // In the order they are told: the grids' in the order of the grids, then the leftovers', the strays', then the
    // folder's.
    std::vector<Finding> findings;
    // The cells of the grid that the files describe, and how many of them hold data in every layer; unknown
    // when the files describe no one grid.
    std::optional<std::uint64_t> gridCells;
    std::optional<std::uint64_t> commonCells;
    bool cancelled = false;
    // Whether the folder is a stack that modelling tools read: every grid fit, and a cell to sample.
    bool sound = false;
    // The closing line, which sums the verdict up.
    std::string text;
};

// The one judgement of a folder of ESRI ASCII grids, for --check-stack and for a stack at its end: each grid's
// header (in whichever writer's form), its .prj (compared by the system it states, through PROJ, or by its text
// where PROJ cannot read it), and its cells, read in blocks on `settings.threads` threads (a large grid is never
// in memory whole): a layer without a data cell, nan or inf cells, a count of cells that is not the header's.
// A header that claims more cells than its file can hold is told, and its cells are not read. A different
// NODATA_value and decimal commas where no header writes a point (a comma culture) are warnings; the leftovers
// are told as such, and each stray makes the folder no stack. `folder` is the folder as a person named it.
Judgement JudgeGrids(const std::vector<GridPlace>& grids, const FolderOthers& others, const std::string& folder,
                     const JudgeSettings& settings);

// A stack's grids read one by one as each is written, each whole on the thread that reads it, and judged together
// once all are read, as JudgeGrids judges a folder of them: the cells, the larger part of the check, are read
// while the other grids are still being made.
class StackReading {
public:
    // Stops the reading early when `cancel` (may be null) is requested.
    explicit StackReading(const CancelRequest* cancel);
    StackReading(const StackReading&) = delete;
    StackReading& operator=(const StackReading&) = delete;
    ~StackReading();

    // Reads the grid at `place` (its head, its .prj and its cells) as the `order`-th of the stack; threads may
    // read other grids at once.
    void Read(std::size_t order, const GridPlace& place);
    // The judgement of the grids read, in their order, and of what else the folder holds; called once, when no
    // Read runs. `folder` is the folder as a person named it.
    Judgement Judge(const std::string& folder, const FolderOthers& others = {});

private:
    GridFile ReadWhole(const GridPlace& place);

    const CancelRequest* m_cancel;
    std::mutex m_lock;
    std::map<std::size_t, GridFile> m_read;
    // The grids that could not be read, nor told by their names, for want of memory.
    std::atomic<std::size_t> m_untold{0};
    bool m_maskSized = false;
    std::unique_ptr<CellMask> m_mask;
};

// Tells `reporter` the judgement: each finding as a warning and, when `gridLines`, a line per grid (paths as
// `grids` tells them).
void TellJudgement(const Judgement& judgement, const std::vector<GridPlace>& grids, Reporter& reporter, bool gridLines);

}  // namespace gridexport
