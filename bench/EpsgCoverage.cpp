// SPDX-License-Identifier: MIT
// How many of the EPSG database's systems a projection file states, ours against GDAL's own. For every EPSG
// projected and geographic 2D system that is not deprecated:
//   ours:  the engine's ESRI description and the plug-in's projection file writer (ArcPrjText, the text SetArcPrj
//          writes), or the engine's refusal;
//   GDAL:  GDAL's own ESRI form (exportToWkt with FORMAT=WKT1_ESRI, as GDAL writes a .prj beside an ASCII grid).
// Each text is read back as GDAL reads the .prj of an ASCII grid (importFromESRI) and compared with the source by
// one criterion for both, the end-to-end tests' SystemDifference (tests/e2e/SystemComparison.h): the same system
// by OGRSpatialReference::IsSame (IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES,
// CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS), or the same method, ellipsoid, prime meridian, units and PROJ
// parameters within what the file's decimals keep. Beside it, a stricter count: PROJ's own equivalence
// (PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) of the two systems with their axes put in easting, northing order
// (proj_normalize_for_visualization; a projection file cannot state that order), which also asks every number to
// match to 1e-10 and the datum to be the same.
// Run: epsg_coverage [--list]   (--list also prints each system that is refused or reads back as another; about
// five minutes)
#include "CoorSys.h"
#include "EsriSystems.h"
#include "GdalEngine.h"
#include "HostEngine.h"
#include "HostExceptions.h"
#include "Localization.h"
#include "SystemComparison.h"
#include "prj/ArcPrjText.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <ogr_spatialref.h>
#include <proj.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct System {
    std::string code;
    std::string name;
    bool projected = false;
    std::string method;  // the EPSG method of a projected system
};

std::vector<System> EpsgSystems(PJ_CONTEXT* context) {
    PROJ_CRS_LIST_PARAMETERS* parameters = proj_get_crs_list_parameters_create();
    const PJ_TYPE types[] = {PJ_TYPE_PROJECTED_CRS, PJ_TYPE_GEOGRAPHIC_2D_CRS};
    parameters->types = types;
    parameters->typesCount = 2;
    parameters->allow_deprecated = 0;
    int count = 0;
    PROJ_CRS_INFO** list = proj_get_crs_info_list_from_database(context, "EPSG", parameters, &count);
    proj_get_crs_list_parameters_destroy(parameters);
    std::vector<System> systems;
    for (int i = 0; i < count; ++i) {
        const PROJ_CRS_INFO& info = *list[i];
        systems.push_back(System{info.code, info.name != nullptr ? info.name : "", info.type == PJ_TYPE_PROJECTED_CRS,
                                 info.projection_method_name != nullptr ? info.projection_method_name : ""});
    }
    proj_crs_info_list_destroy(list);
    return systems;
}

std::optional<OGRSpatialReference> ReadBack(const std::string& text) {
    CPLStringList lines;
    lines.AddString(text.c_str());
    OGRSpatialReference srs;
    if (text.empty() || srs.importFromESRI(lines.List()) != OGRERR_NONE) {
        return std::nullopt;
    }
    return srs;
}

