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
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the label, then the description it names
    std::string Add(const std::string& label, std::string description) {
        const std::scoped_lock lock(m_mutex);
        std::string name = std::string(folder) + std::to_string(++m_lastId) + "/" + label;
        m_descriptions.emplace(name, std::move(description));
        return name;
    }

    void Remove(const std::string& name) {
        const std::scoped_lock lock(m_mutex);
        m_descriptions.erase(name);
    }

    std::optional<std::string> Find(const std::string& name) {
        const std::scoped_lock lock(m_mutex);
        const auto found = m_descriptions.find(name);
        return found != m_descriptions.end() ? std::make_optional(found->second) : std::nullopt;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_descriptions;
    std::uint64_t m_lastId = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

VirtualRaster::VirtualRaster(const std::string& label, std::string description)
    : m_name(TheRegistry().Add(label, std::move(description))) {}

VirtualRaster::~VirtualRaster() { TheRegistry().Remove(m_name); }

std::optional<std::string> VirtualRasterDescription(const std::string& name) {
    // Cheap for the names of files, which every opening passes through here.
    if (!name.starts_with(folder)) {
        return std::nullopt;
    }
    return TheRegistry().Find(name);
}

}  // namespace kesto::engine
