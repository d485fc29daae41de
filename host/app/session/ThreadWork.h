#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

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

}  // namespace gridexport
