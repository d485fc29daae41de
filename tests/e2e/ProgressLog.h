#pragma once

// The progress lines of gridexport --porcelain as a driving program reads them.

#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct StageLine {
    int number = 0;
    int count = 0;
    std::string id;
    std::string text;
};

struct EndLine {
    std::string status;
    int code = -1;
    std::string text;
};

struct ProgressLog {
    std::string firstLine;
    std::vector<StageLine> stages;
    std::vector<double> progress;
    // The id and text of each warning.
    std::vector<std::pair<std::string, std::string>> warnings;
    std::vector<std::string> files;
    std::optional<EndLine> end;
    // Lines after the end line, and lines whose fields do not read as their kind says.
    std::vector<std::string> stray;
    // The kind of each line, in order (its first word).
    std::vector<std::string> kinds;
};

ProgressLog ReadProgressLog(const std::string& output);

// The path of a PATH field: as it is, or unquoted when it is written as a double-quoted C string; nothing when the
// quotes are not closed or hold an escape that is none.
std::optional<std::string> UnquotedPath(const std::string& field);

}  // namespace e2e
