#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gridexport {

// What the destination showed around the export: the least free space seen on its volume while the export
// wrote, and the device that the grid's name stood for before the export (e.g. a link to /dev/full).
struct WriteConditions {
    std::optional<std::uint64_t> leastFreeBytes;
    std::optional<std::string> device;
};

// Why the grid file `grid` could not be written, in plain words with the system's reason, found by looking at
// the destination after the export failed without saying why: a missing folder, a folder without write
// permission, a file that cannot be written, a volume or device that is full. Nothing when none of these holds.
std::optional<std::string> DestinationProblem(const std::string& grid, const WriteConditions& conditions);

// The free space on the volume of `path`'s folder, as the user who runs the program may use it.
std::optional<std::uint64_t> FreeBytesFor(const std::string& path);

}  // namespace gridexport
