#include "SourceFiles.h"

#include "GdalErrors.h"
#include "SourceIdentity.h"
#include "SourceViews.h"

#include <cpl_string.h>
#include <fcntl.h>
#include <gdal.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace {

// The local file that a raster's name stands on; empty for a name that GDAL resolves elsewhere (/vsi...).
std::string LocalFileOf(const std::string& path) {
    const std::optional<SubdatasetName> subdataset = SubdatasetOf(path);
    const std::string& file = subdataset ? subdataset->file : path;
    return file.rfind("/vsi", 0) == 0 ? std::string() : file;
}

// GDAL says only that it could not open a raster; a file that the system cannot open for want of descriptors or
// memory is told as such.
void RaiseWhenOutOfResources(const std::string& path) {
    const std::string file = LocalFileOf(path);
    if (file.empty()) {
        return;
    }
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return;
    }
    const int error = errno;
    if (error == EMFILE || error == ENFILE || error == ENOMEM) {
        kesto::engine::RaiseFailure("The files GDAL reads with " + kesto::engine::Quoted(path) +
                                    " cannot be listed: " + std::generic_category().message(error));
    }
}

}  // namespace

std::vector<std::string> FilesReadWith(const std::string& path) {
    const kesto::engine::DatasetPtr dataset = kesto::engine::OpenFileDataset(path);
    if (!dataset) {
        RaiseWhenOutOfResources(path);
        return {path};
    }
    const CPLStringList files(GDALGetFileList(dataset.get()), TRUE);
    std::vector<std::string> list;
    for (int i = 0; i < files.size(); ++i) {
        list.emplace_back(files[i]);
    }
    if (list.empty()) {
        list.push_back(path);
    }
    return list;
}
