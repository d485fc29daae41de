#pragma once

// For the tests of targets that link the program's library: whether a message shows a hidden name, by the rules
// that give those names, so that the check follows the names wherever they go.

#include "HiddenNames.h"
#include "ReprojectedCopyName.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

namespace fakes {

// The first word of `text` whose file name is a hidden name of an export (its .asc or .prj under way, the
// destination handed to the module, a reprojected copy, a stack's recipe under way); nothing when it shows none.
inline std::optional<std::string> HiddenNameIn(const std::string& text) {
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \t\n'\"`:,;()[]<>", at), text.size());
        std::string word = text.substr(at, end - at);
        while (!word.empty() && word.back() == '.') {
            word.pop_back();
        }
        const std::string name = word.substr(word.find_last_of('/') + 1);
        if (word.find(gridexport::hiddenDestExtension) != std::string::npos || gridexport::IsHiddenOutputName(name) ||
            kesto::engine::IsReprojectedCopyName(name) || gridexport::IsHiddenRecipeName(name)) {
            return word;
        }
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace fakes
