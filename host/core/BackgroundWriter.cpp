#include "BackgroundWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Finished buffers kept to be given back. Each Submit gives one back when there is one, so they are about as many
// as may wait, and a caller that keeps submitting never allocates anew; this only guards against a caller that
// drops what it gets.
constexpr std::size_t mostFinished = 32;

// Written bytes whose write-back starts at once. A file is flushed before it is put in place; without this the
// kernel holds a large grid's pages until then, and the flush waits for all of them while the disk stood idle.
constexpr off_t writeBackStep = off_t{8} << 20;

std::vector<std::vector<char>> Reserved(std::size_t count) {
    std::vector<std::vector<char>> buffers;
    buffers.reserve(count);
    return buffers;
}

}  // namespace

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

// The thread starts last, when every member it reads is in place; the buffers it gives back have their room
// already, so that the thread never asks for memory.
BackgroundWriter::BackgroundWriter(int fd)
    : m_fd(fd), m_finished(Reserved(mostFinished)), m_thread([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() {
    {
        const std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a byte count and a buffer count
int BackgroundWriter::Submit(std::vector<char>& buffer, std::size_t size, std::size_t inHand) {
    const std::size_t limit = std::max<std::size_t>(inHand, 1);
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this, limit] { return m_queue.size() < limit || m_error != 0; });
    if (m_error != 0) {
        return m_error;
    }
    m_queue.push_back({std::move(buffer), size});
    buffer = {};
    if (!m_finished.empty()) {
        buffer = std::move(m_finished.back());
        m_finished.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
    return 0;
}

int BackgroundWriter::Wait() {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.empty(); });
    return m_error;
}

void BackgroundWriter::Run() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_stop; });
        if (m_queue.empty()) {
            return;
        }
        lock.unlock();
        // Only this thread touches the front buffer while it is being written: Submit only appends.
        Queued& front = m_queue.front();
        const int error = WriteAll(m_fd, front.buffer.data(), front.size);
        if (error == 0) {
            StartWriteBack();
        }
        lock.lock();
        if (m_finished.size() < mostFinished) {
            m_finished.push_back(std::move(m_queue.front().buffer));
        }
        m_queue.pop_front();
        if (error != 0) {
            m_error = error;
            m_queue.clear();
        }
        m_changed.notify_all();
    }
}

void BackgroundWriter::StartWriteBack() {
    const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
    if (end < m_writeBackFrom) {  // the file was rewound and is written anew
        m_writeBackFrom = 0;
    }
    if (end - m_writeBackFrom < writeBackStep) {
        return;
    }
    // Only a hint: a descriptor that is no regular file refuses it, and the flush reports what fails.
    ::sync_file_range(m_fd, m_writeBackFrom, end - m_writeBackFrom, SYNC_FILE_RANGE_WRITE);
    m_writeBackFrom = end;
}
