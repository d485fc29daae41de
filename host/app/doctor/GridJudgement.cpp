/*
 * Judges whether the grid files of a folder make one stack for modelling tools, and puts the
 * answer into words. There are two ways in: JudgeGrids reads the headers of a given list and then
 * the cells on several threads, while StackReading takes grids one by one through Read and ends
 * with Judge. Both fill a Judgement in the same order: files, the verdicts of CompareGrids, the
 * common cells, then findings, fitness and closing text from Verdict. One CellMask, shared by the
 * grids, gives the count of common cells. TellJudgement passes the result to a Reporter.
 */
#include "GridJudgement.h"

#include "ErrorReport.h"
#include "GridHeader.h"
#include "GridReport.h"
#include "GridText.h"
#include "NameCheck.h"
#include "NumberText.h"
#include "PrjComparison.h"
#include "ReadableFile.h"
#include "ThreadWork.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace gridexport {

namespace fs = std::filesystem;

namespace {

// A .prj is a line of text; anything far longer is not one.
constexpr std::streamsize largestPrj = 1 << 20;
// The marks of the cells with data in every layer take a bit a cell; past this many cells (256 MiB of marks, grids
// of 4 GiB and more) they are not kept, and the cells common to every layer are not counted.
constexpr std::uint64_t mostMaskedCells = std::uint64_t{1} << 31;
constexpr const char* byteOrderMark = "\xEF\xBB\xBF";
// Ends the sentence that JudgeCells begins with "its cells cannot be read: ".
constexpr const char* shortOfMemory = "not enough memory to read them";

// The cells a known header gives; the largest count when the product of its sides does not fit.
std::uint64_t CellsOf(const GridHeader& header) {
    std::uint64_t cells = 0;
    // Both sides must be present, so callers ask header.Known() first. Sides of 2^33 x 2^33 would
    // be 2^66 cells, which wraps to 0 in 64 bits and would pass for a tiny grid; the largest count
    // instead fails Holdable for a file of whatever size, since bytes / 2 + 1 never exceeds 2^63.
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(*header.columns), static_cast<std::uint64_t>(*header.rows),
                               &cells)) {
        return ~std::uint64_t{0};
    }
    return cells;
}

// Whether the file can hold the cells that its known header gives: each takes at least a byte of its value and one
// of the blank after it (but the last). A header claiming more is told, never believed (neither read nor marked).
bool Holdable(const GridFile& file) { return CellsOf(file.header) <= file.bytes / 2 + 1; }

std::string Grids(std::size_t count) { return count == 1 ? "1 grid" : std::to_string(count) + " grids"; }

std::string Cells(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " cell" : " cells"); }

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        joined += (joined.empty() ? "" : "; ") + text;
    }
    return joined;
}

// Leaves at most one of file.prj and file.prjFault set: the text when it is usable, the fault when
// there is an entry that is not. With no entry at all both stay unset.
void ReadPrj(const GridPlace& place, GridFile& file) {
    std::error_code ignored;
    // The link itself is asked about, not its target: a .prj that is a link to nothing still
    // counts as an entry, goes on to ReadableFile and is not passed over as missing.
    const fs::file_type type =
        place.prjPath.empty() ? fs::file_type::not_found : fs::symlink_status(place.prjPath, ignored).type();
    if (type == fs::file_type::not_found || type == fs::file_type::none) {
        return;
    }
    ReadableFile prj(place.prjPath);
    if (prj.Fault()) {
        const bool kind = prj.Fault()->starts_with("is ");
        file.prjFault = file.prjName + " " + *prj.Fault() + (kind ? ", not a .prj file" : "");
        return;
    }
    std::istream& in = prj.Text();
    std::string text(static_cast<std::size_t>(largestPrj) + 1, '\0');
    // One byte more than the limit is asked for, so that size alone tells the cases apart: a file
    // of 1048576 bytes fills all but the last place and is kept, a longer one fills 1048577 and is
    // refused. A shorter file sets the stream's fail bit at its end, which is why only bad() is
    // taken as a read error.
    in.read(text.data(), largestPrj + 1);
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        file.prjFault = file.prjName + " cannot be read";
    } else if (text.size() > static_cast<std::size_t>(largestPrj)) {
        file.prjFault = file.prjName + " is too large for a .prj";
    } else if (text.starts_with(byteOrderMark)) {
        file.prjFault = file.prjName +
                        " begins with a UTF-8 byte-order mark, with which GDAL, and the modelling tools that read "
                        "through it, cannot read the system (save it without one)";
    } else {
        file.prj = std::move(text);
    }
}

