#pragma once

// printf under the classic "C" locale for the calling thread only, whatever the process locale: the reference
// that the plug-in's own number texts must match byte for byte.

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace testing_support {

class ClassicLocaleScope {
public:
    ClassicLocaleScope() : m_classic(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (m_classic == static_cast<locale_t>(nullptr)) {
            throw std::runtime_error("no C locale");
        }
        m_previous = uselocale(m_classic);
    }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;
    ~ClassicLocaleScope() {
        uselocale(m_previous);
        freelocale(m_classic);
    }

private:
    locale_t m_classic;
    locale_t m_previous{};
};

// snprintf of one double with a "%...f" format, under a ClassicLocaleScope that the caller holds.
inline std::string PrintfFixed(int decimals, double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// The same without a scope of the caller's.
inline std::string ClassicPrintfFixed(int decimals, double value) {
    const ClassicLocaleScope classic;
    return PrintfFixed(decimals, value);
}

}  // namespace testing_support
