/*
 * Tells a file that is absent from one the process lacks the resources to open, by opening it
 * directly and judging errno. The checks on sources and side files follow GDAL's own attempt and
 * raise for a shortage alone, while the PROJ check makes its own attempt, a trial import, and
 * raises whenever that fails.
 */
#include "Shortages.h"

#include "ResourceShortage.h"

#include <cpl_string.h>
#include <fcntl.h>
#include <ogr_spatialref.h>
#include <ogr_srs_api.h>
#include <unistd.h>

#include <cerrno>

namespace kesto::engine {

namespace {

// errno of opening `path` for reading; 0 when it opens.
int OpeningError(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

void RequireOpenable(const std::string& path, const std::string& what) {
    const int error = OpeningError(path);
    if (IsResourceShortage(error)) {
        RaiseResourceShortage(what + " " + Quoted(path) + " cannot be read", error);
    }
}

}  // namespace

void RequireProjDatabase() {
    OGRSpatialReference probe;
    const GdalErrorCapture errors;
    if (probe.importFromEPSG(4326) == OGRERR_NONE) {
        return;
    }
    const CPLStringList paths(OSRGetPROJSearchPaths(), TRUE);
    for (int i = 0; i < paths.size(); ++i) {
        const std::string database = std::string(paths[i]) + "/proj.db";
        const int error = OpeningError(database);
        // The first folder whose database is not plainly absent decides: with ENOENT in the first
        // and EMFILE in the second, the shortage in the second is raised. Zero or another error
        // ends the search with the general failure below.
        if (error != ENOENT) {
            if (IsResourceShortage(error)) {
                RaiseResourceShortage("PROJ's database " + Quoted(database) + " cannot be opened", error);
            }
            break;
        }
    }
    RaiseFailure("PROJ's database cannot be read, so no coordinate system can be described", errors);
}

void RequireNoShortageOpening(const std::string& path) { RequireOpenable(path, "The source"); }

void RequireSideFilesRead(GDALDatasetH dataset, const GdalErrorCapture& errors) {
    if (errors.OutOfMemory()) {
        RaiseFailure("GDAL ran out of memory reading the raster", errors);
    }
    const CPLStringList files(GDALGetFileList(dataset), TRUE);
    for (int i = 0; i < files.size(); ++i) {
        RequireOpenable(files[i], i == 0 ? "The raster" : "The raster's side file");
    }
}

}  // namespace kesto::engine
