#pragma once

#include "AsciiGridDialects.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gridexport {

// A header dialect: a row of the dialect table, never null.
using Format = const AsciiGridDialect*;

// A source as a recipe states it: its path (from the recipe's folder) and the keys it sets over the run's.
struct SourceKeys {
    std::string path;
    std::optional<int> band;
    std::optional<bool> allBands;
    std::optional<std::string> sourceSystem;
    std::optional<bool> categorical;
    std::optional<std::string> resampling;
    std::optional<bool> unscale;
    std::optional<std::string> name;
    // What the folder's own recipe records of the file as it was read: its size and its modification time.
    std::optional<std::int64_t> size;
    std::optional<std::string> modified;
    // Where its path and its name stand, as FILE:LINE, for the messages about it.
    std::string pathAt;
    std::string nameAt;
};

struct Options {
    Format format = &arcViewDialect;
    std::optional<std::string> target;
    // The coordinate system that the sources are read with, instead of their own (-s).
    std::optional<std::string> sourceSystem;
    std::optional<std::string> culture;
    bool checkOnly = false;
    bool quiet = false;
    // Progress lines for programs on standard output (--porcelain).
    bool porcelain = false;
    // Host exception type names in messages.
    bool verbose = false;
    bool help = false;
    bool version = false;
    std::string source;
    std::string dest;
    // A stack: the template whose grid every output takes, the resampling onto it (nearest, bilinear or cubic;
    // unset: by the source's kind), the output folder, the sources and the number of parallel exports (unset:
    // the number of cores). With --like and SOURCE DEST, one source is warped and written to DEST.
    std::optional<std::string> like;
    std::optional<std::string> resampling;
    std::optional<std::string> outputDir;
    std::vector<std::string> sources;
    std::optional<unsigned> jobs;
    // The band exported (-b, from 1); unset: band 1 of a raster of several bands, the colour of a colour image.
    std::optional<int> band;
    // Every band as a grid of its own (--all-bands).
    bool allBands = false;
    // The no-data value of every output (--nodata).
    std::optional<double> noData;
    // The template's no-data cells are no-data in every output (--mask).
    bool mask = false;
    // A stack's folder holds only the run's grids: the others go to DIR.earlier beside it (--prune).
    bool prune = false;
    // Sources resampled by nearest neighbour whatever -r says (--categorical).
    std::vector<std::string> categorical;
    // Packed values written unpacked (--unscale).
    bool unscale = false;
    // The folder whose grids --check-stack compares; nothing is exported then.
    std::optional<std::string> checkStack;
    // The recipe file that the run's settings and sources came from (--recipe), and its sources, in its order
    // (`sources` holds their paths too).
    std::optional<std::string> recipe;
    std::vector<SourceKeys> recipeSources;
};

// The options of a command line; raises UsageError for anything it cannot take.
Options ParseOptions(const std::vector<std::string>& arguments);

struct UsageError {
    std::string message;
    // The command line asked for the progress lines, which then carry the usage error too.
    bool porcelain = false;
};

// The single values of the command line and of a recipe, each checked the same way; each raises UsageError.
Format ParseFormat(const std::string& text);
std::string ParseResampling(const std::string& text);
unsigned ParseJobs(const std::string& text);
int ParseBand(const std::string& text);
double ParseNoData(const std::string& text);

std::string HelpText();
std::string VersionText();

// The exporter class that writes a format's header dialect.
const char* ExporterClassName(Format format);

}  // namespace gridexport
