#pragma once

#include <filesystem>
#include <string>

namespace gridexport {

// The paths of sources and templates, however GDAL names them: a plain file, a subdataset of a file
// (NETCDF:"climate.nc":tas), a file inside an archive (/vsizip/maps.zip/dem.tif, /vsitar/..., /vsigzip/...), or a
// name of GDAL's own that is no local file (/vsicurl/..., a connection string).

// `path` from `folder`, as a recipe's paths count: a relative file, a subdataset's relative file and an archive's
// relative path are taken from the folder; anything else stays as it is.
std::string FromFolder(const std::filesystem::path& folder, const std::string& path);

// `path` as it stays true from any folder and names the very file read: its local file (a subdataset's file, an
// archive) with every symbolic link resolved, the rest as it was (a member of an archive, a variable, the double
// slash of /vsizip//abs/...). A name that no file carries stays as it is.
std::string ResolvedPath(const std::string& path);

// The local file that a source's data come from (a subdataset's file, the archive of a member); empty for a name
// that no local file carries.
std::string LocalFileOf(const std::string& path);

// Whether `path` is one that only GDAL can find: a /vsi*/ path or a subdataset.
bool GdalOnlyPath(const std::string& path);

}  // namespace gridexport
