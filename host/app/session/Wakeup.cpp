#include "Wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace gridexport {

Wakeup::Wakeup() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_fd < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

Wakeup::~Wakeup() { ::close(m_fd); }

void Wakeup::Signal() const noexcept {
    const std::uint64_t one = 1;
    // A full counter is readable already; nothing is lost when this write fails.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}

}  // namespace gridexport
