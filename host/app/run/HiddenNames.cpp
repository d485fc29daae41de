#include "HiddenNames.h"

#include <algorithm>

namespace gridexport {

namespace {

bool IsTagCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string HiddenStem(const std::string& stem, const std::string& tag) { return "." + stem + "." + tag; }

bool IsHiddenOutputName(std::string_view fileName) {
    constexpr std::size_t extensionLength = 4;
    if (fileName.size() < 1 + 1 + 1 + hiddenTagLength + extensionLength || fileName.front() != '.') {
        return false;
    }
    const std::string_view extension = fileName.substr(fileName.size() - extensionLength);
    if (extension != ".asc" && extension != ".prj") {
        return false;
    }
    const std::string_view rest = fileName.substr(0, fileName.size() - extensionLength);
    const std::string_view tag = rest.substr(rest.size() - hiddenTagLength);
    return rest[rest.size() - hiddenTagLength - 1] == '.' && std::all_of(tag.begin(), tag.end(), IsTagCharacter);
}

}  // namespace gridexport
