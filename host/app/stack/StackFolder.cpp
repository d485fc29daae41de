/*
 * Puts a run's files into a stack's folder, by one exchange of two folders or file by file. The
 * constructor picks the road: it resolves the folder, looks for a reason against the exchange,
 * stages a full replacement beside it, and falls back to a work folder inside it when a step gives
 * a reason. While staging, each entry is recorded by device and inode, and Exchange writes that
 * record into the folder just before the swap. The cleanup after the swap trusts only the record,
 * so FinishEarlierExchanges can run the same two cleanup steps for a run that was killed between
 * them.
 */
#include "StackFolder.h"

#include "Descriptor.h"
#include "DestinationProblem.h"
#include "HiddenNames.h"
#include "PausePoint.h"
#include "WorkFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace gridexport {

namespace fs = std::filesystem;

namespace {

// Bounds every search for a free name. The loops that count from 1 try 99 names: the bare
// ".earlier", then "-2" up to "-99".
constexpr int nameAttempts = 100;
// The type that statfs gives for btrfs, where the root of a subvolume has the inode number below.
constexpr long btrfsMagic = 0x9123683E;
constexpr ino_t btrfsSubvolumeRoot = 256;

// Gives -1 with errno set when the path is missing or is no folder; callers test the descriptor
// before they use it.
int OpenFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The names in an open folder, without "." and "..".
std::vector<std::pair<std::string, unsigned char>> NamesIn(int folder) {
    std::vector<std::pair<std::string, unsigned char>> names;
    // closedir closes the descriptor that the listing was made from, so the listing gets a
    // duplicate and the caller's stays open. The two share one read position, hence the rewind:
    // without it a second listing of the same folder would start where the first ended.
    const int copy = ::dup(folder);
    if (copy < 0) {
        throw std::runtime_error("cannot read a folder: " + PlainReason(errno));
    }
    // When fdopendir fails the pointer is null and its deleter does not run, so the duplicate is
    // closed by hand.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(copy), ::closedir);
    if (!listing) {
        ::close(copy);
        throw std::runtime_error("cannot read a folder: " + PlainReason(errno));
    }
    ::rewinddir(listing.get());
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            unsigned char type = entry->d_type;
            struct stat info {};
            // Some file systems leave d_type unknown, and stat decides then. A link is not
            // followed and counts as a file, even one that points to a folder; an entry that
            // cannot be read keeps DT_UNKNOWN, which callers treat as not a folder.
            if (type == DT_UNKNOWN && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
            }
            names.emplace_back(name, type);
        }
    }
    return names;
}

using Known = StackFolder::Entry;

// Whether `name` is a grid of the folder that the run does not write, or a file of one (its .prj, its sidecars).
bool OfAnotherGrid(const std::string& name, const std::set<std::string>& otherGrids) {
    if (otherGrids.count(name) > 0) {
        return true;
    }
    const fs::path path(name);
    const std::string extension = path.extension().string();
    // A .prj shares the grid's stem, while the sidecars below append to its whole name. With
    // old.asc among the other grids, old.prj, old.asc.aux.xml and old.asc.ovr all belong to it.
    if ((extension == ".prj" || extension == ".PRJ") &&
        std::any_of(otherGrids.begin(), otherGrids.end(),
                    [&](const std::string& grid) { return fs::path(grid).stem() == path.stem(); })) {
        return true;
    }
    return std::any_of(otherGrids.begin(), otherGrids.end(),
                       [&](const std::string& grid) { return name == grid + ".aux.xml" || name == grid + ".ovr"; });
}

// The grids of the folder `folder` that the run, writing `written`, does not write.
std::set<std::string> OtherGrids(const std::vector<std::pair<std::string, unsigned char>>& names,
                                 const std::vector<std::string>& written) {
    std::set<std::string> grids;
    for (const auto& [name, type] : names) {
        // The extension is compared in lower case, so DEM.ASC counts as a grid. The names in
        // `written` are compared exactly: a run that writes dem.asc leaves DEM.ASC as another
        // grid.
        std::string extension = fs::path(name).extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (type != DT_DIR && extension == ".asc" && !IsProgramsHiddenName(name) &&
            std::find(written.begin(), written.end(), name) == written.end()) {
            grids.insert(name);
        }
    }
    return grids;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): what stat gives, in its order