// The fault of a file that cannot be read as a grid, without its name.
std::string GridFault(const std::string& fault) {
    return fault.starts_with("is ") ? fault + ", not a grid file" : fault;
}

// Reads the header and the .prj but no cell. A grid that cannot be opened or parsed still comes
// back as a GridFile, with the reason in header.faults, so that it keeps its place in the list and
// is told by name.
GridFile ReadHead(const GridPlace& place) {
    GridFile file;
    file.name = place.name;
    file.prjName = place.prjName;
    file.otherRun = place.otherRun;
    ReadableFile grid(place.path);
    if (grid.Fault()) {
        file.header.faults.push_back(GridFault(*grid.Fault()));
    } else {
        file.bytes = grid.Size();
        // Only runtime errors become faults of the header; others, such as std::bad_alloc, leave
        // the function. StackReading::Read catches them, JudgeGrids lets them through to its
        // caller.
        try {
            GridText text(grid.Text());
            file.header = DescribeHeader(text.HeaderLines(file.name));
        } catch (const std::runtime_error& failure) {
            file.header.faults.emplace_back(failure.what());
        }
    }
    // The .prj is read even when the grid has faults.
    ReadPrj(place, file);
    return file;
}

// Through PROJ where it reads both texts.
std::optional<bool> SystemsByProj(const std::string& first, const std::string& second) {
    return kesto::engine::SamePrjSystem(first, second);
}

// The cells of the grid at `place`, whose header `file` holds, into `file`; `blockRead` as GridText::Cells takes it.
void ReadCells(const GridPlace& place, GridFile& file, CellMask* mask,
               const std::function<bool(std::size_t)>& blockRead) {
    try {
        ReadableFile grid(place.path);
        if (grid.Fault()) {
            throw std::runtime_error(GridFault(*grid.Fault()));
        }
        GridText text(grid.Text());
        // The file is opened afresh here, so the header is read once more to bring the text to the
        // first cell; its lines are not needed, as file.header already holds them.
        text.HeaderLines(file.name);
        file.cells = text.Cells({file.header.noData, file.header.floatCells}, mask, blockRead, file.name);
    } catch (...) {
        // Whatever is thrown becomes text, so a bad grid does not stop the others. Making that
        // text takes memory and may itself throw, which is why CellReading::Work calls this
        // function inside Attempt.
        file.cellFault = DescribeFailure(std::current_exception(), false);
    }
}

// The cells of the grids whose header is known, on several threads; the caller's thread tells the progress.
class CellReading {
public:
    CellReading(const std::vector<GridPlace>& grids, std::vector<GridFile>& files, CellMask* mask,
                const JudgeSettings& settings)
        : m_grids(grids), m_files(files), m_mask(mask), m_settings(settings) {
        for (std::size_t i = 0; i < grids.size(); ++i) {
            // Grids left out here keep cells and cellFault empty; JudgeFile tells an unknown
            // header and JudgeCells one that claims too many cells.
            if (files[i].header.Known() && Holdable(files[i])) {
                m_order.push_back(i);
                m_total += files[i].bytes;
            }
        }
        m_unread.assign(m_order.size(), 0);
    }

