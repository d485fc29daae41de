#include "StackFolder.h"

#include "DestinationProblem.h"
#include "HiddenNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace gridexport {

namespace fs = std::filesystem;

namespace {

constexpr int nameAttempts = 100;
constexpr long btrfsMagic = 0x9123683E;
constexpr ino_t btrfsSubvolumeRoot = 256;

// A folder's descriptor, closed at the end of the scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

int OpenFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The names in an open folder, without "." and "..".
std::vector<std::pair<std::string, unsigned char>> NamesIn(int folder) {
    std::vector<std::pair<std::string, unsigned char>> names;
    const int copy = ::dup(folder);
    if (copy < 0) {
        throw std::runtime_error("cannot read a folder: " + PlainReason(errno));
    }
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
            if (type == DT_UNKNOWN && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
            }
            names.emplace_back(name, type);
        }
    }
    return names;
}

bool Identity(int folder, const std::string& name, dev_t& device, ino_t& inode) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    device = info.st_dev;
    inode = info.st_ino;
    return true;
}

// Whether `name` is one of the files the run writes or a sidecar that describes an earlier one of its grids.
bool Replaced(const std::string& name, const std::vector<std::string>& written) {
    return std::any_of(written.begin(), written.end(), [&](const std::string& file) {
        return name == file || name == file + ".aux.xml" || name == file + ".ovr";
    });
}

std::string Canonical(const std::string& folder) {
    std::error_code error;
    const fs::path resolved = fs::canonical(fs::absolute(folder, error), error);
    if (error) {
        throw std::runtime_error("cannot resolve the folder " + folder + ": " + error.message());
    }
    return resolved.string();
}

// Whether the file system of `parent` exchanges two folders in one step: tried on two empty folders of our own.
bool ExchangesFolders(int parent) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const std::string first = WorkFolderName(RandomHiddenTag());
        const std::string second = WorkFolderName(RandomHiddenTag());
        if (::mkdirat(parent, first.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        if (::mkdirat(parent, second.c_str(), 0700) != 0) {
            ::unlinkat(parent, first.c_str(), AT_REMOVEDIR);
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        const bool exchanged = ::renameat2(parent, first.c_str(), parent, second.c_str(), RENAME_EXCHANGE) == 0;
        ::unlinkat(parent, first.c_str(), AT_REMOVEDIR);
        ::unlinkat(parent, second.c_str(), AT_REMOVEDIR);
        return exchanged;
    }
    return false;
}

}  // namespace

bool PerFileRoadAsked() {
    const char* asked = std::getenv("GRIDEXPORT_STACK_PER_FILE");
    return asked != nullptr && std::string(asked) == "1";
}

