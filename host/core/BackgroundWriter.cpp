#include "BackgroundWriter.h"

#include <unistd.h>
#include <cerrno>

int WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : ENOSPC;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

// The thread starts last, when every member it reads is in place.
BackgroundWriter::BackgroundWriter(int fd) : m_fd(fd), m_thread([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() {
    {
        const std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

int BackgroundWriter::Submit(std::vector<char>& buffer, std::size_t size) {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return !m_busy; });
    if (m_error == 0) {
        m_buffer.swap(buffer);
        m_size = size;
        m_busy = true;
        lock.unlock();
        m_changed.notify_all();
        return 0;
    }
    return m_error;
}

int BackgroundWriter::Wait() {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return !m_busy; });
    return m_error;
}

void BackgroundWriter::Run() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_busy || m_stop; });
        if (!m_busy) {
            return;
        }
        lock.unlock();
        // Only this thread touches the buffer while it is busy.
        const int error = WriteAll(m_fd, m_buffer.data(), m_size);
        lock.lock();
        m_error = error;
        m_busy = false;
        m_changed.notify_all();
    }
}
