#pragma once

#include "HostEngine.h"
#include "Localization.h"
#include "Options.h"
#include "PluginModule.h"

#include <memory>
#include <string>

namespace gridexport {

// What every export of one process shares: the GDAL engine, installed with the system culture, and the export
// module with its string table.
class Session {
public:
    // Raises BaseException naming the module when it cannot be loaded.
    explicit Session(CultureInfo culture);

    // A new exporter for the format's dialect; raises BaseException when the module has no such class.
    std::unique_ptr<HostExporter> NewExporter(Format format) const;
    // A text of the module's string table.
    std::string Text(const char16_t* key) const;

private:
    ScopedEngine m_engine;
    PluginLibrary m_module;
};

// Where the export module lies: the lib folder beside the program's bin folder, or beside the program.
std::string ModulePath();

}  // namespace gridexport
