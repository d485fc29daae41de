#include "HiddenNames.h"

#include "Platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace gridexport {

namespace {

// The longest file name the systems we run on take (NAME_MAX of Linux file systems).
constexpr std::size_t longestName = 255;
constexpr std::size_t extensionLength = 4;
constexpr std::size_t hashLength = 8;

bool IsTagCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// FNV-1a: stable across runs and builds, so that every run cuts a stem to the same name.
std::uint32_t StemHash(const std::string& stem) {
    std::uint32_t hash = 2166136261U;
    for (const char c : stem) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    return hash;
}

// The stem as it stands in hidden names.
std::string HiddenPart(const std::string& stem) {
    // "." + stem + "." + tag + the longest extension.
    const std::size_t fixed = 2 + hiddenTagLength + hiddenDestExtension.size();
    if (stem.size() + fixed <= longestName) {
        return stem;
    }
    std::size_t kept = longestName - fixed - 1 - hashLength;
    // Never between the bytes of one UTF-8 character.
    while (kept > 0 && (static_cast<unsigned char>(stem[kept]) & 0xC0U) == 0x80U) {
        --kept;
    }
    char hash[hashLength + 1];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(StemHash(stem)));
    return stem.substr(0, kept) + "~" + hash;
}

constexpr std::string_view hiddenRecipePrefix = ".gridexport-recipe.";
constexpr std::string_view hiddenRecipeExtension = ".toml";

}  // namespace

std::string RandomHiddenTag() { return Platform::RandomTag(hiddenTagLength); }

bool IsHiddenTag(std::string_view tag) {
    return tag.size() == hiddenTagLength && std::all_of(tag.begin(), tag.end(), IsTagCharacter);
}

std::string HiddenStem(const std::string& stem, const std::string& tag) {
    std::string hidden = ".";
    hidden.append(HiddenPart(stem)).append(".").append(tag);
    return hidden;
}

bool IsHiddenOutputName(std::string_view fileName) {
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

std::string HiddenRecipeName(const std::string& tag) {
    return std::string(hiddenRecipePrefix) + tag + std::string(hiddenRecipeExtension);
}

bool IsHiddenRecipeName(std::string_view fileName) {
    if (fileName.size() != hiddenRecipePrefix.size() + hiddenTagLength + hiddenRecipeExtension.size() ||
        !fileName.starts_with(hiddenRecipePrefix) || !fileName.ends_with(hiddenRecipeExtension)) {
        return false;
    }
    return IsHiddenTag(fileName.substr(hiddenRecipePrefix.size(), hiddenTagLength));
}

bool IsHiddenNameOf(std::string_view fileName, const std::string& stem) {
    const std::string head = HiddenStem(stem, "");
    return IsHiddenOutputName(fileName) && fileName.size() == head.size() + hiddenTagLength + extensionLength &&
           fileName.substr(0, head.size()) == head;
}

}  // namespace gridexport
