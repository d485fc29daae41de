#pragma once

#include "CellWindow.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kesto::engine {

// Reads the next band of cells on a thread of its own while the caller converts and writes the current one.
// Every read, ahead or not, goes through one function; it is never run on two threads at once, so that it may use
// one dataset handle. A read that fails ahead of time fails at the Deliver that asks for its window.
class BandReadAhead {
public:
    // Reads `window` into `buffer`, which holds window.Cells() * bytesPerCell bytes; raises on failure.
    using ReadFunction = std::function<void(const CellWindow& window, void* buffer)>;

    BandReadAhead(ReadFunction read, std::size_t bytesPerCell);
    BandReadAhead(const BandReadAhead&) = delete;
    BandReadAhead& operator=(const BandReadAhead&) = delete;
    // Waits for a read in progress to end and joins the thread; a failure of that read is dropped.
    ~BandReadAhead();

    // Fills `buffer` with `window`: from the read ahead when it read that window, by a read on this thread
    // otherwise. Then starts reading `next`, when given, on the read-ahead thread. Raises what the read of
    // `window` raised; `next` is not started then.
    void Deliver(const CellWindow& window, void* buffer, const std::optional<CellWindow>& next);

    // How many read aheads of this process ended while their thread was reading; counted before the destructor
    // waits for the read, so that a test can see that it waits.
    static std::uint64_t EndedDuringARead();

private:
    void Run();

    static std::atomic<std::uint64_t> endedDuringARead;

    ReadFunction m_read;
    std::size_t m_bytesPerCell;
    std::vector<std::byte> m_ahead;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<CellWindow> m_requested;  // set by Deliver, taken by the thread
    bool m_reading = false;
    std::optional<CellWindow> m_ready;  // what m_ahead holds, or failed to read
    std::exception_ptr m_failure;
    bool m_stopping = false;
    std::thread m_thread;  // last, so that it starts after the members it uses and is joined before they go
};

}  // namespace kesto::engine