    // False when cancelled.
    bool Run() {
        // No more threads than grids, and at least one: 8 threads for 3 grids become 3, and a
        // setting of 0 becomes 1. With no grid to read the one worker finds nothing, and the wait
        // below ends at once because 0 of 0 are finished.
        const std::size_t threads = std::max<std::size_t>(1, std::min<std::size_t>(m_settings.threads, m_order.size()));
        {
            std::vector<std::jthread> workers;
            StartThreads(workers, threads, [this] { Work(); });
            double told = -1.0;
            // Declared after the workers so that it is destroyed before them: the mutex is free
            // when the threads are joined. The other way round, a worker waiting in Tell for the
            // mutex could never end, and the join would hang.
            std::unique_lock lock(m_lock);
            for (;;) {
                m_changed.wait(lock, [this] { return m_news || m_finished == m_order.size(); });
                m_news = false;
                // Taken under the lock together with m_news, so that a grid finished while the
                // progress is being told sets m_news again and wakes the next wait.
                const bool done = m_finished == m_order.size();
                // The progress callback runs without the lock, or a slow one would hold up each
                // worker at its next block.
                lock.unlock();
                const double percent =
                    done || m_total == 0
                        ? 100.0
                        : 100.0 * static_cast<double>(std::min(m_read.load(), m_total)) / static_cast<double>(m_total);
                // Progress only rises: 100 of 400 bytes tell 25, and a later wake at the same
                // figure tells nothing. Starting from -1 lets a first 0 through. The sum is capped
                // at m_total, so the figure stays within 100, and the last round tells 100 even if
                // fewer bytes were counted.
                if (m_settings.progress && percent > told) {
                    m_settings.progress(percent);
                    told = percent;
                }
                lock.lock();
                if (done) {
                    break;
                }
            }
        }
        // The workers have been joined at the end of the block above, so m_unread and m_files are
        // read and written here without the lock.
        for (std::size_t next = 0; next < m_order.size(); ++next) {
            if (m_unread[next] != 0) {
                m_files[m_order[next]].cellFault = shortOfMemory;
            }
        }
        return !Cancelled();
    }

private:
    bool Cancelled() const { return m_settings.cancel != nullptr && m_settings.cancel->Requested(); }

    void Work() {
        // Each fetch of m_next claims one place in m_order, so no two workers write to the same
        // GridFile. After a cancel the remaining places are still claimed and counted as finished
        // without being read; otherwise m_finished would never reach the size of m_order and Run
        // would wait for ever.
        for (std::size_t next = m_next++; next < m_order.size(); next = m_next++) {
            const std::size_t index = m_order[next];
            // A grid whose fault cannot even be told here (for want of memory) is told by the caller's thread.
            m_unread[next] = static_cast<char>(!Cancelled() && !Attempt([&] {
                ReadCells(m_grids[index], m_files[index], m_mask, [this](std::size_t bytes) {
                    // Added before Tell takes the lock, so the thread that Tell wakes sees at
                    // least these bytes. Returning false asks for the reading to stop.
                    m_read += bytes;
                    Tell(false);
                    return !Cancelled();
                });
            }));
            Tell(true);
        }
    }

    // Called by the workers. Only Run's thread waits on m_changed, so waking one is enough, and it
    // is woken after the lock is released so that it need not wait for it again.
    void Tell(bool finished) {
        {
            const std::lock_guard lock(m_lock);
            m_news = true;
            m_finished += finished ? 1 : 0;
        }
        m_changed.notify_one();
    }

