/*
 * Explains in words why a raster name leads nowhere, or returns nothing. MissingGdalSource sends
 * /vsi paths to a stat through GDAL's virtual file systems and subdataset names to trial opens. An
 * empty result does not prove that the source exists: plain paths, network paths and subdatasets
 * whose file does not open give one too.
 */
#include "SourcePresence.h"

#include "GdalErrors.h"
#include "GdalHandles.h"
#include "SourceIdentity.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <array>
#include <cstddef>
#include <mutex>
#include <string_view>

namespace {

// File systems whose answers come over the network: asking before the open would only ask twice.
constexpr std::array<std::string_view, 10> networkSystems{"/vsicurl", "/vsis3",          "/vsigs",    "/vsiaz",
                                                          "/vsiadls", "/vsioss",         "/vsiswift", "/vsiwebhdfs",
                                                          "/vsihdfs", "/vsiaz_streaming"};

bool OverNetwork(const std::string& path) {
    for (const std::string_view system : networkSystems) {
        // Searched for anywhere in the path, because virtual systems nest, as in /vsizip/vsicurl/.
        if (path.find(system) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool Found(const std::string& path) {
    VSIStatBufL status{};
    return VSIStatL(path.c_str(), &status) == 0;
}

std::optional<std::string> MissingVirtualFile(const std::string& path) {
    if (OverNetwork(path) || Found(path)) {
        return std::nullopt;
    }
    // The longest part that is there (the archive, a folder of it) says where the rest is missing.
    const std::size_t systemEnd = path.find('/', 1);
    // For /vsizip/a.zip/d/x.tif with no folder d, the cut at d fails, the one at a.zip is found,
    // and the answer is "no d/x.tif in /vsizip/a.zip". The walk stops before the bare system
    // prefix, also when a second slash follows it.
    for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > systemEnd + 1;
         slash = path.rfind('/', slash - 1)) {
        const std::string there = path.substr(0, slash);
        if (Found(there)) {
            return "no " + path.substr(slash + 1) + " in " + there;
        }
    }
    return "no such file: " + path;
}

void RegisterDrivers() {
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
}

std::optional<std::string> MissingSubdataset(const std::string& path, const SubdatasetName& subdataset) {
    // GDALOpenEx finds no driver until they are registered; later calls cost nothing more.
    RegisterDrivers();
    const kesto::engine::GdalErrorCapture quiet;
    if (kesto::engine::DatasetPtr(
            GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)) != nullptr) {
        return std::nullopt;
    }
    const kesto::engine::DatasetPtr file(
        GDALOpenEx(subdataset.file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    // When the file itself does not open, the variable cannot be blamed, so nothing is reported.
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string held;
    const CSLConstList items = GDALGetMetadata(file.get(), "SUBDATASETS");
    for (int i = 0; items != nullptr && items[i] != nullptr; ++i) {
        const std::string_view item = items[i];
        const std::size_t equals = item.find('=');
        // GDAL lists each subdataset as a pair, SUBDATASET_1_NAME and SUBDATASET_1_DESC; only the
        // name can be split into its variable.
        if (equals == std::string_view::npos || item.substr(0, equals).find("_NAME") == std::string_view::npos) {
            continue;
        }
        const std::optional<SubdatasetName> each = SubdatasetOf(std::string(item.substr(equals + 1)));
        if (each) {
            held += (held.empty() ? "" : ", ") + each->variable;
        }
    }
    return "no " + subdataset.variable + " in " + subdataset.file +
           (held.empty() ? std::string(" (it holds one raster: name the file alone)") : " (it holds " + held + ")");
}

}  // namespace

std::optional<std::string> MissingGdalSource(const std::string& path) {
    if (path.rfind("/vsi", 0) == 0) {
        return MissingVirtualFile(path);
    }
    if (const std::optional<SubdatasetName> subdataset = SubdatasetOf(path)) {
        return MissingSubdataset(path, *subdataset);
    }
    return std::nullopt;
}
