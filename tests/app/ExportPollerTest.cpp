// SPDX-License-Identifier: MIT
// The one polling thread of a run: rounds until it ends, a last round then, and a round at once, told so, when a
// cancellation is requested. Every step waits for the event it causes, never for a time.
#include "CancelRequest.h"
#include "ExportPoller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace {

using gridexport::CancelRequest;
using gridexport::ExportPoller;

constexpr auto patience = std::chrono::seconds(30);

// Counts the rounds and the cancelled ones, and lets the test wait for a count.
class Rounds {
public:
    void Round(bool cancel) {
        {
            const std::lock_guard guard(m_lock);
            ++m_rounds;
            m_cancelled += cancel ? 1 : 0;
        }
        m_changed.notify_all();
    }
    bool WaitFor(int rounds, int cancelled) {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, patience, [&] { return m_rounds >= rounds && m_cancelled >= cancelled; });
    }
    int Total() {
        const std::lock_guard guard(m_lock);
        return m_rounds;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_rounds = 0;
    int m_cancelled = 0;
};

TEST(ExportPollerThreadTest, PollsInRoundsUntilItEndsAndOnceMore) {
    Rounds rounds;
    const CancelRequest cancel;
    int seen = 0;
    {
        const ExportPoller poller(cancel, [&](bool cancelled) { rounds.Round(cancelled); });
        ASSERT_TRUE(rounds.WaitFor(3, 0));
        seen = rounds.Total();
    }
    EXPECT_GT(rounds.Total(), seen) << "a last round when the poller ends";
}

TEST(ExportPollerThreadTest, ACancellationIsPassedOnInTheNextRounds) {
    Rounds rounds;
    CancelRequest cancel;
    {
        const ExportPoller poller(cancel, [&](bool cancelled) { rounds.Round(cancelled); });
        ASSERT_TRUE(rounds.WaitFor(1, 0));
        cancel.Request();
        EXPECT_TRUE(rounds.WaitFor(1, 2));
    }
}

// A round that raises (a reading short of memory) is skipped: the thread goes on, and the cancellation comes
// in the next rounds and the last one.
TEST(ExportPollerThreadTest, ARoundThatRaisesIsSkipped) {
    Rounds rounds;
    CancelRequest cancel;
    {
        const ExportPoller poller(cancel, [&](bool cancelled) {
            rounds.Round(cancelled);
            throw std::bad_alloc();
        });
        ASSERT_TRUE(rounds.WaitFor(3, 0));
        cancel.Request();
        EXPECT_TRUE(rounds.WaitFor(3, 2));
    }
    EXPECT_TRUE(rounds.WaitFor(4, 3)) << "a last round, told of the cancellation";
}

}  // namespace
