/*
 * Holds the table of warning kinds and answers from it: the list itself, whether an id belongs in
 * a stack's table, and the help text. The table is fixed at compile time and is the one source of
 * all three, so a kind added there shows up in the help without further code. Its order is the
 * order of the help. The help is laid out in two columns, with the id on the left and the meaning
 * wrapped word by word on the right.
 */
#include "WarningList.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace gridexport {

namespace {

// The array's length is deduced from the entries, which is why each one spells out WarningKind. An
// entry that leaves out the last field gets inStackTable false; source-refused and source-failed
// set it to true.
constexpr std::array kinds{
    WarningKind{"precision", "cells written as 32-bit floats changed: the count and the largest change"},
    WarningKind{"small-values",
                "non-zero cells that six decimals keep with fewer than two significant digits: the count and the "
                "smallest"},
    WarningKind{"nodata", "the source declares a no-data value that the cells cannot carry: name one with --nodata"},
    WarningKind{"nodata-is-data",
                "cells of a source hold the value of --nodata as data and are written as no-data: the count"},
    WarningKind{"header-precision",
                "the ArcView header's six decimals move the grid by more than a thousandth of a cell"},
    WarningKind{"no-prj",
                "no .prj: the source's system is one that no ESRI projection file can state (--check-stack: a grid "
                "without its .prj)"},
    WarningKind{"bands", "band 1 of a source of several bands was exported (no -b or --all-bands)"},
    WarningKind{"packed", "packed values were written as stored (no --unscale)"},
    WarningKind{"colour-grey", "a colour image's red, green and blue were blended into one grey value a cell"},
    WarningKind{"stated-system", "-s replaced a coordinate system that the source states itself (named)"},
    WarningKind{"no-coverage", "the source covers no cell of the template: every cell written is no-data"},
    WarningKind{"source-refused", "a source of a stack was not exported: PATH: why", true},
    WarningKind{"source-failed", "the export of a source of a stack failed: PATH: why", true},
    WarningKind{"source-changed",
                "a source of a kept recipe is not the file it was when the recipe was kept (its size or its "
                "modification time, named): its grids may differ; the run goes on"},
    WarningKind{"leftovers",
                "hidden entries (.gridexport-*) that an interrupted run left: removed by the next export into their "
                "folder, named by --check-stack; an earlier stack folder that an interrupted run left is named"},
    WarningKind{"stack-not-whole",
                "a stack's folder cannot be exchanged whole (named why): its files are put in place one by one"},
    WarningKind{"grid-lines", "the grids of a stack (or of --check-stack's folder) do not describe one grid"},
    WarningKind{"nodata-differs", "a grid's NODATA_value differs from the others' (each file carries its own)"},
    WarningKind{"not-a-grid",
                "a stack's check or --check-stack: a .asc whose header is no grid's, or a .asc or .prj that is no "
                "regular file (a FIFO, a folder, a dangling link, ...)"},
    WarningKind{"header-form", "a stack's check or --check-stack: a header that some readers misread"},
    WarningKind{"other-prj", "a stack's check or --check-stack: a .prj that states another system than the others'"},
    WarningKind{"cells", "a grid holds fewer or more cells than its header gives, or words that are no number"},
    WarningKind{"nan-cells", "a grid holds nan or inf cells, which modelling tools take for data"},
    WarningKind{"empty-layer", "a grid holds no cell with data"},
    WarningKind{"no-common-data", "no cell holds data in every grid: a modelling tool finds no point to sample"},
    WarningKind{"other-grid", "a stack's check: a grid of its folder that the run did not write, read as a layer"},
};

// As the rest of the help: the meaning from this column, lines of at most `width` characters.
constexpr std::size_t idColumn = 20;
// Counts the whole line, the id column included, so a full line has 95 characters left for the
// meaning.
constexpr std::size_t width = 115;

}  // namespace

// The span points into the static table, so it stays valid for as long as the program runs.
std::span<const WarningKind> WarningKinds() { return kinds; }

// The id is compared by its characters, not by pointer; one that is not in the table gives false.
bool InStackTable(const std::string& id) {
    return std::any_of(kinds.begin(), kinds.end(),
                       [&](const WarningKind& kind) { return kind.inStackTable && id == kind.id; });
}

std::string WarningHelp() {
    std::string help;
    for (const WarningKind& kind : kinds) {
        std::string line = std::string("  ") + kind.id;
        // Pads the id to column 20, or by one space when it would reach that far: "  precision"
        // grows from 11 to 20 characters, while an id of 18 would make 20 and grow to 21.
        line.resize(std::max(idColumn, line.size() + 1), ' ');
        const std::string meaning = kind.meaning;
        std::size_t start = line.size();
        for (std::size_t at = 0; at < meaning.size();) {
            std::size_t end = meaning.find(' ', at);
            end = end == std::string::npos ? meaning.size() : end;
            const std::string word = meaning.substr(at, end - at);
            // A line breaks only once it holds a word, so a word too long for the width still gets
            // a line and the loop moves on. The 1 is the space before the word: at 110 characters
            // a word of 4 makes 115 and fits, one of 5 makes 116 and wraps.
            if (line.size() > start && line.size() + 1 + word.size() > width) {
                help += line + "\n";
                line.assign(idColumn, ' ');
                // The first line may start past the column after a long id; the lines that follow
                // start at the column itself.
                start = idColumn;
            } else if (line.size() > start) {
                line += ' ';
            }
            line += word;
            // Steps over the space; after the last word this passes the end of the text and ends
            // the loop.
            at = end + 1;
        }
        help += line + "\n";
    }
    return help;
}

}  // namespace gridexport
