#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// Writes whole buffers to a file descriptor on a thread of its own, one at a time, so that the caller fills its
// next buffer while the last one is written.
class BackgroundWriter {
public:
    // Raises std::system_error when no thread can be started.
    explicit BackgroundWriter(int fd);
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;
    // Finishes the buffer in hand.
    ~BackgroundWriter();

    // Waits for the buffer in hand, then takes the first `size` bytes of `buffer` to write, giving back in
    // `buffer` the one it finished (empty the first time). Takes nothing once a write has failed. Returns the
    // errno of the first failed write, 0 while none failed.
    int Submit(std::vector<char>& buffer, std::size_t size);
    // Waits for the buffer in hand; returns as Submit does.
    int Wait();

private:
    void Run();

    const int m_fd;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<char> m_buffer;
    std::size_t m_size = 0;
    bool m_busy = false;
    bool m_stop = false;
    int m_error = 0;
    std::thread m_thread;
};

// Writes all `size` bytes, retrying short and interrupted writes; the errno of a failure, 0 on success (ENOSPC
// for a write that stores nothing).
int WriteAll(int fd, const char* data, std::size_t size);
