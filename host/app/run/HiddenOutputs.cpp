#include "HiddenOutputs.h"

#include "DestinationProblem.h"
#include "HiddenNames.h"
#include "Platform.h"
#include "SystemString.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace gridexport {

namespace {

constexpr int reserveAttempts = 100;

std::string WithExtension(const std::string& path, const char16_t* extension) {
    return Utf16ToUtf8(Platform::ReplaceExtension(Utf8ToUtf16(path), extension));
}

std::string RandomTag() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string tag(hiddenTagLength, ' ');
    for (char& c : tag) {
        c = letters[pick(generator)];
    }
    return tag;
}

// Creates `path` empty, never over an existing file; the errno on failure.
int CreateNew(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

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
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        const std::string hidden = (folder / (HiddenStem(stem, RandomTag()) + ".gridexport")).string();
        // The names the module gives the two files of that destination.
        const std::string grid = WithExtension(hidden, u".asc");
        const std::string projection = WithExtension(hidden, u".prj");
        if (const int error = CreateNew(grid); error == EEXIST) {
            continue;
        } else if (error != 0) {
            throw std::runtime_error("cannot create " + m_grid + ": " + PlainReason(error));
        }
        if (const int error = CreateNew(projection); error != 0) {
            ::unlink(grid.c_str());
            if (error == EEXIST) {
                continue;
            }
            throw std::runtime_error("cannot create " + m_projection + ": " + PlainReason(error));
        }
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

HiddenOutputs::Placed HiddenOutputs::PutInPlace(bool projectionOnly) {
    Placed placed;
    const bool withProjection = ProjectionWritten();
    std::vector<std::pair<std::string*, const std::string*>> moves;
    if (!projectionOnly) {
        moves.emplace_back(&m_hiddenGrid, &m_grid);
    }
    if (withProjection) {
        moves.emplace_back(&m_hiddenProjection, &m_projection);
    }
    for (const auto& [hidden, final] : moves) {
        Flush(*hidden);
    }
    for (const auto& [hidden, final] : moves) {
        if (::rename(hidden->c_str(), final->c_str()) != 0) {
            throw std::runtime_error("cannot put " + *final + " in place: " + PlainReason(errno));
        }
        hidden->clear();
        placed.files.push_back(*final);
    }
    struct stat info {};
    if (!withProjection && !projectionOnly && ::lstat(m_projection.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
        ::unlink(m_projection.c_str()) == 0) {
        placed.staleProjection = m_projection;
    }
    if (!placed.files.empty()) {
        FlushFolder(m_grid);
    }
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
    for (std::string* hidden : {&m_hiddenGrid, &m_hiddenProjection}) {
        if (!hidden->empty()) {
            ::unlink(hidden->c_str());
            hidden->clear();
        }
    }
}

}  // namespace gridexport
