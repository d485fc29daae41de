#pragma once

#include <unistd.h>

namespace gridexport {

// A file or folder descriptor of the system's, closed when the object ends; -1 holds none.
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

}  // namespace gridexport
