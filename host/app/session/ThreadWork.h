#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace gridexport {

// What a thread of the program does with a failure of its work, which would otherwise end the program: an
// exception that leaves a thread's function calls std::terminate.

// Runs `work`, whose failure may be dropped (a round of progress, a sample): false when it raised.
template <typename Work>
bool Attempt(Work&& work) noexcept {
    try {
        work();
        return true;
    } catch (...) {
        return false;
    }
}

// The first failure of several threads' work, kept to be raised on the thread that joins them.
class FirstFailure {
public:
    // Runs `work`; its failure is kept when it is the first. False when it raised.
    template <typename Work>
    bool Run(Work&& work) noexcept {
        try {
            work();
            return true;
        } catch (...) {
            // Holding the exception in flight takes no memory: it is the one already thrown.
            const std::lock_guard lock(m_lock);
            if (!m_first) {
                m_first = std::current_exception();
            }
            m_failed.store(true);
            return false;
        }
    }

    // Whether some work failed; the others may stop early.
    bool Failed() const noexcept { return m_failed.load(); }

    // Raises the first failure, when there was one; once the threads are joined.
    void Raise() {
        if (m_first) {
            std::rethrow_exception(std::exchange(m_first, nullptr));
        }
    }

private:
    std::mutex m_lock;
    std::exception_ptr m_first;
    std::atomic<bool> m_failed{false};
};

// Starts up to `count` threads (at least one) into `threads`, each running `work`: as many as the system can
// start, since fewer threads do the same work. Raises the system's error only when it can start none.
template <typename Thread, typename Work>
void StartThreads(std::vector<Thread>& threads, std::size_t count, const Work& work) {
    const std::size_t wanted = std::max<std::size_t>(count, 1);
    threads.reserve(wanted);
    try {
        while (threads.size() < wanted) {
            threads.emplace_back(work);
        }
    } catch (const std::system_error&) {
        if (threads.empty()) {
            throw;
        }
    }
}

}  // namespace gridexport
