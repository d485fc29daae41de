#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace gridexport {

// A number of bytes as a person reads it: "512 bytes", "3.4 kB", "1.9 GB", "153 MB" (units of 1000 bytes).
std::string PlainBytes(std::uint64_t bytes);

// What an export needs against what its volume has free: "needs 1.9 GB, 1.2 GB free" ("free space unknown"
// when the volume would not tell); the two figures with as many decimals as it takes to tell them apart.
std::string SpaceFigures(std::uint64_t needs, std::optional<std::uint64_t> free);

// The module's estimate of a grid file of `columns` x `rows` cells (12 bytes a cell and 1000 for the header,
// saturated), which its export tests against the free space before it writes.
std::uint64_t GridFileBytes(std::uint32_t columns, std::uint32_t rows);

// Whether `failure` is the host's exception for a volume without the space an export needs.
bool IsShortOfSpace(const std::exception_ptr& failure);

}  // namespace gridexport
