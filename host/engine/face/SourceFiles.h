#pragma once

#include <string>
#include <vector>

// The files GDAL reads with the raster at `path` (UTF-8, as the user named it: a file, a /vsi path or a
// subdataset): the file itself and the files beside it that GDAL takes into it (.prj, .hdr, .aux.xml, world files,
// .ovr, ...), as GDAL names them. The raster is opened for the list and closed again. When GDAL cannot open it as
// a raster, the list is the path alone. Raises BaseException naming the path when the process runs out of file
// descriptors or memory, which would otherwise pass for a raster without side files.
std::vector<std::string> FilesReadWith(const std::string& path);
