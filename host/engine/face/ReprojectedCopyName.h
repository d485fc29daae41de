#pragma once

#include <string>
#include <string_view>

namespace kesto::engine {

// The name of the copy that the reprojection bridge warps a source into, in the destination's folder, until the
// export that asked for it ends: the prefix, six letters or digits, the suffix.
inline constexpr std::string_view reprojectedCopyPrefix = ".gridexport-reproject-";
inline constexpr std::string_view reprojectedCopySuffix = ".tif";

inline std::string ReprojectedCopyName(std::string_view tag) {
    return std::string(reprojectedCopyPrefix).append(tag).append(reprojectedCopySuffix);
}

inline bool IsReprojectedCopyName(std::string_view fileName) {
    return fileName.size() > reprojectedCopyPrefix.size() + reprojectedCopySuffix.size() &&
           fileName.substr(0, reprojectedCopyPrefix.size()) == reprojectedCopyPrefix &&
           fileName.substr(fileName.size() - reprojectedCopySuffix.size()) == reprojectedCopySuffix;
}

}  // namespace kesto::engine
