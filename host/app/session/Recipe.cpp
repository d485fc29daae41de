#include "Recipe.h"

#include "ErrorReport.h"
#include "GdalEngine.h"
#include "HostExceptions.h"
#include "NoDataValue.h"
#include "RecipeFile.h"
#include "SourceIdentity.h"
#include "SourcePaths.h"
#include "SourcePresence.h"

#include <toml++/toml.h>

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace gridexport {

namespace {

// Where a key stands, for the messages about it.
std::string At(const std::string& file, const toml::node& node) {
    return file + ":" + std::to_string(node.source().begin.line);
}

[[noreturn]] void Refuse(const std::string& at, const std::string& key, const std::string& why) {
    throw UsageError{at + ": " + key + ": " + why};
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// A raster that a recipe names (a source, the template) is there, as the source's road will look for it: its local
// file, then, for a name that only GDAL can find, what GDAL finds in it. Raises UsageError naming what is missing.
void CheckPresent(const std::string& path) {
    const std::string file = LocalFileOf(path);
    if (!file.empty() && !Exists(file)) {
        // Inside GDAL's name, the archive is where the path stops being there.
        std::string missing = file;
        for (std::size_t slash = file.find('/', 1); GdalOnlyPath(path) && slash != std::string::npos;
             slash = file.find('/', slash + 1)) {
            if (!Exists(file.substr(0, slash))) {
                missing = file.substr(0, slash);
                break;
            }
        }
        throw UsageError{"no such file: " + missing};
    }
    if (GdalOnlyPath(path)) {
        if (const std::optional<std::string> missing = MissingGdalSource(path)) {
            throw UsageError{*missing};
        }
    }
}

// A key's name as a message shows it: a NUL that a quoted key holds is shown as TOML writes it.
std::string Shown(std::string_view key) {
    std::string shown;
    for (const char c : key) {
        shown += c == '\0' ? std::string("\\u0000") : std::string(1, c);
    }
    return shown;
}

// The keys of the run that a source's table cannot set.
const std::set<std::string> runWideKeys{"like", "output_dir", "format", "culture", "nodata",
                                        "mask", "prune",      "jobs",   "version"};

// Reads the keys of one table, each by its own reader; any other key is refused.
class Table {
public:
    Table(const std::string& file, const toml::table& table, bool inSource)
        : m_file(file), m_table(table), m_inSource(inSource) {}

    std::string At(const toml::node& node) const { return gridexport::At(m_file, node); }

    template <typename Take>
    void Keys(const std::map<std::string, Take>& readers) const {
        for (const auto& [key, node] : m_table) {
            const std::string name = Shown(key.str());
            const auto reader = readers.find(name);
            if (reader == readers.end()) {
                Refuse(gridexport::At(m_file, node), name,
                       runWideKeys.count(name) != 0 && m_inSource
                           ? "a run-wide key, which no source sets alone: set it at the top of the recipe, before "
                             "the first [[source]]"
                           : "unknown key");
            }
            try {
                reader->second(node);
            } catch (const UsageError& error) {
                if (error.message.rfind(m_file + ":", 0) == 0) {
                    throw;
                }
                Refuse(gridexport::At(m_file, node), name, error.message);
            }
        }
    }

private:
    const std::string& m_file;
    const toml::table& m_table;
    const bool m_inSource;
};

std::string String(const toml::node& node) {
    const std::optional<std::string> value = node.value_exact<std::string>();
    if (!value) {
        throw UsageError{"must be a string"};
    }
    if (value->find('\0') != std::string::npos) {
        throw UsageError{"holds a NUL character (\\u0000), which no path, name or setting can hold"};
    }
    return *value;
}

bool Boolean(const toml::node& node) {
    const std::optional<bool> value = node.value_exact<bool>();
    if (!value) {
        throw UsageError{"must be true or false"};
    }
    return *value;
}

std::string WholeNumber(const toml::node& node) {
    const std::optional<std::int64_t> value = node.value_exact<std::int64_t>();
    if (!value) {
        throw UsageError{"must be a whole number"};
    }
    return std::to_string(*value);
}

double Number(const toml::node& node) {
    if (const std::optional<std::int64_t> whole = node.value_exact<std::int64_t>()) {
        return static_cast<double>(*whole);
    }
    const std::optional<double> value = node.value_exact<double>();
    if (!value) {
        throw UsageError{"must be a number"};
    }
    if (!std::isfinite(*value)) {
        throw UsageError{"must be a finite number"};
    }
    return *value;
}

// A no-data value that the written cells can carry, as --nodata takes it.
double NoData(const toml::node& node) {
    const double value = Number(node);
    std::array<char, 32> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    if (const std::optional<std::string> problem = NoDataValueProblem(std::string(text.data(), written.ptr), value)) {
        throw UsageError{*problem};
    }
    return value;
}

bool EndsWithFold(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Whether the text of a coordinate system names a file rather than states a system: a path of a .prj or .wkt, or of
// a folder, where a system's own text (EPSG:n, WKT, a PROJ string) has none.
bool NamesAFile(const std::string& text) {
    if (text.find_first_of("[+:") != std::string::npos) {
        return false;
    }
    return EndsWithFold(text, ".prj") || EndsWithFold(text, ".wkt") || text.find('/') != std::string::npos;
}

// A coordinate system that the sources can be read with: a file of the recipe's folder (a .prj) when one is there
// by that name, else the text; a text that can only be a file's name must name one. `usable` holds those taken
// already, each checked once however many sources state it.
std::string System(const std::filesystem::path& folder, const toml::node& node, std::set<std::string>& usable) {
    const std::string text = String(node);
    const std::string file = FromFolder(folder, text);
    if (NamesAFile(text) && !Exists(file)) {
        throw UsageError{"no such file: " + file +
                         " (a coordinate system is EPSG:n, WKT, a PROJ string or the path of a .prj file)"};
    }
    const std::string system = file != text && Exists(file) ? file : text;
    if (usable.count(system) == 0) {
        try {
            ParseTargetSystem(system);
        } catch (const BaseException&) {
            throw UsageError{DescribeFailure(std::current_exception())};
        }
        usable.insert(system);
    }
    return system;
}

// An output's stem: a file name of its own, with no folder.
std::string Stem(const toml::node& node) {
    const std::string given = String(node);
    std::string name = given;
    // The output's extension is the program's to add.
    if (EndsWithFold(name, ".asc")) {
        name.resize(name.size() - 4);
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.front() == '.') {
        throw UsageError{"'" + given + "' is no file name (a name without a folder, not starting with '.')"};
    }
    return name;
}

using Reader = std::function<void(const toml::node&)>;

SourceKeys ReadSource(const std::string& file, const std::filesystem::path& folder, const toml::table& table,
                      std::set<std::string>& usable) {
    SourceKeys source;
    const Table keys(file, table, true);
    std::optional<std::string> path;
    keys.Keys(std::map<std::string, Reader>{
        {"path",
         [&](const toml::node& node) {
             path = String(node);
             source.pathAt = keys.At(node);
         }},
        {"band", [&](const toml::node& node) { source.band = ParseBand(WholeNumber(node)); }},
        {"all_bands", [&](const toml::node& node) { source.allBands = Boolean(node); }},
        {"source_crs", [&](const toml::node& node) { source.sourceSystem = System(folder, node, usable); }},
        {"categorical", [&](const toml::node& node) { source.categorical = Boolean(node); }},
        {"resampling", [&](const toml::node& node) { source.resampling = ParseResampling(String(node)); }},
        {"unscale", [&](const toml::node& node) { source.unscale = Boolean(node); }},
        {"name",
         [&](const toml::node& node) {
             source.name = Stem(node);
             source.nameAt = keys.At(node);
         }},
        // What the folder's own recipe records of the file as it was read.
        {"size", [&](const toml::node& node) { source.size = std::stoll(WholeNumber(node)); }},
        {"modified", [&](const toml::node& node) { source.modified = String(node); }},
    });
    if (!path || path->empty()) {
        Refuse(At(file, table), "path", "each [[source]] needs the path of its raster");
    }
    source.path = FromFolder(folder, *path);
    try {
        CheckPresent(source.path);
    } catch (const UsageError& error) {
        Refuse(source.pathAt, "path", error.message);
    }
    if (source.band && source.allBands.value_or(false)) {
        Refuse(source.pathAt, "band", "band and all_bands cannot be combined: band names one band");
    }
    return source;
}

}  // namespace

Recipe ReadRecipe(const std::string& path) {
    const toml::table document = ParseRecipeFile(path);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    Recipe recipe;
    std::set<std::string> usable;
    const Table keys(path, document, false);
    keys.Keys(std::map<std::string, Reader>{
        {"like",
         [&](const toml::node& node) {
             recipe.like = FromFolder(folder, String(node));
             CheckPresent(*recipe.like);
         }},
        {"output_dir", [&](const toml::node& node) { recipe.outputDir = FromFolder(folder, String(node)); }},
        {"format", [&](const toml::node& node) { recipe.format = ParseFormat(String(node)); }},
        {"culture", [&](const toml::node& node) { recipe.culture = String(node); }},
        {"nodata", [&](const toml::node& node) { recipe.noData = NoData(node); }},
        {"mask", [&](const toml::node& node) { recipe.mask = Boolean(node); }},
        {"prune", [&](const toml::node& node) { recipe.prune = Boolean(node); }},
        {"resampling", [&](const toml::node& node) { recipe.resampling = ParseResampling(String(node)); }},
        {"jobs", [&](const toml::node& node) { recipe.jobs = ParseJobs(WholeNumber(node)); }},
        {"band", [&](const toml::node& node) { recipe.band = ParseBand(WholeNumber(node)); }},
        {"all_bands", [&](const toml::node& node) { recipe.allBands = Boolean(node); }},
        {"source_crs", [&](const toml::node& node) { recipe.sourceSystem = System(folder, node, usable); }},
        {"unscale", [&](const toml::node& node) { recipe.unscale = Boolean(node); }},
        // The program that wrote the folder's own recipe.
        {"version", [&](const toml::node& node) { String(node); }},
        {"source",
         [&](const toml::node& node) {
             const toml::array* tables = node.as_array();
             if (tables == nullptr || !tables->is_array_of_tables()) {
                 throw UsageError{"must be tables: write each source as [[source]]"};
             }
             for (const toml::node& table : *tables) {
                 recipe.sources.push_back(ReadSource(path, folder, *table.as_table(), usable));
             }
         }},
    });
    if (recipe.sources.empty()) {
        Refuse(path + ":1", "source", "the recipe names no source: add a [[source]] table with its path");
    }
    return recipe;
}

void TakeRecipe(Options& options, bool formatGiven, std::vector<std::string>& positional) {
    if (!positional.empty()) {
        throw UsageError{"--recipe names the sources: give no SOURCE beside it (" + positional.front() + ")"};
    }
    Recipe recipe = ReadRecipe(*options.recipe);
    const auto take = [](auto& given, auto& stated) {
        if (!given) {
            given = std::move(stated);
        }
    };
    take(options.like, recipe.like);
    take(options.outputDir, recipe.outputDir);
    take(options.culture, recipe.culture);
    take(options.noData, recipe.noData);
    take(options.resampling, recipe.resampling);
    take(options.jobs, recipe.jobs);
    take(options.band, recipe.band);
    take(options.sourceSystem, recipe.sourceSystem);
    if (!formatGiven && recipe.format) {
        options.format = *recipe.format;
    }
    // A flag given on the command line can only turn a setting on.
    options.mask = options.mask || recipe.mask.value_or(false);
    options.prune = options.prune || recipe.prune.value_or(false);
    options.allBands = options.allBands || recipe.allBands.value_or(false);
    options.unscale = options.unscale || recipe.unscale.value_or(false);
    if (!options.outputDir) {
        throw UsageError{"the recipe " + *options.recipe + " writes a stack: name its folder with output_dir or -o"};
    }
    for (SourceKeys& source : recipe.sources) {
        positional.push_back(source.path);
    }
    options.recipeSources = std::move(recipe.sources);
}

}  // namespace gridexport
