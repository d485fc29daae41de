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

// Removes every file that a living HeldFile holds, by name. Safe in a signal handler: fixed storage, unlink only.
void RemoveHeldFiles() noexcept;

}  // namespace kesto::engine
