#include "HeldFiles.h"

#include "Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

namespace kesto::engine {

namespace {

// The list that a signal handler reads: fixed slots, each claimed and given back by one atomic step, so that the
// handler never sees a name half written. A file beyond the slots is not listed; the next export of its name
// removes it once its lock is gone.
enum SlotState : int { slotFree, slotWriting, slotListed, slotRemoving };

struct Slot {
    std::atomic<int> state{slotFree};
    std::array<char, PATH_MAX> path{};
};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

constexpr std::size_t slotCount = 1024;
std::array<Slot, slotCount> slots;

// Claims a free slot of `list` for `path`; -1 when none is free (the path is then not listed).
template <std::size_t count>
int List(std::array<Slot, count>& list, const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        int expected = slotFree;
        if (list[i].state.compare_exchange_strong(expected, slotWriting)) {
            std::memcpy(list[i].path.data(), path.c_str(), path.size() + 1);
            list[i].state.store(slotListed);
            return static_cast<int>(i);
        }
    }
    return -1;
}

template <std::size_t count>
void Release(std::array<Slot, count>& list, int slot) {
    if (slot < 0) {
        return;
    }
    int expected = slotListed;
    // A handler that took the slot ends the process; the slot stays its.
    list[static_cast<std::size_t>(slot)].state.compare_exchange_strong(expected, slotFree);
}

// The folders a signal handler empties, in slots as the files': a run holds one or two at a time.
constexpr std::size_t folderSlotCount = 64;
std::array<Slot, folderSlotCount> folderSlots;

struct LinuxDirent {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Unlinks every entry in the open folder `folder` but subfolders that hold anything; false when such a subfolder
// stays or the folder cannot be read. System calls and fixed storage only, for the signal handler too.
bool UnlinkFilesIn(int folder) noexcept {
    bool onlyFiles = true;
    alignas(LinuxDirent) char buffer[4096];
    // Each pass reads from the start again, since unlinking moves the entries that follow.
    for (bool removed = true; removed;) {
        removed = false;
        if (::lseek(folder, 0, SEEK_SET) != 0) {
            return false;
        }
        for (;;) {
            const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (got < 0) {
                return false;
            }
            if (got == 0) {
                break;
            }
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
                at += entry->length;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                    continue;
                }
                // An empty subfolder (a probe that a killed run left) goes too; any other stays.
                if (::unlinkat(folder, name, 0) == 0 ||
                    (errno == EISDIR && ::unlinkat(folder, name, AT_REMOVEDIR) == 0)) {
                    removed = true;
                } else if (errno == ENOTEMPTY || errno == EEXIST) {
                    onlyFiles = false;
                }
            }
        }
    }
    return onlyFiles;
}

// Empties the folder at `path` and removes it; for the signal handler too.
void RemoveFolderByName(const char* path) noexcept {
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    const bool empty = UnlinkFilesIn(folder);
    ::close(folder);
    if (empty) {
        ::rmdir(path);
    }
}

