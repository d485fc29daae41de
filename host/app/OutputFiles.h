#pragma once

#include <string>

namespace gridexport {

// The two files an export to DEST writes, and what stood there before it, so that a cancelled export removes what
// it wrote and nothing else.
class OutputFiles {
public:
    explicit OutputFiles(const std::string& dest);

    const std::string& Grid() const { return m_grid.path; }
    const std::string& Projection() const { return m_projection.path; }
    // Removes each of the two files that this export created or rewrote.
    void RemoveWritten() const;
    // Removes the grid file when this export created or rewrote it: a failed export leaves no partial grid.
    void RemoveWrittenGrid() const;

private:
    struct Snapshot {
        std::string path;
        bool existed = false;
        long long modified = 0;
    };
    static Snapshot Take(std::string path);
    static void RemoveIfWritten(const Snapshot& before);

    Snapshot m_grid;
    Snapshot m_projection;
};

}  // namespace gridexport
