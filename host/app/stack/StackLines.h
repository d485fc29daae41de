#pragma once

#include "CancelRequest.h"
#include "StackSource.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gridexport {

// What a stack tells in the progress mode beyond the lines of every export, which go through the reporter: a
// line when a source has its outcome ("source N STATUS PATH", then "reason N TEXT" when it was not written) and
// one for the check of the headers ("gridcheck one-grid|different TEXT"). Written to the reporter's stream line
// by line, each flushed at once; a reader that went away cancels the stack, as it does through the reporter.
class StackLines {
public:
    // Writes nothing unless `porcelain`.
    StackLines(bool porcelain, std::FILE* out, CancelRequest& cancel);

    // `number` counts the sources from 1 in the order given. From the workers.
    void SourceFinished(std::size_t number, const StackSource& source);
    void GridChecked(bool oneGrid, const std::string& text);

private:
    void Write(const std::string& line);

    const bool m_porcelain;
    std::FILE* const m_out;
    CancelRequest& m_cancel;
    std::mutex m_lock;
};

// The end table for a person: each source with its resampling and the files written, or why it was not.
std::string StackTable(const std::vector<std::unique_ptr<StackSource>>& sources);

}  // namespace gridexport