    const std::vector<GridPlace>& m_grids;
    // Workers hold references to its elements, so the vector must not grow or shrink while Run is
    // at work.
    std::vector<GridFile>& m_files;
    CellMask* m_mask;
    const JudgeSettings& m_settings;
    // Indexes into m_grids and m_files, which run parallel; only grids whose cells are to be read
    // are listed.
    std::vector<std::size_t> m_order;
    // By m_order: the cells that could not be read, nor their fault told.
    std::vector<char> m_unread;
    std::uint64_t m_total = 0;
    std::atomic<std::uint64_t> m_read{0};
    std::atomic<std::size_t> m_next{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Guarded by m_lock, as is m_finished.
    bool m_news = false;
    std::size_t m_finished = 0;
};

// The size of the grid that every known header describes; none when they differ or none is known.
std::optional<std::uint64_t> OneGridSize(const std::vector<GridFile>& files) {
    // Only the products are compared: 10 x 20 and 20 x 10 both give 200. The count of common cells
    // built on this size enters the closing text only when no grid is unfit.
    std::optional<std::uint64_t> size;
    for (const GridFile& file : files) {
        if (!file.header.Known()) {
            continue;
        }
        const std::uint64_t cells = CellsOf(file.header);
        if (size && *size != cells) {
            return std::nullopt;
        }
        size = cells;
    }
    return size;
}

// Whether every file of a known header can hold its cells: the marks count only then.
bool EveryGridHoldable(const std::vector<GridFile>& files) {
    return std::all_of(files.begin(), files.end(),
                       [](const GridFile& file) { return !file.header.Known() || Holdable(file); });
}

// Turns the files and verdicts of a Judgement, which must already be filled and run parallel, into
// its fit, findings, sound and text. Judge appends to fit and findings, so it is to be called once
// for a Judgement.
class Verdict {
public:
    explicit Verdict(Judgement& judgement) : m_judgement(judgement) {}

