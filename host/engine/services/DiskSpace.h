#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kesto::engine {

// The bytes that an unprivileged user may still write on the volume that holds the folder of `path`; nullopt
// when the volume cannot be asked.
std::optional<std::uint64_t> FreeBytesBeside(const std::u16string& path);

}  // namespace kesto::engine
