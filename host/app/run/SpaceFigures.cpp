#include "SpaceFigures.h"

#include "HostExceptions.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <limits>

namespace gridexport {

namespace {

constexpr int mostDecimals = 3;

// `bytes` in `unit` (a power of 1000, from 0) with `decimals` decimals.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the amount, then how it is written
std::string InUnit(std::uint64_t bytes, int unit, int decimals) {
    static constexpr std::array<const char*, 7> names{"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
    if (unit == 0) {
        return std::to_string(bytes) + " bytes";
    }
    double value = static_cast<double>(bytes);
    for (int i = 0; i < unit; ++i) {
        value /= 1000.0;
    }
    // With a '.', whatever the locale.
    std::array<char, 48> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return std::string(text.data(), end.ptr) + " " + names.at(static_cast<std::size_t>(unit));
}

int UnitOf(std::uint64_t bytes) {
    int unit = 0;
    for (std::uint64_t rest = bytes; rest >= 1000 && unit < 6; rest /= 1000) {
        ++unit;
    }
    return unit;
}

// One decimal below 100 of the unit, none above: as many digits as a person reads at a glance.
int DecimalsOf(std::uint64_t bytes, int unit) {
    std::uint64_t scale = 1;
    for (int i = 0; i < unit; ++i) {
        scale *= 1000;
    }
    return unit > 0 && bytes / scale < 100 ? 1 : 0;
}

}  // namespace

std::string PlainBytes(std::uint64_t bytes) {
    const int unit = UnitOf(bytes);
    return InUnit(bytes, unit, DecimalsOf(bytes, unit));
}

std::string SpaceFigures(std::uint64_t needs, std::optional<std::uint64_t> free) {
    if (!free) {
        return "needs " + PlainBytes(needs) + ", free space unknown";
    }
    std::string needed = PlainBytes(needs);
    std::string left = PlainBytes(*free);
    // Two figures that read alike in one unit get the decimals that tell them apart, or else their bytes.
    const int unit = UnitOf(needs);
    for (int decimals = 2; needed == left && needs != *free && decimals <= mostDecimals; ++decimals) {
        needed = InUnit(needs, unit, decimals);
        left = InUnit(*free, unit, decimals);
    }
    if (needed == left && needs != *free) {
        needed = InUnit(needs, 0, 0);
        left = InUnit(*free, 0, 0);
    }
    return "needs " + needed + ", " + left + " free";
}

std::uint64_t GridFileBytes(std::uint32_t columns, std::uint32_t rows) {
    constexpr std::uint64_t bytesPerCell = 12;
    constexpr std::uint64_t headerBytes = 1000;
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t cells = std::uint64_t{columns} * rows;
    return cells > (largest - headerBytes) / bytesPerCell ? largest : cells * bytesPerCell + headerBytes;
}

bool IsShortOfSpace(const std::exception_ptr& failure) {
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const VLNotEnoughFreeDiskSpaceException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace gridexport
