/*
 * Turns a finished run into a TOML recipe, writes that text to disk, and later tells whether a
 * source's file still matches it. KeptRecipeText builds the text with one SourceTable per output;
 * a KeptRecipe object then writes it into the work folder, and PutInPlace moves it to its final
 * name as a separate, last step. FactsOf links the two ends: SourceTable stores its size and time,
 * and ChangeSince compares stored facts with fresh ones. Both go through the same formatting, so
 * times can be compared as plain text.
 */
#include "KeptRecipe.h"

#include "GdalEngine.h"
#include "Localization.h"
#include "Options.h"
#include "SourceIdentity.h"
#include "SourcePaths.h"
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
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace gridexport {

namespace {

// A projection file is small; anything much bigger is not one (as the engine reads one).
constexpr std::uintmax_t largestSystemFile = 1 << 20;

// A coordinate system as the recipe keeps it: what a file (a .prj) states, so that the recipe stands without the
// file; any other text as it is.
std::string KeptSystem(const std::string& system) {
    // A text such as "EPSG:25832" normally names no regular file and comes back unchanged. The
    // overloads with an error code do not throw; a file_size that fails gives the largest value of
    // its type, which the size limit also turns away.
    std::error_code error;
    if (!std::filesystem::is_regular_file(system, error) ||
        std::filesystem::file_size(system, error) > largestSystemFile || error) {
        return system;
    }
    std::ifstream in(system, std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Blanks at both ends are cut off. A file of nothing but blanks states no system, so the name
    // itself is kept, as it is after a read error.
    const std::size_t first = content.find_first_not_of(" \t\r\n");
    if (in.bad() || first == std::string::npos) {
        return system;
    }
    // With two spaces before "ABC" and a line end after it, first is 2 and the last position 4,
    // which gives a length of 4 - 2 + 1 = 3.
    return content.substr(first, content.find_last_not_of(" \t\r\n") - first + 1);
}

// The time in UTC with nanoseconds, as ISO 8601: 2026-12-25T10:04:05.123456789Z.
std::string Utc(const timespec& time) {
    std::tm parts{};
    gmtime_r(&time.tv_sec, &parts);
    char text[48];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    // The nanoseconds are padded to nine digits (5 becomes .000000005), so that one time has just
    // one text; ChangeSince relies on this when it compares with the text in a recipe.
    std::snprintf(text + length, sizeof text - length, ".%09ldZ", static_cast<long>(time.tv_nsec));
    return text;
}

// The culture the run wrote its numbers with: the one named, or the environment's when it is installed; none for a
// dialect whose numbers take no culture, so that its recipe runs on a machine without that culture.
std::optional<std::string> CultureOf(const ExportJob& job) {
    if (job.format->numbers != HeaderNumbers::cultureGeneral) {
        return std::nullopt;
    }
    if (job.culture) {
        return job.culture;
    }
    const std::string name = LocalizationManager::get_Instance()->get_SystemCulture().Name;
    return !name.empty() && CultureInstalled(name) ? std::optional<std::string>(name) : std::nullopt;
}

}  // namespace

std::optional<FileFacts> FactsOf(const std::string& source) {
    const std::string file = LocalFileOf(source);
    struct stat status {};
    // stat follows symbolic links, so the facts are those of the file a link leads to. Any failure
    // counts as no facts, a missing permission as well as a missing file.
    if (file.empty() || ::stat(file.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileFacts{static_cast<std::int64_t>(status.st_size), Utc(status.st_mtim)};
}

std::optional<std::string> ChangeSince(const SourceKeys& kept) {
    // Each fact is optional in a recipe: a recipe with neither has nothing to compare, and one
    // with only a size is compared by size alone.
    if (!kept.size && !kept.modified) {
        return std::nullopt;
    }
    const std::optional<FileFacts> now = FactsOf(kept.path);
    // A file that cannot be found now is not reported as changed; this function speaks only of
    // files it can compare.
    if (!now) {
        return std::nullopt;
    }
    std::vector<std::string> changes;
    if (kept.size && *kept.size != now->size) {
        changes.push_back("its size (" + std::to_string(*kept.size) + " bytes then, " + std::to_string(now->size) +
                          " now)");
    }
    if (kept.modified && *kept.modified != now->modified) {
        changes.push_back("its modification time (" + *kept.modified + " then, " + now->modified + " now)");
    }
    if (changes.empty()) {
        return std::nullopt;
    }
    // At most two changes are collected, so front() and back() cover them all: one change is told
    // alone, two are joined with "and".
    return kept.pathAt + ": " + LocalFileOf(kept.path) + " has changed since the recipe was kept: " + changes.front() +
           (changes.size() > 1 ? " and " + changes.back() : std::string()) +
           "; its grids may differ from those the recipe made";
}

namespace {

toml::table SourceTable(const KeptSource& source) {
    const SourceSettings& settings = source.settings;
    toml::table table;
    table.insert("path", ResolvedPath(settings.path));
    table.insert("name", source.stem);
    // Settings without a value to keep (band 0, an empty system, no resampling) get no key, while
    // the two switches are written even when false.
    if (settings.band != 0) {
        table.insert("band", settings.band);
    }
    if (!settings.system.empty()) {
        table.insert("source_crs", KeptSystem(settings.system));
    }
    table.insert("categorical", settings.categorical);
    // What the warp really used goes before what was asked for, so a resampling chosen during the
    // run is fixed in the recipe.
    if (!source.resampling.empty()) {
        table.insert("resampling", source.resampling);
    } else if (settings.resampling) {
        table.insert("resampling", ResamplingName(*settings.resampling));
    }
    table.insert("unscale", settings.unscale);
    // One call gives both facts, so size and time belong to the same look at the file. Without
    // facts both keys are left out, and ChangeSince then stays silent for this source.
    if (const std::optional<FileFacts> facts = FactsOf(settings.path)) {
        table.insert("size", facts->size);
        table.insert("modified", facts->modified);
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
        recipe.insert("like", ResolvedPath(*job.templatePath));
    }
    // The folder that holds this file.
    recipe.insert("output_dir", ".");
    recipe.insert("mask", job.mask);
    recipe.insert("prune", job.prune);
    if (job.jobs) {
        recipe.insert("jobs", static_cast<std::int64_t>(*job.jobs));
    }
    // The no-data value is one key for the whole run, taken from the first source. The test for an
    // empty list must come first, since front() needs an element.
    if (!sources.empty() && sources.front().settings.noData) {
        recipe.insert("nodata", *sources.front().settings.noData);
    }
    // The tables are collected in an array under one key, which TOML writes as repeated [[source]]
    // blocks in the order of the outputs.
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
    // O_EXCL makes the call fail if the work folder already holds a file of this name, instead of
    // writing over it. The umask narrows the mode 0666.
    const int fd = ::open(m_written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw std::runtime_error("cannot write the recipe of the stack " + m_final + ": " + std::strerror(errno));
    }
    const char* data = text.data();
    std::size_t left = text.size();
    // One write may take only part of the text: if 600 of 1000 bytes go out, data moves on by 600
    // and 400 are left for the next turn. A call interrupted by a signal is simply tried again.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // errno is saved first, because close may change it before the message is built.
            const int error = errno;
            ::close(fd);
            throw std::runtime_error("cannot write the recipe of the stack " + m_final + ": " + std::strerror(error));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // The text is flushed to disk here, before PutInPlace can give it its final name, so that the
    // name does not get ahead of the contents.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        throw std::runtime_error("cannot write the recipe of the stack " + m_final + ": " + std::strerror(errno));
    }
}

std::string KeptRecipe::PutInPlace() {
    // rename replaces a recipe already there in one step, so a reader finds either the old one or
    // the new one. It works only within one file system, so the work folder and the stack's folder
    // must share one. Afterwards the written name is gone, so a second call would fail.
    if (::rename(m_written.c_str(), m_final.c_str()) != 0) {
        throw std::runtime_error("cannot put the recipe of the stack in place as " + m_final + ": " +
                                 std::strerror(errno));
    }
    return m_final;
}

}  // namespace gridexport
