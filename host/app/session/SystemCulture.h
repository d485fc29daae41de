#pragma once

#include "Localization.h"

#include <optional>
#include <string>

namespace gridexport {

// The system culture of the run: the one named by --culture, which must be installed (a UsageError says so
// otherwise, and how to list the installed ones), or the environment's, taken as it is.
CultureInfo ChosenCulture(const std::optional<std::string>& name);

// True when the C library has the locale `name` (C and POSIX always).
bool CultureInstalled(const std::string& name);

}  // namespace gridexport