[[noreturn]] void Raise(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Whether `descriptor` is the file at `path` (not a file that took its name since).
bool StillNamed(int descriptor, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// A new file at `path`, locked before its name appears: made unnamed, locked, then linked to the name, which fails
// rather than replace a file. Where the volume makes no unnamed files, it is created and then locked.
int CreateLocked(const std::string& path) {
    const int unnamed = ::open(Platform::ParentFolder(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        ::flock(unnamed, LOCK_EX);
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return unnamed;
        }
        const int error = errno;
        ::close(unnamed);
        // Without /proc the name is made the other way.
        if (error != ENOENT) {
            Raise(error, path);
        }
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        Raise(errno, path);
    }
    const int named = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (named < 0) {
        Raise(errno, path);
    }
    ::flock(named, LOCK_EX);
    return named;
}

std::mutex keptLock;
std::map<std::string, HeldFile>& Kept() {
    static std::map<std::string, HeldFile> kept;
    return kept;
}

}  // namespace

HeldFile::HeldFile(std::string path) : HeldFile(path, CreateLocked(path)) {}

HeldFile::HeldFile(std::string path, int descriptor)
    : m_path(std::move(path)), m_descriptor(descriptor), m_slot(List(slots, m_path)) {}

HeldFile HeldFile::LinkTo(const std::string& existing, std::string path) {
    const int descriptor = ::open(existing.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        Raise(errno, existing);
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        Raise(EINVAL, existing);
    }
    // Never waits: a file that another process locks goes without a second name.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        Raise(error, existing);
    }
    if (::link(existing.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::close(descriptor);
        Raise(error, path);
    }
    HeldFile link(std::move(path), descriptor);
    if (!StillNamed(descriptor, link.Path())) {
        // `existing` was replaced between the opening and the link: the link names another file.
        ::unlink(link.Path().c_str());
        Raise(ESTALE, existing);
    }
    return link;
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_slot(std::exchange(other.m_slot, -1)),
      m_moved(other.m_moved) {}

HeldFile::~HeldFile() {
    if (m_descriptor < 0) {
        return;
    }
    if (!m_moved && StillNamed(m_descriptor, m_path)) {
        ::unlink(m_path.c_str());
    }
    Release(slots, m_slot);
    ::close(m_descriptor);
}

void HeldFile::Moved() noexcept {
    m_moved = true;
    Release(slots, std::exchange(m_slot, -1));
}

bool RemoveIfUnheld(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    bool removed = false;
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        StillNamed(descriptor, path)) {
        removed = ::unlink(path.c_str()) == 0;
    }
    ::close(descriptor);
    return removed;
}

void KeepHeldFile(HeldFile file) {
    const std::lock_guard guard(keptLock);
    std::string path = file.Path();
    Kept().erase(path);
    Kept().emplace(std::move(path), std::move(file));
}

void ReleaseHeldFile(const std::string& path) {
    const std::lock_guard guard(keptLock);
    Kept().erase(path);
}

HeldFolder::HeldFolder(std::string path, unsigned mode) : m_path(std::move(path)) {
    // Between its making and its lock a cleaner of leftovers may take the empty folder: it is made again.
    for (int attempt = 0; m_descriptor < 0; ++attempt) {
        if (::mkdir(m_path.c_str(), static_cast<mode_t>(mode)) != 0 && (errno != EEXIST || attempt == 0)) {
            Raise(errno, m_path);
        }
        const int descriptor = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) {
            if (errno != ENOENT || attempt > 100) {
                Raise(errno, m_path);
            }
            continue;
        }
        // A cleaner holds the lock for a moment at most, and then the folder is gone.
        ::flock(descriptor, LOCK_EX);
        if (StillNamed(descriptor, m_path)) {
            m_descriptor = descriptor;
        } else {
            ::close(descriptor);
        }
    }
    m_slot = List(folderSlots, m_path);
}

HeldFolder::~HeldFolder() {
    Release(folderSlots, m_slot);
    if (!m_kept && StillNamed(m_descriptor, m_path)) {
        if (UnlinkFilesIn(m_descriptor)) {
            ::rmdir(m_path.c_str());
        }
    }
    ::close(m_descriptor);
}

void HeldFolder::Unlist() noexcept { Release(folderSlots, std::exchange(m_slot, -1)); }

void HeldFolder::Keep() noexcept {
    Unlist();
    m_kept = true;
}

bool IsHeld(const std::string& path) {
    const int entry = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (entry < 0) {
        return false;
    }
    struct stat info {};
    const bool held = ::fstat(entry, &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) &&
                      ::flock(entry, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(entry);
    return held;
}

bool RemoveFolderIfUnheld(const std::string& path) {
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return false;
    }
    bool removed = false;
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0 && StillNamed(folder, path) && UnlinkFilesIn(folder)) {
        removed = ::rmdir(path.c_str()) == 0;
    }
    ::close(folder);
    return removed;
}

void RemoveHeldFiles() noexcept {
    for (Slot& slot : slots) {
        int expected = slotListed;
        if (slot.state.compare_exchange_strong(expected, slotRemoving)) {
            ::unlink(slot.path.data());
        }
    }
    for (Slot& slot : folderSlots) {
        int expected = slotListed;
        if (slot.state.compare_exchange_strong(expected, slotRemoving)) {
            RemoveFolderByName(slot.path.data());
        }
    }
}

}  // namespace kesto::engine
