#include "FolderHold.h"

#include "DestinationProblem.h"
#include "HeldFiles.h"
#include "HiddenNames.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace gridexport {

namespace {

// A stack that exchanges the folder under the name between the opening and the lock: open again.
constexpr int holdAttempts = 10;
// Other single exports hold the folder alone for the microseconds of their renames.
constexpr int turnAttempts = 2000;

std::runtime_error Taken(const std::string& folder) {
    return std::runtime_error("another gridexport run is writing into " + folder +
                              "; run again when it has ended (two runs never write into one folder at once)");
}

bool SameFolder(int descriptor, const std::string& folder) {
    struct stat held {};
    struct stat named {};
    return ::fstat(descriptor, &held) == 0 && ::stat(folder.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// The lock of a hold: a stack's at once or never; a single export's waits out other single exports' turns, which
// last a moment (a stack that holds the folder holds it for long).
bool Lock(int descriptor, FolderHold::Kind kind) {
    if (kind == FolderHold::Kind::sole) {
        return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    }
    for (int attempt = 0; attempt < turnAttempts; ++attempt) {
        if (::flock(descriptor, LOCK_SH | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    errno = EWOULDBLOCK;
    return false;
}

// A single export's work folder that a living run holds.
bool HoldsRunningExport(const std::string& folder) {
    std::error_code unreadable;
    for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
        if (IsWorkFolderName(entry.path().filename().string()) && kesto::engine::IsHeld(entry.path().string())) {
            return true;
        }
    }
    return false;
}

}  // namespace

FolderHold::FolderHold(const std::string& folder, Kind kind) : m_folder(folder), m_kind(kind) {
    for (int attempt = 0; attempt < holdAttempts; ++attempt) {
        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) {
            throw std::runtime_error("cannot open the folder " + folder + ": " + PlainReason(errno));
        }
        if (!Lock(descriptor, kind)) {
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK) {
                throw Taken(folder);
            }
            throw std::runtime_error("cannot lock the folder " + folder + ": " + PlainReason(error));
        }
        if (!SameFolder(descriptor, folder)) {
            ::close(descriptor);
            continue;
        }
        if (kind == Kind::shared) {
            ::close(descriptor);
            return;
        }
        if (HoldsRunningExport(folder)) {
            ::close(descriptor);
            throw Taken(folder);
        }
        m_descriptor = descriptor;
        return;
    }
    throw Taken(folder);
}

FolderHold::~FolderHold() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

FolderHold::Turn::Turn(const std::optional<FolderHold>& held) {
    if (!held || held->m_kind == Kind::sole) {
        return;
    }
    const FolderHold& hold = *held;
    m_descriptor = ::open(hold.m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int attempt = 0; m_descriptor >= 0 && attempt < turnAttempts; ++attempt) {
        if (::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
            if (SameFolder(m_descriptor, hold.m_folder)) {
                return;
            }
            break;
        }
        if (errno != EWOULDBLOCK) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
    throw Taken(hold.m_folder);
}

FolderHold::Turn::~Turn() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

}  // namespace gridexport
