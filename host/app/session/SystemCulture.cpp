/*
 * Picks the culture of the run, asking the C library for a named locale before a CultureInfo is
 * made from it.
 */
#include "SystemCulture.h"

#include "Options.h"

#include <locale.h>

namespace gridexport {

bool CultureInstalled(const std::string& name) {
    if (name == "C" || name == "POSIX") {
        return true;
    }
    locale_t locale = ::newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return false;
    }
    ::freelocale(locale);
    return true;
}

CultureInfo ChosenCulture(const std::optional<std::string>& name) {
    if (!name) {
        return CultureInfo::FromEnvironment();
    }
    // newlocale takes an empty name for the environment's locale, so an empty name is refused
    // before the probe.
    if (name->empty() || !CultureInstalled(*name)) {
        throw UsageError{"the culture '" + *name +
                         "' is not installed on this system ('locale -a' lists the installed ones)"};
    }
    return CultureInfo::FromLocaleName(*name);
}

}  // namespace gridexport
