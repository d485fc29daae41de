/*
 * Turns the outcome of each source into text: porcelain lines while the stack runs, and a table at
 * its end. Each porcelain line goes through Write, which holds the lock across the write and the
 * flush, so lines from several workers do not mix.
 */
#include "StackLines.h"

#include "ProgressLines.h"

#include <algorithm>

namespace gridexport {

StackLines::StackLines(bool porcelain, std::FILE* out, CancelRequest& cancel)
    : m_porcelain(porcelain), m_out(out), m_cancel(cancel) {}

void StackLines::SourceFinished(std::size_t number, const StackSource& source) {
    Write("source " + std::to_string(number) + " " + StatusWord(source.Status()) + " " +
          OneLine(source.Entry().source));
    // The reason is a separate write, so another worker's line may come between the two; the
    // number ties them together.
    if (!source.Reason().empty()) {
        Write("reason " + std::to_string(number) + " " + OneLine(source.Reason()));
    }
}

void StackLines::GridChecked(bool oneGrid, const std::string& text) {
    Write(std::string("gridcheck ") + (oneGrid ? "one-grid " : "different ") + OneLine(text));
}

void StackLines::Write(const std::string& line) {
    if (!m_porcelain) {
        return;
    }
    const std::lock_guard guard(m_lock);
    const std::string text = line + "\n";
    if (std::fwrite(text.data(), 1, text.size(), m_out) != text.size() || std::fflush(m_out) != 0) {
        m_cancel.Request();
    }
}

std::string StackTable(const std::vector<std::unique_ptr<StackSource>>& sources) {
    std::size_t width = std::string("source").size();
    for (const auto& source : sources) {
        width = std::max(width, source->Entry().source.size());
    }
    // The padding cannot drop below two spaces, since width covers the longest first cell: with
    // width 10, "source" gets 10 + 2 - 6 = 6 spaces.
    const auto row = [width](const std::string& first, const std::string& second) {
        return first + std::string(width + 2 - first.size(), ' ') + second + "\n";
    };
    std::string table = row("source", "result");
    for (const auto& source : sources) {
        std::string result = StatusWord(source->Status());
        const std::vector<std::string> files = source->WrittenFiles();
        if (!files.empty()) {
            result += " (" + source->ResamplingUsed() + ")";
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            result += (i == 0 ? " " : ", ") + files[i];
        }
        if (!source->Reason().empty()) {
            result += ": " + source->Reason();
        }
        table += row(source->Entry().source, result);
    }
    // Drops the last row's newline; the heading row means the table is never empty here.
    table.pop_back();
    return table;
}

}  // namespace gridexport
