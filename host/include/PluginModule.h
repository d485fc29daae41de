#pragma once

#include "HostApi.h"
#include "Localization.h"
#include "ReprojectionNet.h"
#include "SystemString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The host's binding to an exporter object: the operations and public fields of the exporter contract, by name.
// A module implements it over its own exporter classes.
class KESTO_HOST_API HostExporter {
public:
    virtual ~HostExporter();

    virtual bool ExportData(std::intptr_t sourceName, const SystemString& destName) = 0;
    virtual bool ExportLayer(const SystemString& sourceName, const SystemString& destName) = 0;
    virtual bool CanExportFile(const SystemString& sourceName) = 0;
    virtual bool CheckExportFileSize(std::intptr_t layers, const SystemString& destName, std::int64_t& length) = 0;
    virtual bool CheckExportFileSize(const SystemString& sourceName, const SystemString& destName,
                                     std::uint64_t& length) = 0;
    virtual double GetProgress() = 0;
    virtual SystemString GetTaskDescription() = 0;
    virtual bool TerminateCalculation() = 0;
    virtual bool GetTerminate() = 0;
    virtual void Release() = 0;

    // The public fields.
    virtual void SetReprojection(bool reproject, CoorSys* coorSys, Projection* projection) = 0;
    virtual bool UnknownType() = 0;
    virtual SystemString Type() = 0;
};

// What a module tells the host about itself through its one entry point.
struct PluginModuleInfo {
    static constexpr int currentVersion = 1;

    int version;
    const char* stringTableName;
    const LocString* strings;
    std::size_t stringCount;
    // A new exporter of the named class, owned by the caller; null for a name the module does not know.
    HostExporter* (*createExporter)(const char* className);
};

// The name of the entry point: `extern "C" const PluginModuleInfo* KestoPluginModule();`.
inline constexpr const char* pluginEntryName = "KestoPluginModule";
using PluginEntryFunction = const PluginModuleInfo* (*)();

// A module loaded by path. Its string table is registered with the given localization service on load.
class KESTO_HOST_API PluginLibrary {
public:
    // Raises BaseException naming the path and the loader's message when the module or its entry is missing.
    PluginLibrary(const std::string& path, LocalizationManager& localization);
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    ~PluginLibrary();

    const PluginModuleInfo& Info() const { return *m_info; }
    std::unique_ptr<HostExporter> CreateExporter(const std::string& className) const;

private:
    void* m_handle;
    const PluginModuleInfo* m_info;
};
