/*
 * Builds and recognises the names of the program's temporary entries. The builders join a mark, a
 * tag and an ending without checking the tag; the recognisers take a name apart by the same
 * constants, so changing one alters both sides at once and leaves names made earlier unrecognised.
 */
#include "HiddenNames.h"

#include "Platform.h"
#include "ReprojectedCopyName.h"

#include <algorithm>

namespace gridexport {

namespace {

// ASCII ranges spelled out keep the answer independent of the locale and refuse the bytes of
// non-ASCII UTF-8 characters.
bool IsTagCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

constexpr std::string_view workSuffix = ".work";
constexpr std::string_view stagingSuffix = ".stack";
constexpr std::string_view replacedSuffix = ".replaced";
constexpr std::string_view hiddenRecipePrefix = ".gridexport-recipe.";
constexpr std::string_view hiddenRecipeExtension = ".toml";

std::string Tagged(const std::string& tag, std::string_view suffix) {
    std::string name(hiddenMark);
    name.append(tag).append(suffix);
    return name;
}

bool IsTagged(std::string_view name, std::string_view suffix) {
    // The exact length is tested first: it keeps mark, tag and ending from overlapping and the
    // substr within the name. For example, .gridexport-a1B2c3D4.work has 12 + 8 + 5 = 25
    // characters.
    return name.size() == hiddenMark.size() + hiddenTagLength + suffix.size() && name.starts_with(hiddenMark) &&
           name.ends_with(suffix) && IsHiddenTag(name.substr(hiddenMark.size(), hiddenTagLength));
}

}  // namespace

std::string RandomHiddenTag() { return Platform::RandomTag(hiddenTagLength); }

bool IsHiddenTag(std::string_view tag) {
    return tag.size() == hiddenTagLength && std::all_of(tag.begin(), tag.end(), IsTagCharacter);
}

std::string WorkFolderName(const std::string& tag) { return Tagged(tag, workSuffix); }
std::string StagingFolderName(const std::string& tag) { return Tagged(tag, stagingSuffix); }
bool IsWorkFolderName(std::string_view name) { return IsTagged(name, workSuffix); }
bool IsStagingFolderName(std::string_view name) { return IsTagged(name, stagingSuffix); }
std::string ReplacedListName(const std::string& tag) { return Tagged(tag, replacedSuffix); }
bool IsReplacedListName(std::string_view name) { return IsTagged(name, replacedSuffix); }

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

bool IsProgramsHiddenName(std::string_view name) {
    // The building mark carries no tag, so it is compared whole. A new kind of hidden name has to
    // be added here as well, or the answer for it stays false.
    return IsWorkFolderName(name) || IsStagingFolderName(name) || IsReplacedListName(name) ||
           name == buildingMarkName || IsHiddenRecipeName(name) || kesto::engine::IsReprojectedCopyName(name);
}

}  // namespace gridexport
