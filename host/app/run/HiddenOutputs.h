#pragma once

#include "HeldFiles.h"

#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// The two files an export to DEST writes (DEST's .asc and .prj), written under hidden names of their own in DEST's
// folder and put in place by a rename only when the export succeeded. Until then every file that stood at the
// outputs' names (an earlier export, a link and the file behind it) stays exactly as it was, and a process killed
// outright leaves at most a hidden file, never part of a grid under DEST's name. The hidden files are held (see
// kesto::engine::HeldFile) from their creation until they are put in place or removed, so that a later export of
// DEST can tell what a killed one left from what another one is writing. What was not put in place is removed
// when the object ends.
class HiddenOutputs {
public:
    // The names only; nothing is made yet.
    explicit HiddenOutputs(const std::string& dest);
    HiddenOutputs(const HiddenOutputs&) = delete;
    HiddenOutputs& operator=(const HiddenOutputs&) = delete;
    ~HiddenOutputs();

    // The final names.
    const std::string& Grid() const { return m_grid; }
    const std::string& Projection() const { return m_projection; }

    // Makes the hidden pair beside the final names. Raises std::runtime_error with the reason in plain words
    // (a missing folder, no permission, a final name that is a folder or no regular file) before anything is
    // written.
    void Reserve();
    // Removes what exports killed outright left and no process holds: the hidden files of DEST's names, and in DEST's
    // folder the reprojection's hidden copies and a stack's recipe under way; gives their names (no folder).
    std::vector<std::string> RemoveLeftovers() const;
    // The destination to hand to the exporter, whose .asc and .prj are the hidden pair; empty before Reserve.
    const std::string& Dest() const { return m_hiddenStem; }
    const std::string& HiddenGrid() const { return m_hiddenGrid; }
    const std::string& HiddenProjection() const { return m_hiddenProjection; }
    // Asks the system to begin writing the hidden grid out to the disk, without waiting, so that the flush that
    // precedes putting it in place has less left to wait for, while other work goes on.
    void BeginWriteBack() const;
    // Whether the export wrote the hidden projection file.
    bool ProjectionWritten() const;

    struct Placed {
        // The final names now holding what the export wrote: the grid, then the projection file when written.
        std::vector<std::string> files;
        // An earlier projection file of DEST's name that was removed because the new grid has none, which it
        // would describe instead.
        std::optional<std::string> staleProjection;
    };
    // Renames the hidden pair onto the final names, back to back: what is slow comes before (the flushes) or
    // after (freeing an earlier grid, which a hidden link keeps alive over the renames), so that no kill leaves a
    // new grid beside an earlier projection file outside a window of microseconds; two exports of DEST at once
    // take their turns. A projection file that was not written removes an earlier one of that name. Raises
    // std::runtime_error naming the file when a rename fails; what was put in place before stays.
    Placed PutInPlace();

    // Text of the export or its module with the hidden names told as the final ones.
    std::string AsFinal(std::string text) const;

private:
    void Discard() noexcept;

    const std::string m_dest;
    const std::string m_grid;
    const std::string m_projection;
    std::string m_hiddenStem;
    std::string m_hiddenGrid;
    std::string m_hiddenProjection;
    std::optional<kesto::engine::HeldFile> m_heldGrid;
    std::optional<kesto::engine::HeldFile> m_heldProjection;
};

}  // namespace gridexport