    // The three flags about the folder as a whole are set first, because JudgeFile reads them for
    // each grid. Findings follow in the order grids, leftovers, strays, common data; the closing
    // text then names the first hindrance that applies: unfit grids, strays, leftovers, no common
    // cell.
    void Judge(const FolderOthers& others, const std::string& folder) {
        // Decimal commas where no header writes a point are a comma culture's choice: a reader set to it reads
        // them all. A header of whole numbers says nothing about the decimal mark.
        m_commaCulture = std::none_of(m_judgement.files.begin(), m_judgement.files.end(),
                                      [](const GridFile& file) { return file.header.decimalPoint; });
        // Grids of which none has a .prj are of one system that none states (a template without one): each is
        // told, and none is unfit for it.
        m_noneStated = std::all_of(m_judgement.verdicts.begin(), m_judgement.verdicts.end(),
                                   [](const FileVerdict& verdict) { return verdict.prj == PrjVerdict::missing; });
        // Where the grids differ, an older grid may be what most of them are: each is then no layer of the stack.
        m_linesDiffer = std::any_of(m_judgement.verdicts.begin(), m_judgement.verdicts.end(), [](const auto& verdict) {
            return std::any_of(verdict.differs.begin(), verdict.differs.end(), IsProblem);
        });
        bool everyLayerHasData = true;
        for (std::size_t i = 0; i < m_judgement.files.size(); ++i) {
            m_judgement.fit.push_back(JudgeFile(m_judgement.files[i], m_judgement.verdicts[i]));
            const auto& cells = m_judgement.files[i].cells;
            everyLayerHasData = everyLayerHasData && cells && cells->data > 0;
        }
        for (const std::string& leftover : others.leftovers) {
            Tell("leftovers", leftover);
        }
        for (const std::string& stray : others.strays) {
            Tell("not-a-grid", stray);
        }
        const std::size_t count = m_judgement.files.size();
        const std::size_t unfit =
            static_cast<std::size_t>(std::count(m_judgement.fit.begin(), m_judgement.fit.end(), false));
        const std::size_t strays = others.strays.size();
        // What an export left or is writing is no grid, and the folder no finished stack while it is there.
        const std::size_t leftovers = others.leftovers.size();
        // An unset commonCells does not compare equal to 0, so marks that were not kept are not
        // taken for a lack of common data. An unfit grid or a stray rules this finding out, as the
        // count would then say nothing about one stack.
        const bool noCommonCell =
            unfit == 0 && strays == 0 && m_judgement.commonCells == std::uint64_t{0} && everyLayerHasData;
        if (noCommonCell) {
            Tell("no-common-data", folder +
                                       ": no cell holds data in every layer: a modelling tool finds no point "
                                       "with data in all layers to sample");
        }
        m_judgement.sound = unfit == 0 && strays == 0 && leftovers == 0 && !noCommonCell;
        std::string text;
        if (unfit > 0) {
            // For one unfit grid of three this gives "1 of the 3 grids in ... is not fit for one
            // stack (the warnings say why)".
            text = count == 1 ? "the grid in " + folder + " is not fit for a stack (the warnings say why)"
                              : std::to_string(unfit) + " of the " + Grids(count) + " in " + folder +
                                    (unfit == 1 ? " is" : " are") + " not fit for one stack (the warnings say why)";
        } else if (strays > 0) {
            text = (count == 1 ? "the grid in " + folder : "the " + Grids(count) + " in " + folder) +
                   (strays == 1 ? " and an entry named as a grid or .prj file that is no such file"
                                : " and " + std::to_string(strays) +
                                      " entries named as grid or .prj files that are no such files") +
                   " are no stack that modelling tools read (the warnings say why)";
        } else if (leftovers > 0) {
            text =
                (count == 1 ? "the grid in " + folder : "the " + Grids(count) + " in " + folder) +
                (leftovers == 1 ? " and an entry that an export left or is writing"
                                : " and " + std::to_string(leftovers) + " entries that exports left or are writing") +
                " are no finished stack (the warnings say why)";
        } else if (noCommonCell) {
            text =
                "the " + Grids(count) + " in " + folder + " describe one grid, but no cell holds data in every layer";
        } else {
            if (m_noneStated) {
                text = count == 1 ? "the grid in " + folder + " has a header that modelling tools read, and no .prj"
                                  : "the " + Grids(count) + " in " + folder +
                                        " describe one grid, with headers that modelling tools read and no .prj";
            } else {
                text = count == 1 ? "the grid in " + folder + " has a header and a .prj that modelling tools read"
                                  : "the " + Grids(count) + " in " + folder +
                                        " describe one grid, with headers that modelling tools read and one "
                                        "coordinate system";
            }
            // Both counts must be known: for two grids of 200 cells with 150 common ones it adds
            // "; 150 of their 200 cells hold data in every layer".
            if (m_judgement.commonCells && m_judgement.gridCells) {
                text += "; " + std::to_string(*m_judgement.commonCells) + " of " + (count == 1 ? "its " : "their ") +
                        Cells(*m_judgement.gridCells) + (count == 1 ? " hold data" : " hold data in every layer");
            }
            // A grid of another run is news of this run, not of the folder: the closing line is the folder's.
            const auto warnings = static_cast<std::size_t>(
                std::count_if(m_judgement.findings.begin(), m_judgement.findings.end(),
                              [](const Finding& finding) { return finding.id != "other-grid"; }));
            // A sound stack can still have warnings: a NODATA_value that differs, decimal commas
            // throughout, or no .prj at all. Two grids, both without a .prj and otherwise
            // faultless, end in "(2 warnings)".
            if (warnings > 0) {
                text += " (" + std::to_string(warnings) + (warnings == 1 ? " warning)" : " warnings)");
            }
        }
        m_judgement.text = std::move(text);
    }

private:
    void Tell(const char* id, std::string text) { m_judgement.findings.push_back({id, std::move(text)}); }

