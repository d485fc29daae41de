#pragma once

#include "Localization.h"

#include <span>

namespace KESTO::Solvers {

// The module's string table, handed to the host's localization service when the module loads. The plug-in's
// own code never reads it: it asks the service for its texts.
inline constexpr const char* stringTableName = "ExportESRIAscii.LocStrings";
std::span<const LocString> StringTable();

}  // namespace KESTO::Solvers
