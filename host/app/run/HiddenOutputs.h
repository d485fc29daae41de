#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// The two files an export to DEST writes (DEST's .asc and .prj), written into the run's work folder under their
// final file names and put in place when the run is kept: by a rename onto the final names, or with the whole
// work folder when a stack exchanges it for its folder. Until then every file that stood at the outputs' names (an
// earlier export, a link and the file behind it) stays exactly as it was, and a process killed outright leaves at
// most its work folder, never part of a grid under DEST's name. The work folder is held (kesto::engine::HeldFolder)
// by the run, which removes what was not put in place.
class HiddenOutputs {
public:
    // The names only; nothing is made yet.
    explicit HiddenOutputs(const std::string& dest);
    HiddenOutputs(const HiddenOutputs&) = delete;
    HiddenOutputs& operator=(const HiddenOutputs&) = delete;
    ~HiddenOutputs() = default;

    // The final names.
    const std::string& Grid() const { return m_grid; }
    const std::string& Projection() const { return m_projection; }

    // Makes the pair in `workFolder`. Raises std::runtime_error with the reason in plain words (a missing folder,
    // no permission, a final name that is a folder or no regular file) before anything is written.
    void Reserve(const std::string& workFolder);
    // The destination to hand to the exporter, whose .asc and .prj are the hidden pair; empty before Reserve.
    const std::string& Dest() const;
    const std::string& HiddenGrid() const { return m_hiddenGrid; }
    const std::string& HiddenProjection() const { return m_hiddenProjection; }
    // Asks the system to begin writing the hidden grid out to the disk, without waiting, so that the flush that
    // precedes putting it in place has less left to wait for, while other work goes on.
    void BeginWriteBack() const;
    // Whether the export wrote the hidden projection file.
    bool ProjectionWritten() const;
    // Makes what the export wrote durable, so that a power cut after it is put in place finds the whole file.
    // Raises std::runtime_error naming the file when it cannot be written out.
    void Flush() const;

    struct Placed {
        // The final names now holding what the export wrote: the grid, then the projection file when written.
        std::vector<std::string> files;
        // An earlier projection file of DEST's name that was removed because the new grid has none, which it
        // would describe instead.
        std::optional<std::string> staleProjection;
    };
    // Renames the pair onto the final names, back to back: what is slow comes before (the flushes) or after
    // (freeing an earlier grid, which a link in the work folder keeps alive over the renames), so that no kill
    // leaves a new grid beside an earlier projection file outside a window of microseconds; the caller holds the
    // folder's turn. A projection file that was not written removes an earlier one of that name. Raises
    // std::runtime_error naming the file when a rename fails; the earlier pair is then put back whole.
    Placed PutInPlace();

    // Text of the export or its module with the hidden names told as the final ones.
    std::string AsFinal(std::string text) const;

private:
    const std::string m_dest;
    const std::string m_grid;
    const std::string m_projection;
    std::string m_workFolder;
    std::string m_hiddenGrid;
    std::string m_hiddenProjection;
};

}  // namespace gridexport
