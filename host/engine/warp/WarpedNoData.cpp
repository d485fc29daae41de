/*
 * Edits a GDAL warp description tree in place. For each band mapping it takes the source band's
 * no-data value, prints it in short and full form, and swaps the full form in where the tree holds
 * the short one.
 */
#include "WarpedNoData.h"

#include <cpl_string.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace kesto::engine {

namespace {

bool IsElement(const CPLXMLNode* node, const char* name) {
    return node->eType == CXT_Element && std::strcmp(node->pszValue, name) == 0;
}

// The child of `parent` named `name` whose attribute `key` is `value`; null when there is none.
CPLXMLNode* ChildWith(CPLXMLNode* parent, const char* name, const char* key, const char* value) {
    for (CPLXMLNode* child = parent != nullptr ? parent->psChild : nullptr; child != nullptr; child = child->psNext) {
        if (IsElement(child, name) && std::strcmp(CPLGetXMLValue(child, key, ""), value) == 0) {
            return child;
        }
    }
    return nullptr;
}

// A no-data value as GDAL's description writes it, and in full.
struct NoDataTexts {
    std::string rounded;
    std::string exact;
};

// Only an exact text match is replaced, so a no-data value that differs from the source's stays. A
// missing key stays missing, because CPLSetXMLValue would create it.
void Restore(CPLXMLNode* parent, const char* key, const NoDataTexts& texts) {
    const char* value = parent != nullptr ? CPLGetXMLValue(parent, key, nullptr) : nullptr;
    if (value != nullptr && texts.rounded == value) {
        CPLSetXMLValue(parent, key, texts.exact.c_str());
    }
}

}  // namespace

void KeepWarpNoDataExact(CPLXMLNode* description, GDALDatasetH source) {
    CPLXMLNode* bands = CPLGetXMLNode(description, "GDALWarpOptions.BandList");
    for (CPLXMLNode* mapping = bands != nullptr ? bands->psChild : nullptr; mapping != nullptr;
         mapping = mapping->psNext) {
        if (!IsElement(mapping, "BandMapping")) {
            continue;
        }
        // Bands count from 1, so a missing src reads as 0 and yields a null band; declared then
        // stays 0 and the mapping is skipped.
        GDALRasterBandH band = GDALGetRasterBand(source, std::atoi(CPLGetXMLValue(mapping, "src", "0")));
        int declared = 0;
        const double noData = band != nullptr ? GDALGetRasterNoDataValue(band, &declared) : 0.0;
        if (declared == 0) {
            continue;
        }
        // Seventeen digits read back as the same double. For -9999 both texts are equal and
        // nothing changes.
        const NoDataTexts texts{CPLSPrintf("%.16g", noData), CPLSPrintf("%.17g", noData)};
        Restore(mapping, "SrcNoDataReal", texts);
        Restore(mapping, "DstNoDataReal", texts);
        // A mapping with dst 2 corrects the VRTRasterBand whose band is 2; without a match,
        // Restore gets null and does nothing.
        Restore(ChildWith(description, "VRTRasterBand", "band", CPLGetXMLValue(mapping, "dst", "")), "NoDataValue",
                texts);
    }
}

}  // namespace kesto::engine
