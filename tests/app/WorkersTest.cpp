// SPDX-License-Identifier: MIT
// The workers of a run: every group of entries done in order, and a failure of an entry's work raised on the
// thread that joins them rather than ending the program.
#include "Workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

using gridexport::Workers;

TEST(WorkersTest, EveryEntryIsDoneAndTheEntriesOfAGroupInOrder) {
    std::mutex lock;
    std::vector<std::size_t> done;
    Workers workers({{0, 3}, {1}, {2, 4, 5}}, 3, [&](std::size_t index) {
        const std::lock_guard guard(lock);
        done.push_back(index);
    });
    workers.Join();
    ASSERT_EQ(done.size(), 6U);
    const auto at = [&](std::size_t index) { return std::find(done.begin(), done.end(), index) - done.begin(); };
    EXPECT_LT(at(0), at(3));
    EXPECT_LT(at(2), at(4));
    EXPECT_LT(at(4), at(5));
}

// A hand-over that fails (the report or the stack's check short of memory) fails the run: the first failure is
// raised after the join, and no worker takes another group.
TEST(WorkersTest, TheFirstFailureIsRaisedAfterTheJoin) {
    struct Case {
        const char* name;
        unsigned workers;
    };
    for (const Case& test : {Case{"one worker", 1}, Case{"several", 4}}) {
        SCOPED_TRACE(test.name);
        std::mutex lock;
        std::vector<std::size_t> done;
        Workers workers({{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}, test.workers, [&](std::size_t index) {
            if (index == 0) {
                throw std::bad_alloc();
            }
            const std::lock_guard guard(lock);
            done.push_back(index);
        });
        EXPECT_THROW(workers.Join(), std::bad_alloc);
        if (test.workers == 1) {
            EXPECT_TRUE(done.empty()) << "no group after the failed one";
        }
    }
}

TEST(WorkersTest, AFailureOfAnyKindIsKept) {
    Workers workers({{0}, {1}}, 2, [](std::size_t index) {
        if (index == 1) {
            throw std::runtime_error("the report cannot be written");
        }
    });
    EXPECT_THROW(workers.Join(), std::runtime_error);
}

}  // namespace
