#pragma once

#include <optional>
#include <string>

// Whether GDAL finds a source that only GDAL can name, as a plain path is found by its file: a /vsi*/ path into an
// archive or in memory, a subdataset such as NETCDF:"climate.nc":tas. Gives what is missing (the member of the
// archive, the variable of the file, and what the file holds instead); nothing when it is there, when the name is
// a plain path, and when only opening it can tell (a path over the network, a file that GDAL cannot open at all,
// which the source's own road refuses).
std::optional<std::string> MissingGdalSource(const std::string& path);
