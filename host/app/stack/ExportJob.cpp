/*
 * Turns the parsed options into one export job. The run-wide values are carried over, and each
 * source gets settings built in layers: the run's, then the keys of its recipe entry, then the
 * list of sources named categorical. Path, recipe entry and job source are matched by index, so
 * these lists must keep one order. A fault found here raises UsageError before a job is returned,
 * while a recipe source that has changed only adds a warning.
 */
#include "ExportJob.h"

#include "FoldedCase.h"
#include "KeptRecipe.h"
#include "SourceIdentity.h"
#include "StackPlan.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>

namespace gridexport {

namespace {

// No name stays apart from nearest, so that later code can tell an unstated method from a chosen
// one. Any name other than bilinear and cubic comes out as nearest, without an error.
std::optional<Resampling> ResamplingNamed(const std::optional<std::string>& name) {
    if (!name) {
        return std::nullopt;
    }
    if (*name == "bilinear") {
        return Resampling::bilinear;
    }
    return *name == "cubic" ? Resampling::cubic : Resampling::nearest;
}

// A recipe's source: the run's settings, then the keys it states itself.
SourceSettings Resolved(SourceSettings settings, const SourceKeys& keys) {
    settings.path = keys.path;
    // A band stated by the source ends the run's all-bands setting: with all bands set for the run
    // and band 3 here, only band 3 is taken.
    if (keys.band) {
        settings.band = *keys.band;
        settings.allBands = false;
    }
    // Comes after the band, so this key has the last word. True sets the band back to 0; false
    // leaves the band found so far.
    if (keys.allBands) {
        settings.allBands = *keys.allBands;
        settings.band = *keys.allBands ? 0 : settings.band;
    }
    settings.system = keys.sourceSystem.value_or(settings.system);
    settings.categorical = keys.categorical.value_or(settings.categorical);
    settings.resampling = keys.resampling ? ResamplingNamed(keys.resampling) : settings.resampling;
    settings.unscale = keys.unscale.value_or(settings.unscale);
    settings.name = keys.name.value_or(settings.name);
    return settings;
}

// Two sources of a recipe that one output name would take: refused where the second one says so.
void CheckRecipeNames(const std::vector<SourceSettings>& sources, const std::vector<SourceKeys>& keys) {
    std::map<std::string, std::size_t> named;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string stem = sources[i].name.empty() ? OutputStem(sources[i].path) : sources[i].name;
        // emplace keeps the earlier entry on a clash, so its index leads to the source that took
        // the name first. Names Dem and dem fold to one key and clash.
        const auto [first, added] = named.emplace(FoldedCase(stem), i);
        if (!added) {
            const bool byName = keys[i].name.has_value();
            // The first name is built again as written, since the map holds only its folded form;
            // the message mentions case only when the two spellings differ.
            const std::string& other = sources[first->second].name.empty() ? OutputStem(sources[first->second].path)
                                                                           : sources[first->second].name;
            throw UsageError{
                (byName ? keys[i].nameAt : keys[i].pathAt) + ": " + (byName ? "name" : "path") + ": the output " +
                stem + ".asc is already that of the source at " + keys[first->second].pathAt +
                (other == stem ? std::string() : " (" + other + ".asc, one file on a disk that ignores case)") +
                "; give one of them another name"};
        }
    }
}

}  // namespace

ExportJob JobOf(const Options& options) {
    ExportJob job;
    job.format = options.format;
    job.target = options.target;
    job.templatePath = options.like;
    job.mask = options.mask;
    job.folder = options.outputDir;
    if (options.prune && !job.folder) {
        throw UsageError{"--prune takes the grids away from a stack's folder: name the folder with -o"};
    }
    job.prune = options.prune;
    job.dest = options.dest;
    job.jobs = options.jobs;
    job.culture = options.culture;
    job.checkOnly = options.checkOnly;
    job.verbose = options.verbose;
    // What every source takes unless a recipe's source says otherwise.
    SourceSettings each;
    each.system = options.sourceSystem.value_or("");
    each.band = options.band.value_or(0);
    each.allBands = options.allBands;
    each.unscale = options.unscale;
    each.noData = options.noData;
    each.resampling = ResamplingNamed(options.resampling);
    // Without an output folder the job has exactly one source.
    const std::vector<std::string> paths = options.outputDir ? options.sources : std::vector{options.source};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SourceSettings source = options.recipe ? Resolved(each, options.recipeSources[i]) : each;
        source.path = paths[i];
        // The list can only switch this on: a source named there is categorical even when its
        // recipe entry says false.
        source.categorical =
            source.categorical || std::any_of(options.categorical.begin(), options.categorical.end(),
                                              [&](const std::string& named) { return SameSource(named, paths[i]); });
        job.sources.push_back(std::move(source));
    }
    if (options.recipe) {
        CheckRecipeNames(job.sources, options.recipeSources);
        for (const SourceKeys& kept : options.recipeSources) {
            if (std::optional<std::string> change = ChangeSince(kept)) {
                job.warnings.push_back({"source-changed", std::move(*change)});
            }
        }
    }
    return job;
}

}  // namespace gridexport
