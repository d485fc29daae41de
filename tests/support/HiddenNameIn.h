#pragma once

// For the tests of targets that link the program's library: whether a message shows a hidden name, by the rules
// that give those names, so that the check follows the names wherever they go.

#include "HiddenNames.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fakes {

// The first word of `text` that names an entry of the program's under way or a file in one (a work or staging
// folder, a reprojected copy, an earlier version's recipe under way); nothing when it shows none.
inline std::optional<std::string> HiddenNameIn(const std::string& text) {
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \t\n'\"`:,;()[]<>", at), text.size());
        std::string word = text.substr(at, end - at);
        while (!word.empty() && word.back() == '.') {
            word.pop_back();
        }
        for (std::size_t part = 0; part <= word.size();) {
            const std::size_t next = std::min(word.find('/', part), word.size());
            if (gridexport::IsProgramsHiddenName(std::string_view(word).substr(part, next - part))) {
                return word;
            }
            part = next + 1;
        }
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace fakes
