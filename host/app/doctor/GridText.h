#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// A line of a header as any writer of ESRI ASCII grids may have written it.
struct HeaderLine {
    // The first word, as written (any case); empty on a blank line.
    std::string key;
    // The rest of the line without the blanks around it; empty when the key stands alone.
    std::string value;
};

// What the data cells of a grid hold.
struct CellCounts {
    std::uint64_t cells = 0;
    // Finite values other than the no-data value: what a modelling tool can sample.
    std::uint64_t data = 0;
    // nan and infinite values that are not the no-data value.
    std::uint64_t nan = 0;
    std::uint64_t infinite = 0;
    // Words that are no number, and the first of them (cut short when long) with its place from cell 1.
    std::uint64_t unreadable = 0;
    std::string firstUnreadable;
    std::uint64_t firstUnreadableCell = 0;
};

// Which cells of a grid are no data. GDAL reads a grid as float32 when its NODATA_value or a cell is written with
// a fraction or an exponent, and then takes a cell for no data when it is the no-data value as a float: in such a
// grid a cell is no data when both round to the same float ("-9999.900391" under NODATA_value -9999.9), in a grid
// of whole numbers only when it is the value.
struct NoDataRule {
    // NOLINTNEXTLINE(google-explicit-constructor): a value alone is the rule of a grid that the cells decide
    NoDataRule(std::optional<double> noData = std::nullopt, bool floatHeader = false)
        : value(noData), floatCells(floatHeader) {}

    std::optional<double> value;
    // Whether the header alone makes the grid float32 (GridHeader::floatCells).
    bool floatCells;
};

// Which cells of a grid hold data in every layer of a stack: a cell keeps its mark while each layer read has data
// there. Layers read on several threads mark it at once.
class CellMask {
public:
    explicit CellMask(std::uint64_t cells);
    std::uint64_t Cells() const { return m_cells; }
    // Keeps the marks of the 64 cells from 64 * `word` that `bits` has too.
    void Keep(std::uint64_t word, std::uint64_t bits) { m_words[word].fetch_and(bits, std::memory_order_relaxed); }
    std::uint64_t Count() const;

private:
    std::uint64_t m_cells;
    std::vector<std::atomic<std::uint64_t>> m_words;
};

// The text of a grid file read in blocks, so that a grid of any size costs a block of memory: first its header
// lines, then its cells.
class GridText {
public:
    explicit GridText(std::istream& in);
    GridText(const GridText&) = delete;
    GridText& operator=(const GridText&) = delete;

    // The header lines: every line before the first data row (a line that begins with a number, nan or inf, or
    // the end of the file); what follows is left for Cells. Raises std::runtime_error naming the file `name` when
    // it cannot be read or its head is no header (a line too long for one, or more lines than any header has).
    std::vector<HeaderLine> HeaderLines(const std::string& name);

    // Reads the cells after the header to the end of the file: how many, and what they hold; `noData` says which
    // cells are no data. Marks in `mask` (when given) the cells without data. `blockRead` is told the bytes of
    // each block read and returns false to stop early (cancelled); Cells then returns what it read so far.
    // Raises std::runtime_error naming `name` when the file cannot be read.
    CellCounts Cells(const NoDataRule& noData, CellMask* mask, const std::function<bool(std::size_t)>& blockRead,
                     const std::string& name);

private:
    std::size_t Available() const { return m_end - m_begin; }
    // Reads up to `bytes` more after what is there; false at the end of the file.
    bool Fill(std::size_t bytes, const std::string& name);

    std::istream& m_in;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_ended = false;
    // The no-data value as the cells write it, once seen: most cells are compared byte for byte.
    std::string m_noDataWord;
};

// The header lines at the head of a grid, as GridText reads them.
std::vector<HeaderLine> ReadHeaderLines(std::istream& in, const std::string& name);

}  // namespace gridexport
