#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <string>

namespace gridexport {

// The largest recipe read: some ten thousand sources; more is no recipe, and the reader is kept from it.
inline constexpr std::size_t largestRecipe = std::size_t{1} << 20;
// The most parts of a dotted key and the deepest nesting of arrays and inline tables taken. A recipe needs one part
// and no nesting; the TOML reader recurses for each, and its stack runs out near 35000 on the main thread's 8 MiB
// (4000 on 1 MiB).
inline constexpr int mostKeyParts = 16;
inline constexpr int deepestNesting = 32;

// The recipe at `path` as TOML. Raises UsageError naming the file for one that cannot be read, is a folder, or is
// larger than largestRecipe; and as FILE:LINE: KEY: MESSAGE for a NUL byte, a key or a nesting past the bounds,
// and every fault that the TOML reader finds, told in the key's words.
toml::table ParseRecipeFile(const std::string& path);

// How the TOML reader's `description` of a fault at `line` of `text` reads to the recipe's author: the key of
// that line, then what is wrong and how to write it.
std::string RecipeFault(const std::string& text, std::size_t line, const std::string& description);

}  // namespace gridexport
