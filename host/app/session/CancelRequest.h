#pragma once

#include "Wakeup.h"

#include <atomic>
#include <cstdint>

namespace gridexport {

// A request to cancel, made by a signal, by the standard input or by the program itself, and seen by every stage
// of the run. Request is safe in a signal handler; a waiting thread wakes at once through Wakeup().
class CancelRequest {
public:
    void Request() noexcept;
    bool Requested() const noexcept { return m_requested.load(); }
    const Wakeup& Waker() const { return m_wakeup; }

private:
    std::atomic<bool> m_requested{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
    Wakeup m_wakeup;
};

// The time within which a signal that follows the first one is the same cancel (a key held, a wrapper that
// signals the process and its group); a later one ends the program at once.
inline constexpr std::int64_t sameCancelNanoseconds = 500'000'000;

// SIGINT, SIGTERM, SIGHUP (a closed terminal) and SIGQUIT request `cancel`. Another one within sameCancelNanoseconds of
// the first is the same request; a later one ends the program at once by that signal, after removing the hidden files
// the run made (those that kesto::engine::HeldFile and HeldFolder hold). SIGPIPE is ignored: a reader that went away
// shows as a failed write. For the length of the scope; the request must outlive it.
class CancelSignals {
public:
    explicit CancelSignals(CancelRequest& cancel);
    // The program told its outcome with the exit status `code` (and flushed what it wrote): from now to its exit,
    // through the teardown after the scope, those signals end it at once with that same status, so that the
    // status always matches what it told.
    void Ended(int code);
    CancelSignals(const CancelSignals&) = delete;
    CancelSignals& operator=(const CancelSignals&) = delete;
    ~CancelSignals();
};

}  // namespace gridexport
