#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Writes whole buffers to a file descriptor on a thread of its own, in the order they come, so that the caller fills
// its next buffer while the ones before are written.
class BackgroundWriter {
public:
    // Raises std::system_error when no thread can be started.
    explicit BackgroundWriter(int fd);
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;
    // Finishes the buffers in hand.
    ~BackgroundWriter();

    // Waits until fewer than `inHand` buffers are queued or being written (at least 1), then takes the first `size`
    // bytes of `buffer` to write after them, giving back in `buffer` one it finished (empty when none is left).
    // Takes nothing once a write has failed; what was queued after the failed one is dropped. Returns the errno of
    // the first failed write, 0 while none failed.
    int Submit(std::vector<char>& buffer, std::size_t size, std::size_t inHand = 1);
    // Waits for every buffer in hand; returns as Submit does.
    int Wait();

private:
    struct Queued {
        std::vector<char> buffer;
        std::size_t size;
    };

    void Run();
    // On the writer's thread, after each write.
    void StartWriteBack();

    const int m_fd;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Queued> m_queue;                 // the front one is being written
    std::vector<std::vector<char>> m_finished;  // written, to be given back
    bool m_stop = false;
    int m_error = 0;
    off_t m_writeBackFrom = 0;  // where the bytes whose write-back has not been started begin
    std::thread m_thread;
};

// Writes all `size` bytes, retrying short and interrupted writes; the errno of a failure, 0 on success (ENOSPC
// for a write that stores nothing).
int WriteAll(int fd, const char* data, std::size_t size);
