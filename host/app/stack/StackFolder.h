#pragma once

#include "HeldFiles.h"

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// How a stack's folder takes the run's files, decided before the first grid is written. On the exchange road the
// run builds the folder's new content in a staging folder beside it (the files it writes, and a hard link of every
// other entry, so that a person's files stay), and the two folders change names in one step (renameat2's
// RENAME_EXCHANGE): after any interruption the folder holds the grids of one run, whole. Where that cannot be (a
// mount point, the root or home folder, a subfolder in it, a file system that cannot exchange folders or link the
// entries, a new folder that cannot take the folder's owner, mode and attributes), the run writes into a work folder
// inside the folder and renames its files one by one, and says why.
class StackFolder {
public:
    // `folder` exists and the run holds it alone; `written` are the file names (no folder) that the run writes
    // there. `perFile` takes the per-file road whatever the folder. Raises std::runtime_error when not even a work
    // folder can be made.
    // With `prune` the new folder takes none of the folder's other grids (nor their .prj and sidecars): they stay
    // in the earlier folder, kept as DIR.earlier beside it.
    StackFolder(const std::string& folder, const std::vector<std::string>& written, bool perFile, bool prune);
    StackFolder(const StackFolder&) = delete;
    StackFolder& operator=(const StackFolder&) = delete;
    ~StackFolder();

    // Where the run's sources write their files.
    const std::string& WorkFolder() const { return m_work->Path(); }
    // Why the stack is put in place file by file; nothing on the exchange road.
    const std::optional<std::string>& NotWhole() const { return m_notWhole; }

    // The exchange road: makes the staging folder durable and exchanges it for the folder, then takes away what the
    // new folder replaced (the grids the run replaced and their sidecars, the links it carried) by name, moves in
    // what appeared in the old folder since, and removes the old folder, or leaves it under a name of its own when
    // anything else is left. Gives the notes of what it did beyond the exchange. Raises std::runtime_error when the
    // exchange fails: the folder is then as it was.
    std::vector<std::string> Exchange();
    // The per-file road with `prune`: moves the folder's other grids (with their .prj and sidecars) into DIR.earlier
    // beside it, once the run's files are in place; gives the notes of what it moved.
    std::vector<std::string> PruneOthers() const;

    // An entry of the folder as the run found it, by name, device and inode: 'c' carried into the new folder (a
    // link of it), 'r' replaced by the run, 'p' another grid, or a file of one, that stays in the earlier folder.
    struct Entry {
        std::string name;
        dev_t device = 0;
        ino_t inode = 0;
        char kind = 'r';
    };

private:
    // Makes the staging folder, with the folder's owner, mode and attributes and a link of each entry the run
    // does not write; why it cannot be, or nothing.
    std::optional<std::string> Stage(const std::vector<std::string>& written);
    std::optional<std::string> Carry(const std::vector<std::string>& written);
    std::optional<std::string> TakeAttributes() const;

    std::string m_folder;
    std::string m_parent;
    std::string m_name;
    std::string m_stagingName;
    std::optional<std::string> m_notWhole;
    std::optional<kesto::engine::HeldFolder> m_work;
    std::vector<std::string> m_written;
    bool m_prune;
    std::vector<Entry> m_entries;
};

// Finishes what runs into the stack's folder `folder` left undone after their exchange (killed before they took
// their earlier folder away, as its list of replaced entries says), as the exchange would have; gives its notes.
// The run holds `folder` alone.
std::vector<std::string> FinishEarlierExchanges(const std::string& folder);

// The switch that takes every stack's per-file road: the environment variable GRIDEXPORT_STACK_PER_FILE set to 1.
bool PerFileRoadAsked();

}  // namespace gridexport
