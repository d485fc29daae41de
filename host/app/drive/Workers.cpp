/*
 * Spreads groups of indices over threads that share one atomic counter: each group goes to one
 * thread, which works through its indices in order.
 */
#include "Workers.h"

#include "ThreadWork.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace gridexport {

Workers::Workers(std::vector<std::vector<std::size_t>> groups, unsigned count, std::function<void(std::size_t)> work)
    : m_groups(std::move(groups)), m_work(std::move(work)) {
    StartThreads(m_threads, count, [this] { Work(); });
}

Workers::~Workers() {
    // A thread is still joinable here when Join was not called or did not finish; destroying it in
    // that state would end the program.
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void Workers::Join() {
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_failure.Raise();
}

void Workers::Work() {
    m_failure.Run([this] {
        for (std::size_t group = m_next++; group < m_groups.size() && !m_failure.Failed(); group = m_next++) {
            for (const std::size_t index : m_groups[group]) {
                m_work(index);
            }
        }
    });
}

}  // namespace gridexport