    // Tells what is found in one grid; true when none of it makes the grid unfit.
    bool JudgeFile(const GridFile& file, const FileVerdict& verdict) {
        const std::string& name = file.name;
        // Without a known header there is no size or position to hold the grid to, and CellsOf may
        // not be called, so nothing further is judged.
        if (!file.header.Known()) {
            Tell("not-a-grid", name + ": " + Joined(file.header.faults));
            return false;
        }
        bool fit = true;
        for (const HeaderFinding& finding : file.header.findings) {
            Tell("header-form", name + ": " + finding.text);
            // A decimal comma is forgiven only when no header in the folder writes a point; a
            // finding of another kind makes the grid unfit.
            fit = fit && finding.id == "decimal-comma" && m_commaCulture;
        }
        // The call stands before "&& fit", here and on the next line, so that it runs, and tells
        // its warnings, even when the grid is already unfit.
        fit = JudgeLines(file, verdict) && fit;
        fit = JudgeCells(file) && fit;
        // Being of another run does not change fit by itself; it only adds a warning, with the
        // advice to remove the grid when it is unfit or when the grids' lines differ.
        if (file.otherRun) {
            Tell("other-grid",
                 name + ": not of this run: a model would read it as a layer" +
                     (fit && !m_linesDiffer ? std::string()
                                            : "; it is no layer of this stack (remove it, move it out of the folder or "
                                              "write the stack into a folder of its own)"));
        }
        return fit;
    }

    bool JudgeLines(const GridFile& file, const FileVerdict& verdict) {
        const std::string& name = file.name;
        bool fit = true;
        // differs and differences are parallel: the kind of each difference and its wording. A
        // kind that is no problem is told but leaves the grid fit.
        for (std::size_t k = 0; k < verdict.differs.size(); ++k) {
            const bool problem = IsProblem(verdict.differs[k]);
            Tell(problem ? "grid-lines" : "nodata-differs",
                 name + ": " + verdict.differences[k] +
                     (problem ? "" : " (a warning: each file's own NODATA_value is what modelling tools read)"));
            fit = fit && !problem;
        }
        if (verdict.prj != PrjVerdict::same) {
            Tell(verdict.prj == PrjVerdict::missing ? "no-prj" : "other-prj", name + ": " + verdict.prjText);
            // A missing .prj is forgiven only when every grid lacks one; if a single grid states a
            // system, those without it are unfit.
            fit = fit && m_noneStated;
        }
        return fit;
    }

    // The first checks return, as there are no counts to go by; the later ones each tell their own
    // finding, so one file can be reported for a wrong count, unreadable cells and nan together.
    bool JudgeCells(const GridFile& file) {
        const std::string& name = file.name;
        if (!file.cellFault.empty()) {
            Tell("cells", name + ": its cells cannot be read: " + file.cellFault);
            return false;
        }
        // A file of 20000 bytes can hold at most 10001 cells, so a header of 1000 x 1000 is
        // refused here.
        if (!Holdable(file)) {
            Tell("cells", name + ": its header gives " + std::to_string(*file.header.columns) + " x " +
                              std::to_string(*file.header.rows) + " = " + std::to_string(CellsOf(file.header)) +
                              " cells, more than its " + std::to_string(file.bytes) +
                              " bytes can hold (a cell takes at least a digit and a blank): its cells are not read");
            return false;
        }
        // Neither cells nor a fault: nothing was found against the grid. ReadWhole leaves a file
        // so when a cancel comes before its cells are read.
        if (!file.cells) {
            return true;
        }
        const CellCounts& cells = *file.cells;
        bool fit = true;
        const std::uint64_t expected = CellsOf(file.header);
        // A header of 3 x 4 over a file of 11 values tells "11 cells where its header gives 3 x 4
        // = 12".
        if (cells.cells != expected) {
            Tell("cells", name + ": " + Cells(cells.cells) + " where its header gives " +
                              std::to_string(*file.header.columns) + " x " + std::to_string(*file.header.rows) + " = " +
                              std::to_string(expected) + " (a file cut short, or rows that readers take out of place)");
            fit = false;
        }
        if (cells.unreadable > 0) {
            Tell("cells", name + ": " + Cells(cells.unreadable) + " that are no number, the first cell " +
                              std::to_string(cells.firstUnreadableCell) + " '" + Shown(cells.firstUnreadable) + "'");
            fit = false;
        }
        if (cells.nan > 0 || cells.infinite > 0) {
            // Two nan cells and one infinite one read "2 cells nan and 1 cell inf".
            std::string what;
            if (cells.nan > 0) {
                what = Cells(cells.nan) + " nan";
            }
            if (cells.infinite > 0) {
                what += (what.empty() ? "" : " and ") + Cells(cells.infinite) + " inf";
            }
            Tell("nan-cells", name + ": " + what +
                                  ", which ArcGIS, QGIS and SAGA do not read as numbers (write the no-data value "
                                  "instead)");
            fit = false;
        }
        // A file with no cells at all is left to the count check above, so it is not also called
        // an empty layer.
        if (cells.data == 0 && cells.cells > 0) {
            Tell("empty-layer", name + ": no cell holds data (" +
                                    (file.header.noData ? "all are NODATA_value " + NumberText(*file.header.noData)
                                                        : std::string("none is a number")) +
                                    "): a modelling tool finds no point with data in all layers to sample");
            fit = false;
        }
        return fit;
    }

