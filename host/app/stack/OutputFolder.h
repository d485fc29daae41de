#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace gridexport {

// The output folder of a stack, made with every missing level when it is missing; each level that the run made
// is removed again when the object ends, deepest first, if nothing is in it then (a cancelled stack, or one that
// wrote nothing).
class OutputFolder {
public:
    // Raises std::runtime_error naming the folder when it cannot be made.
    explicit OutputFolder(const std::string& path);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

private:
    // The levels made, the outermost first.
    std::vector<std::filesystem::path> m_made;
};

}  // namespace gridexport
