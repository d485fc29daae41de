#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace gridexport {

// How values of many files fall into groups of the same value: each file's group, and the group that the others
// are compared with (the largest; of equal ones, the one of the first file).
struct Groups {
    // Per file; nothing for a file without the value.
    std::vector<std::optional<std::size_t>> groupOf;
    std::vector<std::size_t> sizes;
    std::size_t reference = 0;
    // The first file of each group.
    std::vector<std::size_t> firstOf;
};

// `same(a, b)` compares two values; a value joins the first group whose first value it equals.
template <typename Value, typename Same>
Groups GroupValues(const std::vector<std::optional<Value>>& values, Same same) {
    Groups groups;
    for (std::size_t file = 0; file < values.size(); ++file) {
        groups.groupOf.emplace_back();
        if (!values[file]) {
            continue;
        }
        std::size_t group = 0;
        while (group < groups.firstOf.size() && !same(*values[groups.firstOf[group]], *values[file])) {
            ++group;
        }
        if (group == groups.firstOf.size()) {
            groups.firstOf.push_back(file);
            groups.sizes.push_back(0);
        }
        ++groups.sizes[group];
        groups.groupOf.back() = group;
    }
    for (std::size_t group = 1; group < groups.sizes.size(); ++group) {
        if (groups.sizes[group] > groups.sizes[groups.reference]) {
            groups.reference = group;
        }
    }
    return groups;
}

}  // namespace gridexport