    Judgement& m_judgement;
    bool m_commaCulture = false;
    bool m_noneStated = false;
    bool m_linesDiffer = false;
};

}  // namespace

// All headers are read before any cell, because the marks need the one size on which every known
// header agrees. When cancelled it returns early with only part of the judgement filled: verdicts
// or fit may be empty and there is no closing text.
Judgement JudgeGrids(const std::vector<GridPlace>& grids, const FolderOthers& others, const std::string& folder,
                     const JudgeSettings& settings) {
    Judgement judgement;
    for (const GridPlace& place : grids) {
        if (settings.cancel != nullptr && settings.cancel->Requested()) {
            judgement.cancelled = true;
            return judgement;
        }
        judgement.files.push_back(ReadHead(place));
    }
    judgement.verdicts = CompareGrids(judgement.files, SystemsByProj);
    judgement.gridCells = OneGridSize(judgement.files);
    std::optional<CellMask> mask;
    // Without a mask the cells are still read and counted for each grid; only commonCells stays
    // unset.
    if (judgement.gridCells && *judgement.gridCells <= mostMaskedCells && EveryGridHoldable(judgement.files)) {
        mask.emplace(*judgement.gridCells);
    }
    if (!CellReading(grids, judgement.files, mask ? &*mask : nullptr, settings).Run()) {
        judgement.cancelled = true;
        return judgement;
    }
    if (mask) {
        judgement.commonCells = mask->Count();
    }
    Verdict(judgement).Judge(others, folder);
    return judgement;
}

// The request is kept by pointer and must outlive this object; null means that the reading cannot
// be cancelled.
StackReading::StackReading(const CancelRequest* cancel) : m_cancel(cancel) {}

StackReading::~StackReading() = default;

// Lets no failure out: a grid ends up in m_read under its order, with its data or with a fault, or
// is counted in m_untold. Reading the same order again replaces the earlier result.
void StackReading::Read(std::size_t order, const GridPlace& place) {
    try {
        // Read before the lock is taken: ReadWhole takes m_lock itself for the marks, and other
        // grids can be read meanwhile.
        GridFile file = ReadWhole(place);
        const std::lock_guard lock(m_lock);
        m_read.insert_or_assign(order, std::move(file));
    } catch (...) {
        // A grid that cannot be read fails the judgement: told by its name, or counted when even that takes memory
        // that is not there.
        const bool told = Attempt([&] {
            GridFile unread;
            unread.name = place.name;
            unread.prjName = place.prjName;
            unread.otherRun = place.otherRun;
            // Attempt runs inside the catch block, so current_exception() is still the failure of
            // the reading.
            unread.header.faults.push_back("cannot be read: " + DescribeFailure(std::current_exception(), false));
            const std::lock_guard lock(m_lock);
            m_read.insert_or_assign(order, std::move(unread));
        });
        if (!told) {
            m_untold.fetch_add(1);
        }
    }
}

