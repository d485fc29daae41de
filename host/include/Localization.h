#pragma once

#include "HostApi.h"
#include "SystemString.h"

#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The symbols a culture writes numbers with.
struct NumberFormatInfo {
    std::u16string NumberDecimalSeparator = u".";
    std::u16string NegativeSign = u"-";
    std::u16string PositiveSign = u"+";
    std::u16string NaNSymbol = u"NaN";
    std::u16string PositiveInfinitySymbol = u"Infinity";
    std::u16string NegativeInfinitySymbol = u"-Infinity";
};

struct KESTO_HOST_API CultureInfo {
    std::string Name;
    NumberFormatInfo NumberFormat;

    // The culture that writes numbers with '.', whatever the environment says.
    static CultureInfo Invariant();
    // The culture of a locale name such as "de_DE.UTF-8", read from the C library's locale data without touching
    // the process locale; an unknown name, C or POSIX gives the invariant symbols under that name.
    static CultureInfo FromLocaleName(const std::string& name);
    // The culture the environment names: LC_ALL, then LC_NUMERIC, then LANG.
    static CultureInfo FromEnvironment();
};

// One entry of a module's string table.
struct LocString {
    const char16_t* key;
    const char16_t* text;
};

// The host's localization service: the string tables of the loaded modules and the system culture.
class KESTO_HOST_API LocalizationManager {
public:
    LocalizationManager();
    explicit LocalizationManager(CultureInfo culture);

    // The service of the installed engine; fetched anew at each use.
    static LocalizationManager* get_Instance();

    // The text under `key` in the registered tables, or null when no table holds the key.
    SystemString GetResourceString(const SystemString& key) const;
    CultureInfo get_SystemCulture() const;
    void set_SystemCulture(CultureInfo culture);

    void AddStringTable(std::string tableName, std::span<const LocString> entries);
    bool HasStringTable(const std::string& tableName) const;

private:
    // Copies of the texts, so that a table outlives the module it came from.
    struct Table {
        std::string name;
        std::vector<std::pair<std::u16string, SystemString>> entries;
    };
    mutable std::mutex m_lock;
    std::vector<Table> m_tables;
    CultureInfo m_culture;
};

// The ESRI name of a projection method, by the host's projection code.
class KESTO_HOST_API ArcPrjConvertor {
public:
    // Null for a code the host does not know.
    static SystemString GetNameCode(int code);
};
