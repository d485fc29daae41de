#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// The two files an export to DEST writes, and what stood there before it, so that a cancelled or failed export
// removes what it wrote and nothing else.
class OutputFiles {
public:
    explicit OutputFiles(const std::string& dest);

    const std::string& Grid() const { return m_grid.path; }
    const std::string& Projection() const { return m_projection.path; }
    // Removes each of the two files that this export created or rewrote; gives the paths removed.
    std::vector<std::string> RemoveWritten() const;
    // The device (its resolved path) that the grid's name stood for when the snapshot was taken, if any.
    const std::optional<std::string>& GridDevice() const { return m_gridDevice; }

private:
    struct Snapshot {
        std::string path;
        bool existed = false;
        long long modified = 0;
    };
    static Snapshot Take(std::string path);
    static bool WrittenSince(const Snapshot& before);

    Snapshot m_grid;
    Snapshot m_projection;
    std::optional<std::string> m_gridDevice;
};

}  // namespace gridexport
