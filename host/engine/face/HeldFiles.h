#pragma once

#include <string>

namespace kesto::engine {

// A file that this process makes and will put in place or remove (a hidden output, a scratch copy): created
// exclusively, never over an existing file, with an exclusive lock (flock) taken before its name appears and
// held until the object ends, so that another process can tell a file under way from one that a process killed
// outright left behind. While the object lives its name is in a list that RemoveHeldFiles empties from a signal
// handler.
class HeldFile {
public:
    // Creates the file. Raises std::system_error with the system's error (EEXIST when the name is taken).
    explicit HeldFile(std::string path);
    // A second name for the existing file `existing`, made at `path` and locked through it: it keeps the file's
    // data alive after `existing` is replaced. Raises std::system_error when no such name can be made (the file
    // is gone, is no regular file, another process locks it, or the volume takes no hard link).
    static HeldFile LinkTo(const std::string& existing, std::string path);
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&&) = delete;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    // Removes the file at its name, unless it was moved away, and only then lets the lock go.
    ~HeldFile();

    const std::string& Path() const { return m_path; }
    // The file was renamed onto another name: the object ends without removing anything.
    void Moved() noexcept;

private:
    HeldFile(std::string path, int descriptor);

    std::string m_path;
    int m_descriptor = -1;
    int m_slot = -1;
    bool m_moved = false;
};

// Removes the file at `path` when no process holds its lock (a leftover of a process that ended without removing
// it); true when it was removed.
bool RemoveIfUnheld(const std::string& path);

// Keeps `file` (a scratch copy handed on as a layer) held until ReleaseHeldFile(its path).
void KeepHeldFile(HeldFile file);
// Ends a file kept by KeepHeldFile, removing it if it is still there; nothing for any other path.
void ReleaseHeldFile(const std::string& path);

// A folder that this process makes and fills with files of its own until it puts them in place or removes them
// (a run's work folder): made exclusively, locked (flock) through a descriptor held until the object ends, so that
// another process can tell a folder under way from one that a process killed outright left, and listed for
// RemoveHeldFiles, which removes whatever files it holds then, however many. Holds no subfolder.
class HeldFolder {
public:
    // Makes the folder with `mode`. Raises std::system_error with the system's error (EEXIST when the name is taken).
    explicit HeldFolder(std::string path, unsigned mode = 0700);
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    // Unless kept: removes the files in it, by name, then the folder; only then lets the lock go.
    ~HeldFolder();

    const std::string& Path() const { return m_path; }
    // The folder's descriptor, valid while the object lives: it follows the folder when its name changes.
    int Descriptor() const { return m_descriptor; }
    // From now on a forced end leaves the folder and its files alone: its name is about to name another folder.
    void Unlist() noexcept;
    // The folder took another name and is kept there: the object ends without removing anything.
    void Keep() noexcept;

private:
    std::string m_path;
    int m_descriptor = -1;
    int m_slot = -1;
    bool m_kept = false;
};

// Whether the file or folder at `path` is one that a living HeldFile or HeldFolder of any process holds.
bool IsHeld(const std::string& path);
// Removes the files in the folder at `path`, then the folder, when no process holds it (what a process that ended
// without removing it left); true when the folder is gone. Removes nothing when it holds a subfolder.
bool RemoveFolderIfUnheld(const std::string& path);

// Removes every file that a living HeldFile holds and every file in a listed HeldFolder, then those folders, by
// name. Safe in a signal handler: fixed storage, system calls only.
void RemoveHeldFiles() noexcept;

}  // namespace kesto::engine