bool Identity(int folder, const std::string& name, dev_t& device, ino_t& inode) {
    struct stat info {};
    // A link is identified as itself, not as its target. On failure `device` and `inode` stay
    // untouched.
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    device = info.st_dev;
    inode = info.st_ino;
    return true;
}

// Whether `name` is one of the files the run writes or a sidecar that describes an earlier one of its grids.
bool Replaced(const std::string& name, const std::vector<std::string>& written) {
    // A .prj counts only when the run writes it itself: for written dem.asc, dem.asc.ovr is
    // replaced but dem.prj is not, unless it is in `written` too.
    return std::any_of(written.begin(), written.end(), [&](const std::string& file) {
        return name == file || name == file + ".aux.xml" || name == file + ".ovr";
    });
}

// Gives an empty text when the file cannot be opened; ReadList refuses that for want of its first
// line.
std::string ReadSmallFile(const std::string& path) {
    std::string text;
    // O_NONBLOCK keeps the open from waiting when a pipe stands under the name, and O_NOFOLLOW
    // refuses a link there.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    const Descriptor file(fd);
    char buffer[4096];
    // Stops at 16 MiB, so an oversized file cannot fill the memory.
    for (ssize_t got = 0; (got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1U << 24);) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// Resolves links, so that the parent and the name are those of the real folder: exchanging through
// a link's own name would swap the link and not the folder. The folder must exist.
std::string Canonical(const std::string& folder) {
    std::error_code error;
    const fs::path resolved = fs::canonical(fs::absolute(folder, error), error);
    if (error) {
        throw std::runtime_error("cannot resolve the folder " + folder + ": " + error.message());
    }
    return resolved.string();
}

// Whether the file system of `folder` (the staging folder, which no other run touches) exchanges two folders in
// one step: tried on two empty folders in it.
bool ExchangesFolders(int folder) {
    const char* first = "probe-a";
    const char* second = "probe-b";
    if (::mkdirat(folder, first, 0700) != 0) {
        return false;
    }
    if (::mkdirat(folder, second, 0700) != 0) {
        ::unlinkat(folder, first, AT_REMOVEDIR);
        return false;
    }
    // Both names exist whether or not the exchange worked, so the same two removals tidy up in
    // either case.
    const bool exchanged = ::renameat2(folder, first, folder, second, RENAME_EXCHANGE) == 0;
    ::unlinkat(folder, first, AT_REMOVEDIR);
    ::unlinkat(folder, second, AT_REMOVEDIR);
    return exchanged;
}

// The list of what the new folder replaces, one entry a line: its kind ("c", "r", "p"), the device, the
// inode, the name's length and the name.
std::string ListText(const std::string& folderName, const std::vector<Known>& entries) {
    // The length stands before each name because a file name may hold spaces and even line breaks.
    // A replaced dem.asc on device 66 with inode 1234 gives "r 66 1234 7 dem.asc".
    std::string text = "gridexport replaced\n" + std::to_string(folderName.size()) + " " + folderName + "\n";
    for (const Known& entry : entries) {
        text += std::string(1, entry.kind) + " " + std::to_string(entry.device) + " " + std::to_string(entry.inode) +
                " " + std::to_string(entry.name.size()) + " " + entry.name + "\n";
    }
    return text;
}

// Reads back what ListText wrote. On false, `entries` may already hold the entries before the bad
// one, so the caller must drop them.
bool ReadList(const std::string& text, std::string& folderName, std::vector<Known>& entries) {
    std::size_t at = 0;
    // Gives the text up to the next space or line break and steps past it. With neither left it
    // gives an empty word, which the checks below refuse.
    const auto word = [&]() {
        const std::size_t end = text.find_first_of(" \n", at);
        if (end == std::string::npos) {
            at = text.size();
            return std::string();
        }
        std::string found = text.substr(at, end - at);
        at = end + 1;
        return found;
    };
    const auto name = [&](std::string& into) {
        const std::string length = word();
        if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        const std::size_t size = std::stoul(length);
        // The name must end exactly at a line break. For "7 dem.asc" `at` stands on the d, the
        // break is expected 7 further on, and `at` then moves by 8. A list cut off within a name
        // fails here.
        if (at + size >= text.size() || text[at + size] != '\n') {
            return false;
        }
        into = text.substr(at, size);
        at += size + 1;
        return true;
    };
    if (text.rfind("gridexport replaced\n", 0) != 0) {
        return false;
    }
    at = std::string("gridexport replaced\n").size();
    if (!name(folderName)) {
        return false;
    }
    while (at < text.size()) {
        Known entry;
        const std::string kind = word();
        const std::string device = word();
        const std::string inode = word();
        // name() moves `at`, so it has to come last, after the three words before it are read.
        if ((kind != "c" && kind != "r" && kind != "p") || device.empty() || inode.empty() ||
            device.find_first_not_of("0123456789") != std::string::npos ||
            inode.find_first_not_of("0123456789") != std::string::npos || !name(entry.name)) {
            return false;
        }
        entry.kind = kind.front();
        entry.device = static_cast<dev_t>(std::stoull(device));
        entry.inode = static_cast<ino_t>(std::stoull(inode));
        entries.push_back(std::move(entry));
    }
    return true;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where, then what
void WriteList(int folder, const std::string& name, const std::string& text) {
    // O_EXCL makes this fail rather than write over a file that already has the name.
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error(PlainReason(errno));
    }
    const Descriptor file(fd);
    // A write may take only part of the text, so each round goes on from `done`. A write of
    // nothing counts as a failure, or the loop would not end.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            throw std::runtime_error(PlainReason(errno));
        }
        done += static_cast<std::size_t>(wrote);
    }
    // The list has to be on disk before the folders are exchanged, since a later run finds the
    // unfinished cleanup by it. EINVAL means that the file system does not sync such a file, and
    // is accepted.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        throw std::runtime_error(PlainReason(errno));
    }
}

