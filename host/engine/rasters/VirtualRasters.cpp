#include "VirtualRasters.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kesto::engine {

namespace {

// GDAL's file system in memory: no file on disk can carry such a name, and GDAL's own tools find nothing there.
constexpr std::string_view folder = "/vsimem/gridexport/";

class Registry {
public:
    struct Entry {
        std::string description;
        CellLayout layout;
    };

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the label, then the description it names
    std::string Add(const std::string& label, std::string description, CellLayout layout) {
        const std::scoped_lock lock(m_mutex);
        std::string name = std::string(folder) + std::to_string(++m_lastId) + "/" + label;
        m_entries.emplace(name, Entry{std::move(description), layout});
        return name;
    }

    void Remove(const std::string& name) {
        const std::scoped_lock lock(m_mutex);
        m_entries.erase(name);
    }

    std::optional<Entry> Find(const std::string& name) {
        const std::scoped_lock lock(m_mutex);
        const auto found = m_entries.find(name);
        return found != m_entries.end() ? std::make_optional(found->second) : std::nullopt;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    std::uint64_t m_lastId = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

VirtualRaster::VirtualRaster(const std::string& label, std::string description, CellLayout layout)
    : m_name(TheRegistry().Add(label, std::move(description), layout)) {}

VirtualRaster::~VirtualRaster() { TheRegistry().Remove(m_name); }

std::optional<std::string> VirtualRasterDescription(const std::string& name) {
    // Cheap for the names of files, which every opening passes through here.
    if (!name.starts_with(folder)) {
        return std::nullopt;
    }
    const std::optional<Registry::Entry> entry = TheRegistry().Find(name);
    return entry ? std::make_optional(entry->description) : std::nullopt;
}

std::optional<CellLayout> VirtualRasterLayout(const std::string& name) {
    if (!name.starts_with(folder)) {
        return std::nullopt;
    }
    const std::optional<Registry::Entry> entry = TheRegistry().Find(name);
    return entry ? std::make_optional(entry->layout) : std::nullopt;
}

}  // namespace kesto::engine