struct PjDeleter {
    void operator()(PJ* pj) const { proj_destroy(pj); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

// A system as PROJ holds it, its axes in easting, northing order.
PjPtr Normalised(PJ_CONTEXT* context, const OGRSpatialReference& srs) {
    char* raw = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
    srs.exportToWkt(&raw, options);
    const std::string wkt = raw != nullptr ? raw : "";
    CPLFree(raw);
    PjPtr pj(proj_create(context, wkt.c_str()));
    if (!pj) {
        return nullptr;
    }
    PjPtr normalised(proj_normalize_for_visualization(context, pj.get()));
    return normalised ? std::move(normalised) : std::move(pj);
}

struct Verdict {
    bool same = false;    // the criterion of the count
    bool strict = false;  // PROJ's equivalence, axis order aside
    std::string difference;
};

Verdict Compare(PJ_CONTEXT* context, const OGRSpatialReference& source, const OGRSpatialReference& written) {
    Verdict verdict;
    verdict.difference = e2e::SystemDifference(source, written);
    verdict.same = verdict.difference.empty();
    const PjPtr a = Normalised(context, source);
    const PjPtr b = Normalised(context, written);
    verdict.strict =
        a && b &&
        proj_is_equivalent_to_with_ctx(context, a.get(), b.get(), PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
    return verdict;
}

std::string GdalEsriText(const OGRSpatialReference& srs) {
    char* raw = nullptr;
    const char* const options[] = {"FORMAT=WKT1_ESRI", "MULTILINE=NO", nullptr};
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const OGRErr result = srs.exportToWkt(&raw, options);
    CPLPopErrorHandler();
    std::string text = result == OGRERR_NONE && raw != nullptr ? raw : "";
    CPLFree(raw);
    return text;
}

// The projection file our export writes, or the reason it writes none.
struct OurFile {
    std::string text;
    std::string refusal;
};

OurFile OurText(const OGRSpatialReference& srs) {
    try {
        const kesto::engine::EsriSystems systems = kesto::engine::DescribeSystems(&srs);
        const GeoCoorSys geographic(systems.geographic);
        const PrjCoorSys projected(systems.projected);
        if (geographic.getCoorSysType() == -1) {
            return {{}, "no system"};
        }
        return {KESTO::Solvers::ArcPrjText(geographic, projected), {}};
    } catch (const BaseException& failure) {
        return {{}, failure.Message().ToUtf8()};
    } catch (const std::exception& failure) {
        return {{}, failure.what()};
    }
}

// A refusal's message without the system's own name, so that refusals group by reason.
std::string Reason(const std::string& message) {
    std::string reason = message;
    const std::size_t system = reason.find("of the coordinate system '");
    if (system != std::string::npos) {
        const std::size_t end = reason.find('\'', system + 26);
        if (end != std::string::npos) {
            reason.erase(system, end + 1 - system);
        }
    }
    const std::size_t named = reason.find("The coordinate system '");
    if (named == 0) {
        const std::size_t end = reason.find('\'', 23);
        if (end != std::string::npos) {
            reason.replace(0, end + 1, "The coordinate system");
        }
    }
    return reason;
}

// What one side does with one system.
struct Outcome {
    enum Kind { same, other, unreadable, refused } kind = refused;
    bool strict = false;
    std::string detail;  // the refusal, or the text that reads back as another system and how it differs
};

Outcome Judge(PJ_CONTEXT* context, const OGRSpatialReference& source, const std::string& text,
              const std::string& refusal) {
    if (!refusal.empty()) {
        return {Outcome::refused, false, refusal};
    }
    const std::optional<OGRSpatialReference> read = ReadBack(text);
    if (!read) {
        return {Outcome::unreadable, false, text};
    }
    const Verdict verdict = Compare(context, source, *read);
    return {verdict.same ? Outcome::same : Outcome::other, verdict.strict,
            verdict.same ? std::string() : verdict.difference + ": " + text};
}

struct Result {
    Outcome ours;
    Outcome gdal;
};

Result Measure(PJ_CONTEXT* context, const System& system) {
    OGRSpatialReference source;
    if (source.SetFromUserInput(("EPSG:" + system.code).c_str()) != OGRERR_NONE) {
        return {{Outcome::refused, false, "PROJ cannot create it"}, {Outcome::refused, false, "PROJ cannot create it"}};
    }
    const OurFile file = OurText(source);
    const std::string gdalText = GdalEsriText(source);
    return {Judge(context, source, file.text, file.refusal),
            Judge(context, source, gdalText, gdalText.empty() ? "no ESRI form" : "")};
}

struct Tally {
    int same = 0;
    int strict = 0;
    int other = 0;
    int refused = 0;
    // EPSG method -> what happened -> how many, for the systems not stated as the source
    std::map<std::string, std::map<std::string, int>> misses;

    void Add(const Outcome& outcome, const std::string& method) {
        strict += outcome.strict ? 1 : 0;
        switch (outcome.kind) {
            case Outcome::same:
                ++same;
                break;
            case Outcome::other:
                ++other;
                ++misses[method]["reads back as another system"];
                break;
            case Outcome::unreadable:
                ++other;
                ++misses[method]["GDAL cannot read it"];
                break;
            case Outcome::refused:
                ++refused;
                ++misses[method]["no file: " + Reason(outcome.detail)];
                break;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool list = argc > 1 && std::strcmp(argv[1], "--list") == 0;
    const std::shared_ptr<HostEngine> engine = CreateGdalEngine(CultureInfo::Invariant());
    const ScopedEngine scope{engine};

    PJ_CONTEXT* listing = proj_context_create();
    const std::vector<System> systems = EpsgSystems(listing);
    proj_context_destroy(listing);

    // One thread: GDAL and PROJ serialise these calls, so that more threads only contend.
    PJ_CONTEXT* context = proj_context_create();
    std::vector<Result> results;
    results.reserve(systems.size());
    for (const System& system : systems) {
        results.push_back(Measure(context, system));
    }
    proj_context_destroy(context);

    Tally ours;
    Tally gdal;
    int projectedCount = 0;
    for (std::size_t i = 0; i < systems.size(); ++i) {
        const System& system = systems[i];
        projectedCount += system.projected ? 1 : 0;
        const std::string method = system.projected ? system.method : "(geographic 2D)";
        ours.Add(results[i].ours, method);
        gdal.Add(results[i].gdal, method);
        if (list) {
            for (const auto& [side, outcome] :
                 {std::pair{"ours", &results[i].ours}, std::pair{"gdal", &results[i].gdal}}) {
                if (outcome->kind != Outcome::same) {
                    std::printf("%s EPSG:%s %s: %s\n", side, system.code.c_str(), system.name.c_str(),
                                outcome->detail.c_str());
                }
            }
        }
    }

    const int total = static_cast<int>(systems.size());
    std::printf("EPSG systems, not deprecated: %d (%d projected, %d geographic 2D)\n\n", total, projectedCount,
                total - projectedCount);
    std::printf("%-28s %6s %8s %7s %8s\n", "", "same", "(strict)", "other", "no file");
    std::printf("%-28s %6d %8d %7d %8d\n", "ours (engine + ArcPrjText)", ours.same, ours.strict, ours.other,
                ours.refused);
    std::printf("%-28s %6d %8d %7d %8d\n", "GDAL (WKT1_ESRI)", gdal.same, gdal.strict, gdal.other, gdal.refused);
    std::printf("\nsame: e2e::SystemDifference finds none; strict: PROJ-equivalent, axis order aside\n");
    for (const auto& [title, tally] : {std::pair{"ours", &ours}, std::pair{"GDAL", &gdal}}) {
        std::printf("\n%s, not stated as the source, by EPSG method:\n", title);
        for (const auto& [method, reasons] : tally->misses) {
            for (const auto& [reason, count] : reasons) {
                std::printf("%5d  %-42s %s\n", count, method.c_str(), reason.c_str());
            }
        }
    }
    return 0;
}