StackFolder::StackFolder(const std::string& folder, const std::vector<std::string>& written, bool perFile)
    : m_folder(folder) {
    const std::string resolved = Canonical(folder);
    m_parent = fs::path(resolved).parent_path().string();
    m_name = fs::path(resolved).filename().string();
    const auto why = [&]() -> std::optional<std::string> {
        if (perFile) {
            return "the exchange of folders is switched off (GRIDEXPORT_STACK_PER_FILE=1)";
        }
        if (m_name.empty() || resolved == "/") {
            return "the folder is the root folder";
        }
        const char* home = std::getenv("HOME");
        std::error_code ignored;
        if (home != nullptr && *home != '\0' && fs::equivalent(resolved, home, ignored)) {
            return "the folder is your home folder";
        }
        struct stat own {};
        struct stat above {};
        if (::stat(resolved.c_str(), &own) != 0 || ::stat(m_parent.c_str(), &above) != 0) {
            return "the folder or its parent cannot be read";
        }
        if (own.st_dev != above.st_dev) {
            return "the folder is a mount point";
        }
        struct statfs system {};
        if (::statfs(resolved.c_str(), &system) == 0 && static_cast<long>(system.f_type) == btrfsMagic &&
            own.st_ino == btrfsSubvolumeRoot) {
            return "the folder is a subvolume";
        }
        const Descriptor own_folder(OpenFolder(resolved));
        if (own_folder.Get() < 0) {
            return "the folder cannot be read: " + PlainReason(errno);
        }
        for (const auto& [name, type] : NamesIn(own_folder.Get())) {
            if (type == DT_DIR && !IsProgramsHiddenName(name)) {
                return "the folder holds the folder " + name;
            }
        }
        const Descriptor parent(OpenFolder(m_parent));
        if (parent.Get() < 0 || !ExchangesFolders(parent.Get())) {
            return "the file system of " + m_parent + " cannot exchange two folders";
        }
        for (int attempt = 0; attempt < nameAttempts && !m_work; ++attempt) {
            m_stagingName = StagingFolderName(RandomHiddenTag());
            try {
                m_work.emplace((fs::path(m_parent) / m_stagingName).string());
            } catch (const std::system_error& failure) {
                if (failure.code().value() != EEXIST) {
                    return "a new folder cannot be made beside it in " + m_parent + ": " +
                           PlainReason(failure.code().value());
                }
            }
        }
        if (!m_work) {
            return "no free name for a new folder in " + m_parent;
        }
        const int mark = ::openat(m_work->Descriptor(), std::string(buildingMarkName).c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (mark < 0) {
            return "a new folder beside it cannot be written: " + PlainReason(errno);
        }
        ::close(mark);
        if (std::optional<std::string> attributes = TakeAttributes()) {
            return attributes;
        }
        return Carry(written);
    };
    m_notWhole = why();
    if (!m_notWhole) {
        return;
    }
    m_work.reset();
    m_carried.clear();
    m_replaced.clear();
    for (int attempt = 0; attempt < nameAttempts && !m_work; ++attempt) {
        try {
            m_work.emplace((fs::path(folder) / WorkFolderName(RandomHiddenTag())).string());
        } catch (const std::system_error& failure) {
            if (failure.code().value() != EEXIST) {
                throw std::runtime_error("cannot write into " + folder + ": " + PlainReason(failure.code().value()));
            }
        }
    }
    if (!m_work) {
        throw std::runtime_error("cannot write into " + folder + ": no free hidden name in it");
    }
}

StackFolder::~StackFolder() = default;

std::optional<std::string> StackFolder::TakeAttributes() const {
    const std::string folder = (fs::path(m_parent) / m_name).string();
    const Descriptor own(OpenFolder(folder));
    struct stat info {};
    if (own.Get() < 0 || ::fstat(own.Get(), &info) != 0) {
        return "the folder cannot be read: " + PlainReason(errno);
    }
    const int staging = m_work->Descriptor();
    if (::fchown(staging, info.st_uid, info.st_gid) != 0 || ::fchmod(staging, info.st_mode & 07777) != 0) {
        return "a new folder cannot take the folder's owner and mode: " + PlainReason(errno);
    }
    // Every extended attribute, the access lists (system.posix_acl_*) among them.
    const ssize_t size = ::flistxattr(own.Get(), nullptr, 0);
    if (size < 0) {
        return errno == ENOTSUP
                   ? std::nullopt
                   : std::optional<std::string>("the folder's attributes cannot be read: " + PlainReason(errno));
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(own.Get(), names.data(), names.size());
    for (std::size_t at = 0; got > 0 && at < static_cast<std::size_t>(got);) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        const ssize_t length = ::fgetxattr(own.Get(), name.c_str(), nullptr, 0);
        std::string value(static_cast<std::size_t>(std::max<ssize_t>(length, 0)), '\0');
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
    for (const auto& [name, type] : NamesIn(own.Get())) {
        Entry entry{name};
        if (IsProgramsHiddenName(name) || !Identity(own.Get(), name, entry.device, entry.inode)) {
            continue;
        }
        if (Replaced(name, written)) {
            m_replaced.push_back(entry);
            continue;
        }
        if (::linkat(own.Get(), name.c_str(), m_work->Descriptor(), name.c_str(), 0) != 0) {
            return "the file " + name + " cannot be linked into a new folder: " + PlainReason(errno);
        }
        m_carried.push_back(entry);
    }
    return std::nullopt;
}

std::vector<std::string> StackFolder::Exchange() {
    const Descriptor parent(OpenFolder(m_parent));
    if (parent.Get() < 0) {
        throw std::runtime_error("cannot put the stack in place in " + m_folder + ": " + PlainReason(errno));
    }
    if (::fsync(m_work->Descriptor()) != 0 && errno != EINVAL) {
        throw std::runtime_error("cannot put the stack in place in " + m_folder + ": " + PlainReason(errno));
    }
    // From here a forced end leaves both folders: the staging folder's name is about to name the old one.
    m_work->Unlist();
    if (::renameat2(parent.Get(), m_stagingName.c_str(), parent.Get(), m_name.c_str(), RENAME_EXCHANGE) != 0) {
        throw std::runtime_error("cannot put the stack in place in " + m_folder + ": " + PlainReason(errno));
    }
    m_work->Keep();
    ::fsync(parent.Get());
    const int newFolder = m_work->Descriptor();
    ::unlinkat(newFolder, std::string(buildingMarkName).c_str(), 0);
    const Descriptor old(
        ::openat(parent.Get(), m_stagingName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (old.Get() < 0) {
        return {};
    }
    std::vector<std::string> notes = CleanOld(old.Get(), newFolder);
    if (::unlinkat(parent.Get(), m_stagingName.c_str(), AT_REMOVEDIR) == 0) {
        ::fsync(parent.Get());
        return notes;
    }
    // Something of a person's is left: the old folder stays, under a name a person sees.
    for (int attempt = 1; attempt < nameAttempts; ++attempt) {
        const std::string kept = m_name + ".earlier" + (attempt == 1 ? std::string() : "-" + std::to_string(attempt));
        if (::renameat2(parent.Get(), m_stagingName.c_str(), parent.Get(), kept.c_str(), RENAME_NOREPLACE) == 0) {
            notes.push_back("the stack's earlier folder holds files that did not go into the new one; it is kept as " +
                            (fs::path(m_parent) / kept).string());
            return notes;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    notes.push_back("the stack's earlier folder holds files that did not go into the new one; it is kept as " +
                    (fs::path(m_parent) / m_stagingName).string());
    return notes;
}

std::vector<std::string> StackFolder::CleanOld(int oldFolder, int newFolder) {
    std::vector<std::string> notes;
    const auto same = [&](const std::vector<Entry>& entries, const Entry& found) {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
            return entry.name == found.name && entry.device == found.device && entry.inode == found.inode;
        });
    };
    for (const auto& [name, type] : NamesIn(oldFolder)) {
        Entry found{name};
        if (!Identity(oldFolder, name, found.device, found.inode)) {
            continue;
        }
        Entry inNew{name};
        const bool taken = Identity(newFolder, name, inNew.device, inNew.inode);
        const bool carried =
            taken && same(m_carried, found) && inNew.device == found.device && inNew.inode == found.inode;
        if (type != DT_DIR && (carried || same(m_replaced, found))) {
            ::unlinkat(oldFolder, name.c_str(), 0);
        } else if (!taken && ::renameat2(oldFolder, name.c_str(), newFolder, name.c_str(), RENAME_NOREPLACE) == 0) {
            notes.push_back(name + " appeared in the folder while the stack was made; it is moved into the new folder");
        }
    }
    return notes;
}

}  // namespace gridexport