// Takes away from the earlier folder `oldFolder` what `newFolder` replaced (the grids the run replaced and their
// sidecars, the links it carried, each checked by device and inode) and moves in what appeared since, never over
// a name that is there; gives the notes of what it moved.
std::vector<std::string> CleanOld(int oldFolder, int newFolder, const std::vector<Known>& known) {
    std::vector<std::string> notes;
    for (const auto& [name, type] : NamesIn(oldFolder)) {
        Known found{name};
        // The entry may have gone since the folder was listed.
        if (!Identity(oldFolder, name, found.device, found.inode)) {
            continue;
        }
        // The list stays until TakeAwayOld, so that a cleanup interrupted here can still be
        // finished by a later run.
        if (IsReplacedListName(name)) {
            continue;
        }
        Known inNew{name};
        const bool taken = Identity(newFolder, name, inNew.device, inNew.inode);
        // Device and inode must match as well as the name. If someone put a new dem.asc in place
        // of the one the run recorded, it has another inode, is not listed, and is not deleted.
        const auto listed = std::find_if(known.begin(), known.end(), [&](const Known& entry) {
            return entry.name == found.name && entry.device == found.device && entry.inode == found.inode;
        });
        // A carried entry may go only while the new folder holds the same file under that name;
        // otherwise this link could be the last one to its content. A replaced grid needs no such
        // check.
        const bool same = listed != known.end() &&
                          (listed->kind == 'r' || (listed->kind == 'c' && taken && inNew.device == found.device &&
                                                   inNew.inode == found.inode));
        // Another grid stays where it is; being left over, it makes TakeAwayOld keep the earlier
        // folder.
        if (listed != known.end() && listed->kind == 'p') {
            continue;
        }
        // An entry that is neither deleted nor moved, because its name is taken in the new folder,
        // stays in the earlier one. RENAME_NOREPLACE also covers a name that appears there after
        // the check above.
        if (type != DT_DIR && same) {
            ::unlinkat(oldFolder, name.c_str(), 0);
        } else if (!taken && ::renameat2(oldFolder, name.c_str(), newFolder, name.c_str(), RENAME_NOREPLACE) == 0) {
            notes.push_back(name + " appeared in the folder while the stack was made; it is moved into the new folder");
        }
    }
    return notes;
}

