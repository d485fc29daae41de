/*
 * Opens a path for reading after checking twice that it is a regular file: by name before the
 * opening and by descriptor after it. The constructor stops at the first failure and leaves its
 * reason in m_fault; otherwise it connects the stream to a buffer that reads the descriptor in
 * blocks. The destructor closes the descriptor, also when the second check refused the file.
 */
#include "ReadableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace gridexport {

namespace {

std::string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "no regular file";
}

std::string Reason(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

std::optional<std::string> NotRegularFile(const std::string& path) {
    struct stat entry {};
    // There is no verdict when the entry cannot be looked at; the constructor then goes on to open
    // it, and that error gives the reason.
    if (::lstat(path.c_str(), &entry) != 0) {
        return std::nullopt;
    }
    if (!S_ISLNK(entry.st_mode)) {
        return S_ISREG(entry.st_mode) ? std::nullopt : std::optional(KindOf(entry.st_mode));
    }
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) {
        // Other errors, such as a loop of links, are left to the opening in the same way.
        return errno == ENOENT ? std::optional<std::string>("a dangling link") : std::nullopt;
    }
    return S_ISREG(target.st_mode) ? std::nullopt : std::optional("a link to " + KindOf(target.st_mode));
}

ReadableFile::ReadableFile(const std::string& path) : m_text(nullptr) {
    if (const std::optional<std::string> kind = NotRegularFile(path)) {
        m_fault = "is " + *kind;
        return;
    }
    // Without blocking: a FIFO put in the file's place opens at once, and is then refused for what it is.
    m_descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_descriptor < 0) {
        m_fault = "cannot be read (" + Reason(errno) + ")";
        return;
    }
    struct stat opened {};
    if (::fstat(m_descriptor, &opened) != 0) {
        m_fault = "cannot be read (" + Reason(errno) + ")";
        return;
    }
    if (!S_ISREG(opened.st_mode)) {
        m_fault = "is " + KindOf(opened.st_mode);
        return;
    }
    m_size = static_cast<std::uint64_t>(opened.st_size);
    m_buffer = std::make_unique<Buffer>(m_descriptor);
    // A stream made without a buffer starts with badbit set; giving it one clears that.
    m_text.rdbuf(m_buffer.get());
}

ReadableFile::~ReadableFile() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

ReadableFile::Buffer::int_type ReadableFile::Buffer::underflow() {
    for (;;) {
        const ssize_t read = ::read(m_descriptor, m_bytes.data(), m_bytes.size());
        if (read > 0) {
            setg(m_bytes.data(), m_bytes.data(), m_bytes.data() + read);
            // Through to_int_type a byte 0xFF stays distinct from the end of the file.
            return traits_type::to_int_type(m_bytes.front());
        }
        if (read == 0) {
            return traits_type::eof();
        }
        // A read interrupted by a signal has delivered nothing and is tried again.
        if (errno != EINTR) {
            // The stream that reads takes this for badbit.
            throw std::system_error(errno, std::generic_category());
        }
    }
}

}  // namespace gridexport
