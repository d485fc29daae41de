#include "OutputClash.h"

#include "KeptRecipe.h"
#include "Platform.h"
#include "SourceFiles.h"
#include "SourceIdentity.h"
#include "SystemString.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace gridexport {

namespace {

// A file that GDAL reads, and with which raster.
struct ReadFile {
    std::string name;
    std::string raster;
    bool isTemplate = false;
};

using IdentityKey = std::tuple<bool, std::uint64_t, std::uint64_t, std::string>;

// One stat per name: an existing file by its device and inode, a name that no file carries by itself, as
// SameSource compares them.
IdentityKey KeyOf(const std::string& name) {
    const SourceIdentity identity = IdentityOf(name);
    return {identity.file, identity.device, identity.inode, identity.rest};
}

class ReadFiles {
public:
    void Add(const std::string& raster, bool isTemplate) {
        // The raster's own name first: a clash with it is told as one with the source or the template itself.
        Note(raster, raster, isTemplate);
        const SourceIdentity identity = IdentityOf(raster);
        if (identity.file && std::find(m_listed.begin(), m_listed.end(), identity) != m_listed.end()) {
            return;
        }
        m_listed.push_back(identity);
        for (const std::string& file : FilesReadWith(raster)) {
            Note(file, raster, isTemplate);
        }
    }

    void Check(const std::string& output) const {
        const auto found = m_files.find(KeyOf(output));
        if (found == m_files.end()) {
            return;
        }
        const ReadFile& file = found->second;
        const std::string kind = file.isTemplate ? "the template " : "the source ";
        if (file.name == file.raster) {
            throw std::runtime_error("the output " + output + " would overwrite " + kind + file.raster);
        }
        throw std::runtime_error("the output " + output + " would overwrite " + file.name + ", which GDAL reads with " +
                                 kind + file.raster);
    }

    void Note(const std::string& name, const std::string& raster, bool isTemplate) {
        m_files.emplace(KeyOf(name), ReadFile{name, raster, isTemplate});
    }

private:
    std::map<IdentityKey, ReadFile> m_files;
    std::vector<SourceIdentity> m_listed;
};

}  // namespace

void CheckOutputs(const std::vector<StackEntry>& entries, const std::vector<SourceSettings>& sources,
                  const std::string& templatePath, const std::optional<std::string>& folder) {
    ReadFiles read;
    for (const SourceSettings& source : sources) {
        read.Add(source.path, false);
    }
    if (!templatePath.empty()) {
        read.Add(templatePath, true);
        // Written beside a template of no system, its .prj would give the template one.
        read.Note(Utf16ToUtf8(Platform::ReplaceExtension(Utf8ToUtf16(templatePath), u".prj")), templatePath, true);
    }
    for (const StackEntry& entry : entries) {
        read.Check(entry.grid);
        read.Check(entry.projection);
    }
    if (folder) {
        read.Check((std::filesystem::path(*folder) / keptRecipeName).string());
    }
}

}  // namespace gridexport
