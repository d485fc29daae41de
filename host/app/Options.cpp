#include "Options.h"

namespace gridexport {

namespace {

Format ParseFormat(const std::string& text) {
    if (text == "arcview") {
        return Format::arcView;
    }
    if (text == "arcgis") {
        return Format::arcGIS;
    }
    throw UsageError{"unknown format '" + text + "' (use arcview or arcgis)"};
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the value of an option, given as --name=VALUE or as the next argument.
        const auto value = [&](const std::string& name) -> std::string {
            if (argument.size() > name.size() && argument.compare(0, name.size() + 1, name + "=") == 0) {
                return argument.substr(name.size() + 1);
            }
            if (i + 1 >= arguments.size()) {
                throw UsageError{"option " + name + " needs a value"};
            }
            return arguments[++i];
        };
        const auto is = [&](const char* shortName, const std::string& longName) {
            return (shortName != nullptr && argument == shortName) || argument == longName ||
                   argument.rfind(longName + "=", 0) == 0;
        };
        if (argument == "--") {
            positional.insert(positional.end(), arguments.begin() + static_cast<long>(i) + 1, arguments.end());
            break;
        }
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "-q" || argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--check") {
            options.checkOnly = true;
        } else if (is("-f", "--format")) {
            options.format = ParseFormat(value(argument == "-f" ? "-f" : "--format"));
        } else if (is("-t", "--target")) {
            options.target = value(argument == "-t" ? "-t" : "--target");
        } else if (is(nullptr, "--culture")) {
            options.culture = value("--culture");
        } else if (argument.size() > 1 && argument[0] == '-') {
            throw UsageError{"unknown option '" + argument + "'"};
        } else {
            positional.push_back(argument);
        }
    }
    if (options.help || options.version) {
        return options;
    }
    if (positional.size() != 2) {
        throw UsageError{positional.size() < 2 ? "SOURCE and DEST are required" : "too many arguments"};
    }
    options.source = positional[0];
    options.dest = positional[1];
    return options;
}

std::string HelpText() {
    return R"(Usage: gridexport [OPTIONS] SOURCE DEST

Exports the grid SOURCE (any raster GDAL reads: GeoTIFF, ...) to the ESRI ASCII raster DEST (.asc) and the
ESRI projection file beside it (.prj). A DEST without the .asc extension has it replaced or added.

Options:
  -f, --format FORMAT   header dialect: arcview (default; fixed six decimals) or arcgis (numbers in the
                        system culture's general format)
  -t, --target CRS      reproject to CRS first: EPSG:n, WKT, a PROJ string or the path of a .prj file
      --culture NAME    the system culture for the arcgis header, e.g. de_DE.UTF-8 (default: from the
                        environment, LC_ALL, LC_NUMERIC, LANG)
      --check           only check the source and estimate the output size against the free space
  -q, --quiet           print nothing but errors
  -h, --help            show this text
      --version         show the version

Ctrl-C cancels an export; a cancelled export leaves no output file.
Exit status: 0 exported (or checked), 1 refused or failed, 2 usage error, 130 cancelled.
)";
}

std::string VersionText() { return "gridexport 1.0.0"; }

const char* ExporterClassName(Format format) {
    return format == Format::arcGIS ? "KESTO.Solvers.VLExportESRIAsciiArcGIS"
                                    : "KESTO.Solvers.VLExportESRIAsciiArcView";
}

}  // namespace gridexport
