#pragma once

#include "CancelRequest.h"
#include "GridComparison.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace gridexport {

// The line per grid that --check-stack gives in the progress mode, beside the lines of the reporter:
// "grid N STATUS KEY=VALUE... PATH", N counting the grids from 1 in the order of their names, STATUS ok,
// problem or unreadable, the keys ncols, nrows, xllcorner, yllcorner (the corner, also from a centre),
// cellsize (the side, or "width,height" for cells that are not square), nodata, prj (same, other, missing,
// unreadable), differs (the keys that differ from the others') and header (what modelling tools cannot read:
// dx-dy, centre, no-nodata, decimal-comma, ...); "-" stands for no value, a list is comma-separated. Each line is
// flushed at once; a reader that went away cancels, as it does through the reporter.
class StackCheckLines {
public:
    // Writes nothing unless `porcelain`.
    StackCheckLines(bool porcelain, std::FILE* out, CancelRequest& cancel);

    void GridChecked(std::size_t number, const GridFile& file, const FileVerdict& verdict, const std::string& path);

private:
    const bool m_porcelain;
    std::FILE* const m_out;
    CancelRequest& m_cancel;
};

// Whether a grid gives a modelling tool nothing to refuse.
bool GridIsSound(const GridFile& file, const FileVerdict& verdict);

}  // namespace gridexport
