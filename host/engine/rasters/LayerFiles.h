#pragma once

#include "HeldFiles.h"

#include <optional>
#include <string>

namespace kesto::engine {

// The sidecar file in which GDAL keeps what a format cannot hold itself (statistics, no-data, metadata).
std::string SidecarOf(const std::string& path);

// Deletes a layer's file and its GDAL sidecar, and nothing else.
void DeleteLayerFiles(const std::string& path);

// A new, empty file with a unique hidden name in a folder, created exclusively so that no existing file is ever
// taken over, and held (see HeldFile) until it is deleted. Deleted with its sidecar when the object ends, unless
// kept: then DeleteLayerFiles deletes it.
class ScratchFile {
public:
    // Raises BaseException when the folder does not take the file.
    ScratchFile(const std::string& folder, const std::string& prefix, const std::string& suffix);
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();

    const std::string& Path() const { return m_path; }
    // The file stays when the object ends.
    void Keep();

private:
    std::string m_path;
    std::optional<HeldFile> m_file;
};

}  // namespace kesto::engine