// Removes the earlier folder `oldName` in `parent` when nothing is left in it but the list; otherwise keeps it
// under a name a person sees, beside the stack's folder `folderName`.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the earlier folder, then the stack's
void TakeAwayOld(int parent, int oldFolder, const std::string& oldName, const std::string& parentPath,
                 const std::string& folderName, std::vector<std::string>& notes) {
    // The list goes only now, when CleanOld is through, and it has to go before the removal below,
    // which works on an empty folder only.
    for (const auto& [name, type] : NamesIn(oldFolder)) {
        if (IsReplacedListName(name)) {
            ::unlinkat(oldFolder, name.c_str(), 0);
        }
    }
    // The system itself refuses to remove a folder that still holds something, so a file that
    // arrives at the last moment is not lost.
    if (::unlinkat(parent, oldName.c_str(), AT_REMOVEDIR) == 0) {
        ::fsync(parent);
        return;
    }
    // Tries stack.earlier, stack.earlier-2 and so on for a folder named stack. If no rename works
    // the folder keeps its staging name, and the note gives that one.
    std::string kept = oldName;
    for (int attempt = 1; attempt < nameAttempts; ++attempt) {
        const std::string name =
            folderName + ".earlier" + (attempt == 1 ? std::string() : "-" + std::to_string(attempt));
        if (::renameat2(parent, oldName.c_str(), parent, name.c_str(), RENAME_NOREPLACE) == 0) {
            kept = name;
            break;
        }
        // Only a taken name is worth another try; any other error would meet the next name too.
        if (errno != EEXIST) {
            break;
        }
    }
    notes.push_back("the stack's earlier folder holds files that did not go into the new one; it is kept as " +
                    (fs::path(parentPath) / kept).string());
}

// Why the folder `resolved` (its parent `parent`) cannot be exchanged for a new one; nothing when it can.
std::optional<std::string> WhyNoExchange(const std::string& resolved, const std::string& parent) {
    if (fs::path(resolved).filename().empty() || resolved == "/") {
        return "the folder is the root folder";
    }
    const char* home = std::getenv("HOME");
    std::error_code ignored;
    // Compares the folders themselves and not their paths, so a home reached through a link is
    // recognised. An error counts as not equal.
    if (home != nullptr && *home != '\0' && fs::equivalent(resolved, home, ignored)) {
        return "the folder is your home folder";
    }
    struct stat own {};
    struct stat above {};
    if (::stat(resolved.c_str(), &own) != 0 || ::stat(parent.c_str(), &above) != 0) {
        return "the folder or its parent cannot be read";
    }
    // A folder on another device than its parent is the root of a mount, which cannot be renamed.
    if (own.st_dev != above.st_dev) {
        return "the folder is a mount point";
    }
    struct statfs system {};
    if (::statfs(resolved.c_str(), &system) == 0 && static_cast<long>(system.f_type) == btrfsMagic &&
        own.st_ino == btrfsSubvolumeRoot) {
        return "the folder is a subvolume";
    }
    const Descriptor inside(OpenFolder(resolved));
    if (inside.Get() < 0) {
        return "the folder cannot be read: " + PlainReason(errno);
    }
    // A folder cannot be hard-linked, so Carry could not take a subfolder along. The program's own
    // hidden folders do not count, as Carry passes over them.
    for (const auto& [name, type] : NamesIn(inside.Get())) {
        if (type == DT_DIR && !IsProgramsHiddenName(name)) {
            return "the folder holds the folder " + name;
        }
    }
    return std::nullopt;
}

}  // namespace

// Only the exact value 1 switches; unset, empty or "true" leaves the exchange road open.
bool PerFileRoadAsked() {
    const char* asked = std::getenv("GRIDEXPORT_STACK_PER_FILE");
    return asked != nullptr && std::string(asked) == "1";
}

