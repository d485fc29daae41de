#include "HiddenOutputs.h"

#include "DestinationProblem.h"
#include "HiddenNames.h"
#include "Platform.h"
#include "ReprojectedCopyName.h"
#include "SystemString.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace gridexport {

namespace {

constexpr int reserveAttempts = 100;
constexpr int turnAttempts = 1000;

std::string WithExtension(const std::string& path, const char16_t* extension) {
    return Utf16ToUtf8(Platform::ReplaceExtension(Utf8ToUtf16(path), extension));
}

// A held file at `path`, or the system's error (EEXIST when the name is taken).
std::optional<kesto::engine::HeldFile> CreateHeld(const std::string& path, int& error) {
    try {
        return std::optional<kesto::engine::HeldFile>(std::in_place, path);
    } catch (const std::system_error& failure) {
        error = failure.code().value();
        return std::nullopt;
    }
}

// A hidden second name of the earlier grid at `grid`, which keeps its data alive while the new grid replaces it;
// nothing when there is no earlier grid or the volume takes no such name (the renames are then only slower).
std::optional<kesto::engine::HeldFile> KeepAlive(const std::string& grid) {
    struct stat info {};
    if (::lstat(grid.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1) {
        return std::nullopt;
    }
    const std::filesystem::path final(grid);
    for (int attempt = 0; attempt < reserveAttempts; ++attempt) {
        const std::string link =
            (final.parent_path() / (HiddenStem(final.stem().string(), RandomHiddenTag()) + ".asc")).string();
        try {
            return kesto::engine::HeldFile::LinkTo(grid, link);
        } catch (const std::system_error& failure) {
            if (failure.code().value() != EEXIST) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// The folder of the outputs locked for the length of the scope: two exports of one destination put their pairs
// in place in turn, so that neither ends with one file of each. Another export holds the lock for microseconds;
// a folder that some other program keeps locked is only waited for a moment.
class FolderTurn {
public:
    explicit FolderTurn(const std::string& folder)
        : m_descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        for (int attempt = 0; m_descriptor >= 0 && attempt < turnAttempts; ++attempt) {
            if (::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;
    ~FolderTurn() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }

private:
    int m_descriptor;
};

// Makes the data and the name of `path` durable, so that a power cut after the rename finds the whole file.
void Flush(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot write " + path + ": " + PlainReason(errno));
    }
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // A file system that cannot sync (EINVAL: a pipe or a special file system) has nothing to lose on a power cut.
    if (result != 0 && error != EINVAL && error != EROFS) {
        throw std::runtime_error("cannot write " + path + ": " + PlainReason(error));
    }
}

void FlushFolder(const std::string& file) {
    const int fd = ::open(Platform::ParentFolder(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void ReplaceText(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

HiddenOutputs::HiddenOutputs(const std::string& dest)
    : m_dest(dest), m_grid(WithExtension(dest, u".asc")), m_projection(WithExtension(dest, u".prj")) {}

HiddenOutputs::~HiddenOutputs() { Discard(); }

void HiddenOutputs::Reserve() {
    for (const std::string* name : {&m_grid, &m_projection}) {
        if (std::optional<std::string> problem = NameProblem(*name)) {
            throw std::runtime_error(*problem);
        }
    }
    const std::filesystem::path final(m_grid);
    const std::filesystem::path folder = final.parent_path();
    const std::string stem = final.stem().string();
    for (int attempt = 0; attempt < reserveAttempts; ++attempt) {
        const std::string hidden = (folder / (HiddenStem(stem, RandomHiddenTag()) + ".gridexport")).string();
        // The names the module gives the two files of that destination.
        const std::string grid = WithExtension(hidden, u".asc");
        const std::string projection = WithExtension(hidden, u".prj");
        int error = 0;
        std::optional<kesto::engine::HeldFile> heldGrid = CreateHeld(grid, error);
        if (!heldGrid && error != EEXIST) {
            throw std::runtime_error("cannot create " + m_grid + ": " + PlainReason(error));
        }
        std::optional<kesto::engine::HeldFile> heldProjection =
            heldGrid ? CreateHeld(projection, error) : std::optional<kesto::engine::HeldFile>();
        if (heldGrid && !heldProjection && error != EEXIST) {
            throw std::runtime_error("cannot create " + m_projection + ": " + PlainReason(error));
        }
        if (!heldProjection) {
            continue;
        }
        m_heldGrid.emplace(std::move(*heldGrid));
        m_heldProjection.emplace(std::move(*heldProjection));
        m_hiddenStem = hidden;
        m_hiddenGrid = grid;
        m_hiddenProjection = projection;
        return;
    }
    throw std::runtime_error("cannot create " + m_grid + ": no free hidden name in its folder");
}

bool HiddenOutputs::ProjectionWritten() const {
    struct stat info {};
    return !m_hiddenProjection.empty() && ::stat(m_hiddenProjection.c_str(), &info) == 0 && info.st_size > 0;
}

void HiddenOutputs::BeginWriteBack() const {
    const int fd = ::open(m_hiddenGrid.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Only a hint: the flush before the rename reports what fails.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    }
}

std::vector<std::string> HiddenOutputs::RemoveLeftovers() const {
    const std::filesystem::path final(m_grid);
    const std::string folder = Platform::ParentFolder(m_grid);
    const std::string stem = final.stem().string();
    std::vector<std::string> removed;
    std::error_code unreadable;
    for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
        const std::string name = entry.path().filename().string();
        // The reprojection's copies and a stack's recipe under way belong to the folder, not to one name.
        const bool copy = kesto::engine::IsReprojectedCopyName(name);
        if ((copy || IsHiddenRecipeName(name) || IsHiddenNameOf(name, stem)) &&
            kesto::engine::RemoveIfUnheld(entry.path().string())) {
            removed.push_back(name);
            if (copy) {
                ::unlink((entry.path().string() + ".aux.xml").c_str());
            }
        }
    }
    return removed;
}

HiddenOutputs::Placed HiddenOutputs::PutInPlace() {
    Placed placed;
    const bool withProjection = ProjectionWritten();
    Flush(m_hiddenGrid);
    if (withProjection) {
        Flush(m_hiddenProjection);
    }
    // Ends after the renames: the earlier grid's pages are freed once the new pair is in place.
    std::optional<kesto::engine::HeldFile> earlierGrid = KeepAlive(m_grid);
    {
        const FolderTurn turn(Platform::ParentFolder(m_grid));
        if (::rename(m_hiddenGrid.c_str(), m_grid.c_str()) != 0) {
            throw std::runtime_error("cannot put " + m_grid + " in place: " + PlainReason(errno));
        }
        m_heldGrid->Moved();
        placed.files.push_back(m_grid);
        struct stat info {};
        if (withProjection) {
            if (::rename(m_hiddenProjection.c_str(), m_projection.c_str()) != 0) {
                throw std::runtime_error("cannot put " + m_projection + " in place: " + PlainReason(errno));
            }
            m_heldProjection->Moved();
            placed.files.push_back(m_projection);
        } else if (::lstat(m_projection.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
                   ::unlink(m_projection.c_str()) == 0) {
            placed.staleProjection = m_projection;
        }
    }
    FlushFolder(m_grid);
    Discard();
    return placed;
}

std::string HiddenOutputs::AsFinal(std::string text) const {
    ReplaceText(text, m_hiddenGrid, m_grid);
    ReplaceText(text, m_hiddenProjection, m_projection);
    ReplaceText(text, m_hiddenStem, m_dest);
    return text;
}

void HiddenOutputs::Discard() noexcept {
    m_heldGrid.reset();
    m_heldProjection.reset();
}

}  // namespace gridexport
