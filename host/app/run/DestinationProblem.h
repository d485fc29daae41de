#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gridexport {

// Why the grid file `grid` could not be written, in plain words with the system's reason, found by looking at
// the destination after the export failed without saying why: any problem of its name, or a volume that was
// full (`leastFreeBytes`: the least free space seen on the volume while the export wrote). Nothing when none of
// these holds.
std::optional<std::string> DestinationProblem(const std::string& grid, std::optional<std::uint64_t> leastFreeBytes);

// Why nothing can be written under the name `path` (a file of an export's destination), in plain words with the
// system's reason: a missing folder, a folder without write permission, a name that is a folder or a file that
// cannot be written, a name that is no regular file. Nothing when the name can be written.
std::optional<std::string> NameProblem(const std::string& path);

// The system's error `error` in plain words, then the system's own.
std::string PlainReason(int error);

// The free space on the volume of `path`'s folder, as the user who runs the program may use it.
std::optional<std::uint64_t> FreeBytesFor(const std::string& path);

}  // namespace gridexport
