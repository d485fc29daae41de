#include "SourcePaths.h"

#include "SourceIdentity.h"

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string_view>
#include <system_error>

namespace gridexport {

namespace {

// GDAL's file systems that read a local file: an archive, or a compressed file.
constexpr std::array<std::string_view, 5> archiveSystems{"/vsizip/", "/vsitar/", "/vsigzip/", "/vsi7z/", "/vsirar/"};

// A path into an archive: the file system's prefix, the archive's path, and what follows it (the member).
struct ArchivePath {
    std::string system;
    // The archive's path as written, which /vsizip/{...}/member sets in braces.
    std::string archive;
    bool braced = false;
    std::string member;

    std::string Joined() const { return system + (braced ? "{" + archive + "}" : archive) + member; }
};

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<ArchivePath> ArchivePathOf(const std::string& path) {
    for (const std::string_view system : archiveSystems) {
        if (path.rfind(system, 0) != 0) {
            continue;
        }
        ArchivePath parts{std::string(system), path.substr(system.size()), false, {}};
        if (parts.archive.rfind('{', 0) == 0) {
            const std::size_t close = parts.archive.find('}');
            if (close != std::string::npos) {
                parts.member = parts.archive.substr(close + 1);
                parts.archive = parts.archive.substr(1, close - 1);
                parts.braced = true;
            }
            return parts;
        }
        // The archive ends at the first part of the path that is a file; all of it when none is (yet).
        for (std::size_t slash = parts.archive.find('/', 1); slash != std::string::npos;
             slash = parts.archive.find('/', slash + 1)) {
            if (IsRegularFile(parts.archive.substr(0, slash))) {
                parts.member = parts.archive.substr(slash);
                parts.archive.resize(slash);
                break;
            }
        }
        return parts;
    }
    return std::nullopt;
}

std::string PlainFromFolder(const std::filesystem::path& folder, const std::string& path) {
    if (path.empty() || std::filesystem::path(path).is_absolute() || folder.empty()) {
        return path;
    }
    return (folder / path).string();
}

// A name that is no file (a connection string of GDAL's) stays as it is.
std::string ResolvedFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

}  // namespace

std::string FromFolder(const std::filesystem::path& folder, const std::string& path) {
    if (std::optional<SubdatasetName> subdataset = SubdatasetOf(path)) {
        subdataset->file = FromFolder(folder, subdataset->file);
        return subdataset->Joined();
    }
    if (std::optional<ArchivePath> archive = ArchivePathOf(path)) {
        // An archive's path inside GDAL's name (/vsizip/ then /vsicurl/..., a second slash) is no file of the folder.
        if (archive->archive.rfind('/', 0) != 0) {
            archive->archive = PlainFromFolder(folder, archive->archive);
        }
        return archive->Joined();
    }
    return path.rfind("/vsi", 0) == 0 ? path : PlainFromFolder(folder, path);
}

std::string ResolvedPath(const std::string& path) {
    if (std::optional<SubdatasetName> subdataset = SubdatasetOf(path)) {
        subdataset->file = ResolvedPath(subdataset->file);
        return subdataset->Joined();
    }
    if (std::optional<ArchivePath> archive = ArchivePathOf(path)) {
        if (archive->archive.rfind("/vsi", 0) != 0) {
            archive->archive = ResolvedFile(archive->archive);
        }
        return archive->Joined();
    }
    return path.rfind("/vsi", 0) == 0 ? path : ResolvedFile(path);
}

std::string LocalFileOf(const std::string& path) {
    if (const std::optional<SubdatasetName> subdataset = SubdatasetOf(path)) {
        return LocalFileOf(subdataset->file);
    }
    if (const std::optional<ArchivePath> archive = ArchivePathOf(path)) {
        return archive->archive.rfind("/vsi", 0) == 0 ? std::string() : archive->archive;
    }
    return path.rfind("/vsi", 0) == 0 ? std::string() : path;
}

bool GdalOnlyPath(const std::string& path) { return path.rfind("/vsi", 0) == 0 || SubdatasetOf(path).has_value(); }

}  // namespace gridexport
