#include "DestinationProblem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace gridexport {

namespace {

// Less than this free while the export wrote: the volume was full when a write failed (the export removes its
// partial grid, so the space is back by the time the program looks).
constexpr std::uint64_t nearlyFullBytes = std::uint64_t{16} << 20;

// The reason in plain words, then the system's.
std::string Reason(int error) {
    const std::string system = std::strerror(error);
    switch (error) {
        case EACCES:
        case EPERM:
            return "no permission to write there (" + system + ")";
        case EROFS:
            return "the volume is read-only (" + system + ")";
        case ENOSPC:
        case EDQUOT:
            return "no space left on the device (" + system + ")";
        default:
            return system;
    }
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

std::string Full(const std::string& grid) { return "cannot write " + grid + ": " + Reason(ENOSPC); }

// A device named as the destination shows its failure again on a one-byte write (/dev/full: ENOSPC); the export
// wrote to it already, so one byte more changes nothing.
std::optional<std::string> DeviceProblem(const std::string& device) {
    const int fd = ::open(device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Reason(errno);
    }
    const char probe = '\n';
    const bool failed = ::write(fd, &probe, 1) < 0;
    const int error = errno;
    ::close(fd);
    if (!failed || error == EAGAIN) {
        return std::nullopt;
    }
    return Reason(error);
}

}  // namespace

std::optional<std::uint64_t> FreeBytesFor(const std::string& path) {
    struct statvfs volume {};
    if (::statvfs(FolderOf(path).c_str(), &volume) != 0) {
        return std::nullopt;
    }
    return std::uint64_t{volume.f_bavail} * volume.f_frsize;
}

std::optional<std::string> DestinationProblem(const std::string& grid, const WriteConditions& conditions) {
    const std::string folder = FolderOf(grid);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return "cannot create " + grid + ": " +
               (errno == ENOENT ? std::string("no such folder") : folder + ": " + Reason(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        return "cannot create " + grid + ": " + folder + " is not a folder";
    }
    if (::stat(grid.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return "cannot create " + grid + ": a folder has that name";
        }
        if (::faccessat(AT_FDCWD, grid.c_str(), W_OK, AT_EACCESS) != 0) {
            return "cannot write " + grid + ": " + Reason(errno);
        }
    } else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return "cannot create " + grid + " in the folder " + folder + ": " + Reason(errno);
    }
    if (conditions.device) {
        if (const std::optional<std::string> reason = DeviceProblem(*conditions.device)) {
            return "cannot write " + grid + ": " + *reason;
        }
        return std::nullopt;
    }
    const std::optional<std::uint64_t> freeNow = FreeBytesFor(grid);
    if ((conditions.leastFreeBytes && *conditions.leastFreeBytes < nearlyFullBytes) ||
        (freeNow && *freeNow < nearlyFullBytes)) {
        return Full(grid);
    }
    return std::nullopt;
}

}  // namespace gridexport
