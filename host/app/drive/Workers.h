#pragma once

#include "ThreadWork.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace gridexport {

// The workers of a run: each takes the next waiting group of entries and does the work of each of its entries in
// order, until no group is left.
class Workers {
public:
    // Starts `count` workers (at least one); fewer when no more threads can be started.
    Workers(std::vector<std::vector<std::size_t>> groups, unsigned count, std::function<void(std::size_t)> work);
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers();

    // Waits for the workers. Raises the first failure of an entry's work: once one failed, no worker takes
    // another group, and the run fails rather than lose what the work did not finish.
    void Join();

private:
    void Work();

    const std::vector<std::vector<std::size_t>> m_groups;
    const std::function<void(std::size_t)> m_work;
    std::atomic<std::size_t> m_next{0};
    FirstFailure m_failure;
    std::vector<std::thread> m_threads;
};

}  // namespace gridexport
