/*
 * Splits a GDAL subdataset name into driver, file and variable, and reduces a raster's name to an
 * identity that can be compared. IdentityOf takes the file from SubdatasetOf and asks the system
 * for its device and inode, so links and other spellings of one file compare equal. SameSource
 * touches the disk only when the two texts differ.
 */
#include "SourceIdentity.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>

std::string SubdatasetName::Joined() const {
    return driver + ":" + (quoted ? "\"" + file + "\"" : file) + ":" + variable;
}

std::optional<SubdatasetName> SubdatasetOf(const std::string& path) {
    const std::size_t colon = path.find(':');
    // One character before the colon is not taken for a driver, nor is a prefix with lower-case
    // letters.
    if (colon == std::string::npos || colon < 2 ||
        !std::all_of(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; })) {
        return std::nullopt;
    }
    SubdatasetName name{path.substr(0, colon), {}, {}, false};
    const std::string rest = path.substr(colon + 1);
    std::size_t fileEnd = std::string::npos;
    if (!rest.empty() && rest.front() == '"') {
        fileEnd = rest.find('"', 1);
        if (fileEnd == std::string::npos) {
            return std::nullopt;
        }
        name.file = rest.substr(1, fileEnd - 1);
        name.quoted = true;
        ++fileEnd;
    } else {
        // The last colon splits an unquoted name, so HDF5:a:b:v gives file a:b and variable v.
        fileEnd = rest.rfind(':');
        name.file = fileEnd == std::string::npos ? rest : rest.substr(0, fileEnd);
    }
    if (fileEnd >= rest.size() || rest[fileEnd] != ':') {
        return std::nullopt;
    }
    name.variable = rest.substr(fileEnd + 1);
    if (name.file.empty() || name.variable.empty()) {
        return std::nullopt;
    }
    return name;
}

SourceIdentity IdentityOf(const std::string& path) {
    const std::optional<SubdatasetName> subdataset = SubdatasetOf(path);
    const std::string& file = subdataset ? subdataset->file : path;
    struct stat status {};
    if (file.empty() || ::stat(file.c_str(), &status) != 0) {
        // Without a local file to stat, only the same spelling matches.
        return {false, 0, 0, path};
    }
    return {true, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            subdataset ? subdataset->driver + ":" + subdataset->variable : std::string()};
}

bool SameSource(const std::string& a, const std::string& b) { return a == b || IdentityOf(a) == IdentityOf(b); }
