#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A GDAL name of a part of a file, DRIVER:"FILE":VARIABLE or DRIVER:FILE:VARIABLE (NETCDF, HDF5, GPKG, ...).
struct SubdatasetName {
    std::string driver;
    std::string file;
    // What follows the file, a variable perhaps inside groups (/group/u).
    std::string variable;
    // Whether the file stood in quotes.
    bool quoted = false;

    std::string Joined() const;
};

// The parts of a subdataset name; nothing for a plain path.
std::optional<SubdatasetName> SubdatasetOf(const std::string& path);

// What a source is, however its path is spelled or linked: its file's device and inode (for a subdataset, its
// file's and its variable), or, when no file carries the name, the name itself.
struct SourceIdentity {
    bool file = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The variable of a subdataset, or the whole name when it names no file.
    std::string rest;

    bool operator==(const SourceIdentity&) const = default;
};

SourceIdentity IdentityOf(const std::string& path);

// Whether two names are one source: the one meaning of "the same source" wherever the program asks.
bool SameSource(const std::string& a, const std::string& b);
