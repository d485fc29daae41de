#pragma once

#include <optional>
#include <string>

namespace gridexport {

// The name with each byte that is not part of a valid UTF-8 sequence shown as \xNN; nothing when the whole name
// is valid UTF-8. The host layer takes paths as UTF-8 text, and would read such a name as another one.
std::optional<std::string> NotUtf8(const std::string& name);

// What a person may see of a name or a text from a file: the bytes that are not UTF-8 escaped as NotUtf8 does,
// and the control characters, which a terminal would obey, as \xNN (C0 and DEL) or \uNNNN (C1).
std::string Shown(const std::string& text);

}  // namespace gridexport
