#pragma once

#include "Reporter.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace gridexport {

// The reporter for programs (--porcelain): one line per event, flushed at once, in the form the README documents
// ("gridexport-progress 1" first, "end ..." last). Progress is written when its whole percent changes.
class ProgressLines final : public Reporter {
public:
    static constexpr int formVersion = 1;

    // `readerGone` is called once when a line cannot be written (the reader closed its end).
    ProgressLines(std::FILE* out, std::function<void()> readerGone);

    void Starting(const std::string& source, const std::string& grid) override;
    void StageBegins(const StageReport& stage) override;
    void Progress(double percent) override;
    void Warning(const std::string& id, const std::string& text) override;
    void Checked(const CheckReport& report) override;
    void FileKept(const std::string& path) override;
    void Note(const std::string& text) override;
    void SourceFinished(const SourceReport& report) override;
    void GridChecked(bool oneGrid, const std::string& text) override;
    void GridFileChecked(const GridFileReport& report) override;
    void End(const Outcome& outcome) override;

private:
    void Write(const std::string& line);

    std::FILE* const m_out;
    const std::function<void()> m_readerGone;
    std::mutex m_lock;
    // Tenths of a percent, as last written; -1 before the first.
    long m_tenths = -1;
    bool m_broken = false;
};

// A text as the last field of a line: line ends become blanks, so that the field stays on its line, and the other
// control characters are escaped (Escaped).
std::string OneLine(std::string text);

// A path as the last field of a line, quoted as git quotes paths (core.quotePath=false) when it holds a control
// character (a C1 control in UTF-8 included) or begins with a double quote: a double-quoted C string (\n, \t, \",
// \\, \ooo for the bytes of the other control characters). Every other path, bytes of UTF-8 and backslashes included,
// is written as it is.
std::string QuotedPath(const std::string& path);

}  // namespace gridexport