GridFile StackReading::ReadWhole(const GridPlace& place) {
    const auto cancelled = [this] { return m_cancel != nullptr && m_cancel->Requested(); };
    GridFile file = ReadHead(place);
    if (file.header.Known() && Holdable(file) && !cancelled()) {
        CellMask* mask = nullptr;
        {
            // The marks are of the first grid's cells: they count only when every grid describes that one grid.
            const std::lock_guard lock(m_lock);
            const std::uint64_t cells = CellsOf(file.header);
            // The first grid to come this far sets the size, whatever its order. The flag is set
            // before the size is tested and the memory taken, so a grid too large for marks, or a
            // failed allocation, leaves the stack without marks for good; a mask begun later would
            // lack the cells of the grids already read.
            if (!m_maskSized) {
                m_maskSized = true;
                if (cells <= mostMaskedCells) {
                    m_mask = std::make_unique<CellMask>(cells);
                }
            }
            // A grid of another cell count gets no mask, since its cells would not match the
            // marks; Judge then finds no single size and leaves commonCells unset.
            mask = m_mask && m_mask->Cells() == cells ? m_mask.get() : nullptr;
        }
        ReadCells(place, file, mask, [&cancelled](std::size_t /*bytes*/) { return !cancelled(); });
    }
    return file;
}

// To be called once, after every Read has returned: it moves the files out of m_read, and a grid
// still being read would be absent. A cancelled call returns before anything is moved.
Judgement StackReading::Judge(const std::string& folder, const FolderOthers& others) {
    Judgement judgement;
    const std::lock_guard lock(m_lock);
    if (m_cancel != nullptr && m_cancel->Requested()) {
        judgement.cancelled = true;
        return judgement;
    }
    for (auto& [order, file] : m_read) {
        judgement.files.push_back(std::move(file));
    }
    m_read.clear();
    judgement.verdicts = CompareGrids(judgement.files, SystemsByProj);
    judgement.gridCells = OneGridSize(judgement.files);
    if (judgement.gridCells && m_mask && m_mask->Cells() == *judgement.gridCells &&
        EveryGridHoldable(judgement.files)) {
        judgement.commonCells = m_mask->Count();
    }
    Verdict(judgement).Judge(others, folder);
    // These grids are not among the files, so Verdict knows nothing of them and may have called
    // the rest sound; its sound and text are therefore overwritten, while its findings stay.
    if (const std::size_t untold = m_untold.load(); untold > 0) {
        const std::string grids = untold == 1 ? "a grid" : Grids(untold);
        judgement.findings.push_back({"not-a-grid", grids + " of " + folder + " could not be read: not enough memory"});
        judgement.sound = false;
        judgement.text = grids + " of " + folder + " could not be read for want of memory: the stack is not judged";
    }
    return judgement;
}

// With gridLines, verdicts, fit and grids must run parallel to files, so a cancelled judgement,
// whose fit is not filled, is not to be told that way. Grids are numbered from 1, and their lines
// come before the warnings.
void TellJudgement(const Judgement& judgement, const std::vector<GridPlace>& grids, Reporter& reporter,
                   bool gridLines) {
    if (gridLines) {
        for (std::size_t i = 0; i < judgement.files.size(); ++i) {
            reporter.GridFileChecked(
                ReportOf(i + 1, judgement.files[i], judgement.verdicts[i], judgement.fit[i], grids[i].shownPath));
        }
    }
    for (const Finding& finding : judgement.findings) {
        reporter.Warning(finding.id, finding.text);
    }
}

}  // namespace gridexport
