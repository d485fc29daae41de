#pragma once

#include "ReprojectionNet.h"
#include "SystemString.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace KESTO::Solvers {

// A text that one thread replaces whole while another reads it: a reader gets the old or the new text.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(SystemString text) : m_text(std::move(text)) {}

    SystemString Get() const {
        const std::lock_guard guard(m_lock);
        return m_text;
    }
    void Set(SystemString text) {
        const std::lock_guard guard(m_lock);
        m_text.swap(text);
    }

private:
    mutable std::mutex m_lock;
    SystemString m_text;
};

// The published reprojection bridge. A progress query holds the slot for its length, so a bridge is never
// withdrawn, and so never destroyed, while a query is inside it.
class BridgeSlot {
public:
    void Publish(std::unique_ptr<ReprojectionNet> bridge) {
        const std::lock_guard guard(m_lock);
        m_bridge = std::move(bridge);
    }
    std::unique_ptr<ReprojectionNet> Withdraw() {
        const std::lock_guard guard(m_lock);
        return std::move(m_bridge);
    }
    // The published bridge, for the thread that published it and alone withdraws it.
    ReprojectionNet* Peek() const {
        const std::lock_guard guard(m_lock);
        return m_bridge.get();
    }
    // The bridge's progress, or nothing when no bridge is published.
    std::optional<double> Progress() const {
        const std::lock_guard guard(m_lock);
        if (!m_bridge) {
            return std::nullopt;
        }
        return m_bridge->GetReprojectionProgress();
    }

private:
    mutable std::mutex m_lock;
    std::unique_ptr<ReprojectionNet> m_bridge;
};

}  // namespace KESTO::Solvers
