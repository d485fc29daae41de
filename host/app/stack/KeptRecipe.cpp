#include "KeptRecipe.h"

#include "GdalEngine.h"
#include "Localization.h"
#include "Options.h"
#include "SourceIdentity.h"
#include "SystemCulture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace gridexport {

namespace {

std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// A source's path as it stays true from any folder: its file (a subdataset's file part) absolute.
std::string AbsoluteSource(const std::string& path) {
    if (std::optional<SubdatasetName> subdataset = SubdatasetOf(path)) {
        subdataset->file = Absolute(subdataset->file);
        return subdataset->Joined();
    }
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? Absolute(path) : path;
}

// A coordinate system named by a file (a .prj) is named by its absolute path; any other text stays.
std::string AbsoluteSystem(const std::string& system) {
    struct stat status {};
    return ::stat(system.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? Absolute(system) : system;
}

// The time in UTC with nanoseconds, as ISO 8601: 2026-12-25T10:04:05.123456789Z.
std::string Utc(const timespec& time) {
    std::tm parts{};
    gmtime_r(&time.tv_sec, &parts);
    char text[48];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    std::snprintf(text + length, sizeof text - length, ".%09ldZ", static_cast<long>(time.tv_nsec));
    return text;
}

// The culture the run wrote its numbers with: the one named, or the environment's when it is installed.
std::optional<std::string> CultureOf(const ExportJob& job) {
    if (job.culture) {
        return job.culture;
    }
    const std::string name = LocalizationManager::get_Instance()->get_SystemCulture().Name;
    return !name.empty() && CultureInstalled(name) ? std::optional<std::string>(name) : std::nullopt;
}

toml::table SourceTable(const KeptSource& source) {
    const SourceSettings& settings = source.settings;
    toml::table table;
    table.insert("path", AbsoluteSource(settings.path));
    table.insert("name", source.stem);
    if (settings.band != 0) {
        table.insert("band", settings.band);
    }
    if (!settings.system.empty()) {
        table.insert("source_crs", AbsoluteSystem(settings.system));
    }
    table.insert("categorical", settings.categorical);
    if (!source.resampling.empty()) {
        table.insert("resampling", source.resampling);
    } else if (settings.resampling) {
        table.insert("resampling", ResamplingName(*settings.resampling));
    }
    table.insert("unscale", settings.unscale);
    const std::optional<SubdatasetName> subdataset = SubdatasetOf(settings.path);
    struct stat status {};
    if (::stat(subdataset ? subdataset->file.c_str() : settings.path.c_str(), &status) == 0) {
        table.insert("size", static_cast<std::int64_t>(status.st_size));
        table.insert("modified", Utc(status.st_mtim));
    }
    return table;
}

}  // namespace

std::string KeptRecipeText(const ExportJob& job, const std::vector<KeptSource>& sources) {
    toml::table recipe;
    recipe.insert("version", std::string(GRIDEXPORT_VERSION));
    recipe.insert("format", std::string(job.format->name));
    if (const std::optional<std::string> culture = CultureOf(job)) {
        recipe.insert("culture", *culture);
    }
    if (job.templatePath) {
        recipe.insert("like", Absolute(*job.templatePath));
    }
    // The folder that holds this file.
    recipe.insert("output_dir", ".");
    recipe.insert("mask", job.mask);
    if (job.jobs) {
        recipe.insert("jobs", static_cast<std::int64_t>(*job.jobs));
    }
    if (!sources.empty() && sources.front().settings.noData) {
        recipe.insert("nodata", *sources.front().settings.noData);
    }
    toml::array tables;
    for (const KeptSource& source : sources) {
        tables.push_back(SourceTable(source));
    }
    recipe.insert("source", std::move(tables));
    std::ostringstream text;
    text << "# The recipe that made the grids of this folder; gridexport --recipe FILE -o DIR makes them again.\n"
         << toml::toml_formatter(recipe) << "\n";
    return text.str();
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the folders, then what the stack's folder keeps
KeptRecipe::KeptRecipe(const std::string& workFolder, const std::string& folder, const std::string& text)
    : m_written((std::filesystem::path(workFolder) / keptRecipeName).string()),
      m_final((std::filesystem::path(folder) / keptRecipeName).string()) {
    const int fd = ::open(m_written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw std::runtime_error("cannot write the recipe of the stack " + m_final + ": " + std::strerror(errno));
    }
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int error = errno;
            ::close(fd);
            throw std::runtime_error("cannot write the recipe of the stack " + m_final + ": " + std::strerror(error));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        throw std::runtime_error("cannot write the recipe of the stack " + m_final + ": " + std::strerror(errno));
    }
}

std::string KeptRecipe::PutInPlace() {
    if (::rename(m_written.c_str(), m_final.c_str()) != 0) {
        throw std::runtime_error("cannot put the recipe of the stack in place as " + m_final + ": " +
                                 std::strerror(errno));
    }
    return m_final;
}

}  // namespace gridexport