// The order matters: WhyNoExchange only looks, and Stage, which creates a folder, runs only when
// no reason was found. A reason from either leads to the per-file road instead of an error.
StackFolder::StackFolder(const std::string& folder, const std::vector<std::string>& written, bool perFile, bool prune)
    : m_folder(folder), m_written(written), m_prune(prune) {
    const std::string resolved = Canonical(folder);
    m_parent = fs::path(resolved).parent_path().string();
    m_name = fs::path(resolved).filename().string();
    m_notWhole = perFile ? std::optional<std::string>(
                               "the exchange of folders is switched off "
                               "(GRIDEXPORT_STACK_PER_FILE=1)")
                         : WhyNoExchange(resolved, m_parent);
    if (!m_notWhole) {
        m_notWhole = Stage(written);
    }
    if (!m_notWhole) {
        return;
    }
    // Stage may have stopped half way, so its folder and the entries recorded so far are dropped
    // before the work folder takes their place.
    m_work.reset();
    m_entries.clear();
    MakeWorkFolder(folder, m_work);
}

StackFolder::~StackFolder() = default;

// Gives a reason instead of raising when a step is refused, so that the constructor can fall back.
// m_work stays set after a late failure; the constructor resets it.
std::optional<std::string> StackFolder::Stage(const std::vector<std::string>& written) {
    for (int attempt = 0; attempt < nameAttempts && !m_work; ++attempt) {
        m_stagingName = StagingFolderName(RandomHiddenTag());
        try {
            m_work.emplace((fs::path(m_parent) / m_stagingName).string());
        } catch (const std::system_error& failure) {
            // A taken name leads to another random tag; any other error, such as a parent that may
            // not be written to, ends the search at once.
            if (failure.code().value() != EEXIST) {
                return "a new folder cannot be made beside it in " + m_parent + ": " +
                       PlainReason(failure.code().value());
            }
        }
    }
    if (!m_work) {
        return "no free name for a new folder in " + m_parent;
    }
    // Marked first, so that whatever a killed run left in it is taken for its own.
    const int mark = ::openat(m_work->Descriptor(), std::string(buildingMarkName).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (mark < 0) {
        return "a new folder beside it cannot be written: " + PlainReason(errno);
    }
    ::close(mark);
    if (!ExchangesFolders(m_work->Descriptor())) {
        return "the file system of " + m_parent + " cannot exchange two folders";
    }
    if (std::optional<std::string> attributes = TakeAttributes()) {
        return attributes;
    }
    return Carry(written);
}

std::optional<std::string> StackFolder::TakeAttributes() const {
    const std::string folder = (fs::path(m_parent) / m_name).string();
    const Descriptor own(OpenFolder(folder));
    struct stat info {};
    if (own.Get() < 0 || ::fstat(own.Get(), &info) != 0) {
        return "the folder cannot be read: " + PlainReason(errno);
    }
    const int staging = m_work->Descriptor();
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a folder's
    // 042775 becomes 02775.
    if (::fchown(staging, info.st_uid, info.st_gid) != 0 || ::fchmod(staging, info.st_mode & 07777) != 0) {
        return "a new folder cannot take the folder's owner and mode: " + PlainReason(errno);
    }
    // Every extended attribute, the access lists (system.posix_acl_*) among them.
    const ssize_t size = ::flistxattr(own.Get(), nullptr, 0);
    // A file system without extended attributes has none to copy, which is no reason against the
    // exchange.
    if (size < 0) {
        return errno == ENOTSUP
                   ? std::nullopt
                   : std::optional<std::string>("the folder's attributes cannot be read: " + PlainReason(errno));
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(own.Get(), names.data(), names.size());
    // The names come as one block, each ended by a zero byte. In "user.a", zero, "user.b", zero,
    // the second name starts at 6 + 1 = 7.
    for (std::size_t at = 0; got > 0 && at < static_cast<std::size_t>(got);) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        const ssize_t length = ::fgetxattr(own.Get(), name.c_str(), nullptr, 0);
        std::string value(static_cast<std::size_t>(std::max<ssize_t>(length, 0)), '\0');
        // One attribute that cannot be read or set rules out the exchange, since the new folder
        // would differ from the old, for instance in who may open it.
        if (length < 0 || ::fgetxattr(own.Get(), name.c_str(), value.data(), value.size()) < 0 ||
            ::fsetxattr(staging, name.c_str(), value.data(), value.size(), 0) != 0) {
            return "a new folder cannot take the folder's attribute " + name + ": " + PlainReason(errno);
        }
    }
    return std::nullopt;
}

std::optional<std::string> StackFolder::Carry(const std::vector<std::string>& written) {
    const Descriptor own(OpenFolder((fs::path(m_parent) / m_name).string()));
    if (own.Get() < 0) {
        return "the folder cannot be read: " + PlainReason(errno);
    }
    const auto names = NamesIn(own.Get());
    // Without prune the set is empty, so no entry becomes 'p' and other grids are carried like any
    // file.
    const std::set<std::string> others = m_prune ? OtherGrids(names, written) : std::set<std::string>();
    for (const auto& [name, type] : names) {
        Entry entry{name};
        // The program's own hidden entries are neither linked nor recorded.
        if (IsProgramsHiddenName(name) || !Identity(own.Get(), name, entry.device, entry.inode)) {
            continue;
        }
        // Replaced is asked first: a dem.prj that the run writes is 'r' even when DEM's sibling
        // dem.ASC is another grid with the same stem.
        entry.kind = Replaced(name, written) ? 'r' : OfAnotherGrid(name, others) ? 'p' : 'c';
        // The link shares the inode with the original, which CleanOld later compares. Flag 0 links
        // a symbolic link itself and not its target.
        if (entry.kind == 'c' && ::linkat(own.Get(), name.c_str(), m_work->Descriptor(), name.c_str(), 0) != 0) {
            return "the file " + name + " cannot be linked into a new folder: " + PlainReason(errno);
        }
        m_entries.push_back(entry);
    }
    return std::nullopt;
}

std::vector<std::string> StackFolder::PruneOthers() const {
    std::vector<std::string> notes;
    const Descriptor own(OpenFolder(m_folder));
    const std::string resolved = Canonical(m_folder);
    const Descriptor parent(OpenFolder(fs::path(resolved).parent_path().string()));
    if (own.Get() < 0 || parent.Get() < 0) {
        return notes;
    }
    const auto names = NamesIn(own.Get());
    const std::set<std::string> others = OtherGrids(names, m_written);
    std::vector<std::string> moving;
    for (const auto& [name, type] : names) {
        if (type != DT_DIR && OfAnotherGrid(name, others)) {
            moving.push_back(name);
        }
    }
    if (moving.empty()) {
        return notes;
    }
    const std::string base = fs::path(resolved).filename().string() + ".earlier";
    std::string kept;
    for (int attempt = 1; attempt < nameAttempts && kept.empty(); ++attempt) {
        const std::string name = base + (attempt == 1 ? std::string() : "-" + std::to_string(attempt));
        if (::mkdirat(parent.Get(), name.c_str(), 0777) == 0) {
            kept = name;
        } else if (errno != EEXIST) {
            break;
        }
    }
    // With no folder made the descriptor is -1; nothing is then moved, and every file is counted
    // as staying.
    const Descriptor earlier(kept.empty() ? -1 : ::openat(parent.Get(), kept.c_str(), O_RDONLY | O_DIRECTORY));
    std::size_t moved = 0;
    for (const std::string& name : moving) {
        // Adds 1 for each file moved and 0 for each refused. With 5 to move and 3 moved, the notes
        // below tell of 3 moved and 2 that stay.
        moved += earlier.Get() >= 0 &&
                 ::renameat2(own.Get(), name.c_str(), earlier.Get(), name.c_str(), RENAME_NOREPLACE) == 0;
    }
    const std::string where = (fs::path(resolved).parent_path() / kept).string();
    // The new folder took nothing, so it is removed again.
    if (moved == 0 && !kept.empty()) {
        ::unlinkat(parent.Get(), kept.c_str(), AT_REMOVEDIR);
    }
    if (moved > 0) {
        notes.push_back("moved " + std::to_string(moved) + " files of grids that this run did not write into " + where);
    }
    if (moved < moving.size()) {
        notes.push_back(std::to_string(moving.size() - moved) + " files of grids that this run did not write stay in " +
                        m_folder + ": they cannot be moved beside it");
    }
    return notes;
}

std::vector<std::string> StackFolder::Exchange() {
    const std::string failed = "cannot put the stack in place in " + m_folder + ": ";
    const Descriptor parent(OpenFolder(m_parent));
    // A descriptor follows its folder through the exchange: `own` is the stack's folder now and
    // the earlier folder afterwards, while the descriptor of m_work comes to mean the new one. The
    // cleanup below relies on this.
    const Descriptor own(OpenFolder((fs::path(m_parent) / m_name).string()));
    if (parent.Get() < 0 || own.Get() < 0) {
        throw std::runtime_error(failed + PlainReason(errno));
    }
    // The links and files must be on disk in the new folder before it takes the stack's name, or a
    // power cut could leave that name on an incomplete folder.
    if (::fsync(m_work->Descriptor()) != 0 && errno != EINVAL) {
        throw std::runtime_error(failed + PlainReason(errno));
    }
    const std::vector<Known>& known = m_entries;
    // Written into the folder before the exchange, so that it stands in the earlier folder after it.
    const std::string list = ReplacedListName(m_stagingName.substr(hiddenMark.size(), hiddenTagLength));
    try {
        WriteList(own.Get(), list, ListText(m_name, known));
    } catch (const std::runtime_error& failure) {
        throw std::runtime_error(failed + failure.what());
    }
    // From here a forced end leaves both folders: the staging folder's name is about to name the old one.
    m_work->Unlist();
    if (::renameat2(parent.Get(), m_stagingName.c_str(), parent.Get(), m_name.c_str(), RENAME_EXCHANGE) != 0) {
        // Saved first, because removing the list may change errno.
        const int error = errno;
        ::unlinkat(own.Get(), list.c_str(), 0);
        throw std::runtime_error(failed + PlainReason(error));
    }
    m_work->Keep();
    ::fsync(parent.Get());
    const int newFolder = m_work->Descriptor();
    ::unlinkat(newFolder, std::string(buildingMarkName).c_str(), 0);
    PausePoint("swapped");
    std::vector<std::string> notes = CleanOld(own.Get(), newFolder, known);
    TakeAwayOld(parent.Get(), own.Get(), m_stagingName, m_parent, m_name, notes);
    return notes;
}

std::vector<std::string> FinishEarlierExchanges(const std::string& folder) {
    std::vector<std::string> notes;
    const std::string resolved = Canonical(folder);
    const std::string parentPath = fs::path(resolved).parent_path().string();
    const std::string name = fs::path(resolved).filename().string();
    const Descriptor parent(OpenFolder(parentPath));
    const Descriptor own(OpenFolder(resolved));
    if (parent.Get() < 0 || own.Get() < 0) {
        return notes;
    }
    for (const auto& [entry, type] : NamesIn(parent.Get())) {
        // A staging folder that is held belongs to a run still at work and is left alone.
        if (type != DT_DIR || !IsStagingFolderName(entry) || kesto::engine::IsHeld(parentPath + "/" + entry)) {
            continue;
        }
        const Descriptor old(::openat(parent.Get(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (old.Get() < 0) {
            continue;
        }
        const std::string list = ReplacedListName(entry.substr(hiddenMark.size(), hiddenTagLength));
        std::error_code unreadable;
        const std::string listPath = parentPath + "/" + entry + "/" + list;
        // The list is written into the stack's folder, so it stands under a staging name only once
        // the exchange has happened. A staging folder without it is not one to finish here.
        if (!fs::is_regular_file(listPath, unreadable)) {
            continue;
        }
        std::string folderName;
        std::vector<Known> known;
        // Stacks side by side share this parent, so the name in the list tells whose earlier
        // folder this is.
        if (!ReadList(ReadSmallFile(listPath), folderName, known) || folderName != name) {
            continue;
        }
        // Starting over is harmless: what the interrupted run already removed or moved no longer
        // appears in the earlier folder's listing.
        std::vector<std::string> done = CleanOld(old.Get(), own.Get(), known);
        TakeAwayOld(parent.Get(), old.Get(), entry, parentPath, name, done);
        notes.push_back("finished putting in place the stack that an interrupted run exchanged for " + resolved);
        notes.insert(notes.end(), done.begin(), done.end());
    }
    return notes;
}

}  // namespace gridexport
