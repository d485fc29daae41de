#pragma once

#include "CellWindow.h"
#include "WideCells.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kesto::engine {

// What the conversion did to each window read, kept until the caller takes the window: a band read ahead counts
// only once it is delivered, so that an export that stops early reports no more than it wrote.
class WindowNarrowings {
public:
    // Called by the thread that read `window`.
    void Put(const CellWindow& window, const Narrowing& narrowing) {
        const std::lock_guard guard(m_lock);
        std::erase_if(m_entries, [&](const auto& entry) { return entry.first == window; });
        m_entries.emplace_back(window, narrowing);
    }

    // The narrowing of `window` as delivered; windows above it are dropped, since bands are taken top to bottom.
    Narrowing Take(const CellWindow& window) {
        const std::lock_guard guard(m_lock);
        Narrowing taken;
        for (const auto& [read, narrowing] : m_entries) {
            if (read == window) {
                taken = narrowing;
            }
        }
        std::erase_if(m_entries, [&](const auto& entry) { return entry.first.y <= window.y; });
        return taken;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<CellWindow, Narrowing>> m_entries;
};

}  // namespace kesto::engine
