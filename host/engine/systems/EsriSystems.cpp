#include "EsriSystems.h"

#include "EsriWkt.h"
#include "GdalErrors.h"
#include "GdalHandles.h"
#include "ProjectionCatalogue.h"

#include <cpl_conv.h>
#include <cpl_port.h>
#include <cpl_string.h>
#include <ogr_core.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kesto::engine {

namespace {

// The ESRI text read back as a node tree: GDAL's own reading would turn the ESRI names into EPSG ones again.
class EsriTree {
public:
    EsriTree(const char* text, std::string systemName) : m_systemName(std::move(systemName)) {
        const char* cursor = text;
        if (m_root.importFromWkt(&cursor) != OGRERR_NONE) {
            Malformed("its ESRI text cannot be read");
        }
    }

    const OGR_SRSNode& Root() const { return m_root; }

    // A direct child by its keyword (a recursive search would find the geographic system's UNIT for the
    // projected one's).
    const OGR_SRSNode& Child(const OGR_SRSNode& node, const char* keyword) const {
        const int index = node.FindChild(keyword);
        if (index < 0) {
            Malformed(std::string("its ESRI text has no ") + keyword + " in " + node.GetValue());
        }
        return *node.GetChild(index);
    }

    std::string Text(const OGR_SRSNode& node, int index) const { return Value(node, index); }
    double Number(const OGR_SRSNode& node, int index) const { return CPLAtof(Value(node, index)); }

private:
    const char* Value(const OGR_SRSNode& node, int index) const {
        if (index >= node.GetChildCount()) {
            Malformed(std::string("its ESRI text lacks a value of ") + node.GetValue());
        }
        return node.GetChild(index)->GetValue();
    }

    [[noreturn]] void Malformed(const std::string& reason) const {
        RaiseFailure("The coordinate system " + Quoted(m_systemName) + " cannot be described: " + reason);
    }

    OGR_SRSNode m_root;
    std::string m_systemName;
};

std::string NameOf(const OGRSpatialReference& srs) {
    const char* name = srs.GetName();
    return name != nullptr ? name : "unnamed";
}

// A compound system is described by its horizontal part, which is all a projection file holds.
OGRSpatialReference HorizontalPart(const OGRSpatialReference& srs) {
    OGRSpatialReference horizontal(srs);
    if (horizontal.IsCompound()) {
        horizontal.StripVertical();
    }
    if (horizontal.GetAxesCount() == 3) {
        horizontal.DemoteTo2D(nullptr);
    }
    return horizontal;
}

// The EPSG code of the geographic system, 0 when it has none.
int GeographicCode(const OGRSpatialReference& srs) {
    const char* key = srs.IsProjected() ? "PROJCS|GEOGCS" : "GEOGCS";
    const char* authority = srs.GetAuthorityName(key);
    const char* code = srs.GetAuthorityCode(key);
    if (authority == nullptr || code == nullptr || !EQUAL(authority, "EPSG")) {
        return 0;
    }
    return std::atoi(code);  // NOLINT(cert-err34-c): EPSG codes are plain digits
}

std::string EsriText(const OGRSpatialReference& srs) {
    GdalErrorCapture errors;
    std::string text = ToWkt(srs, "WKT1_ESRI");
    if (text.empty()) {
        const char* method = srs.GetAttrValue("PROJECTION");
        RaiseFailure("The coordinate system " + Quoted(NameOf(srs)) + " has no ESRI form" +
                         (method != nullptr ? " (projection method " + Quoted(method) + ")" : std::string()),
                     errors);
    }
    return text;
}

GeographicDefinition ReadGeographic(const EsriTree& tree, const OGR_SRSNode& geogcs) {
    const OGR_SRSNode& datum = tree.Child(geogcs, "DATUM");
    const OGR_SRSNode& spheroid = tree.Child(datum, "SPHEROID");
    const OGR_SRSNode& primem = tree.Child(geogcs, "PRIMEM");
    const OGR_SRSNode& unit = tree.Child(geogcs, "UNIT");
    GeographicDefinition geographic;
    geographic.name = tree.Text(geogcs, 0);
    geographic.datumName = tree.Text(datum, 0);
    geographic.spheroidName = tree.Text(spheroid, 0);
    geographic.equatorialRadius = tree.Number(spheroid, 1);
    geographic.reverseFlattening = tree.Number(spheroid, 2);
    geographic.primeMeridianName = tree.Text(primem, 0);
    geographic.primeMeridian = tree.Number(primem, 1);
    geographic.unitAngleName = tree.Text(unit, 0);
    return geographic;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined;
}

// The value of the parameter `wanted`, letter case ignored; nullopt when there is none.
std::optional<double> ParameterValue(const std::vector<std::string>& names, const std::vector<double>& values,
                                     const char* wanted) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EQUAL(names[i].c_str(), wanted)) {
            return values[i];
        }
    }
    return std::nullopt;
}

// A method whose ESRI form holds only some values of a parameter: ESRI's Polar_Stereographic_Variant_A has its
// origin at a pole (GDAL's OGC name for it, Polar_Stereographic, would also take another latitude).
void RequireParameterValues(const tagPrjTypeTable& row, const std::vector<std::string>& names,
                            const std::vector<double>& values, double radiansPerUnit, const std::string& systemName) {
    if (std::string_view(row.name) != "Polar_Stereographic_Variant_A") {
        return;
    }
    constexpr double quarterTurn = 1.5707963267948966;
    const std::optional<double> latitude = ParameterValue(names, values, "Latitude_Of_Origin");
    if (!latitude || std::fabs(std::fabs(*latitude * radiansPerUnit) - quarterTurn) > 1e-12) {
        RaiseFailure("The polar stereographic projection of the coordinate system " + Quoted(systemName) +
                     " has its origin away from a pole, which its ESRI form cannot state");
    }
}

ProjectedDefinition ReadProjected(const EsriTree& tree) {
    const OGR_SRSNode& projcs = tree.Root();
    const std::string systemName = tree.Text(projcs, 0);
    const std::string method = tree.Text(tree.Child(projcs, "PROJECTION"), 0);

    std::vector<std::string> names;
    std::vector<double> values;
    for (int i = 0; i < projcs.GetChildCount(); ++i) {
        const OGR_SRSNode& child = *projcs.GetChild(i);
        if (EQUAL(child.GetValue(), "PARAMETER")) {
            names.push_back(tree.Text(child, 0));
            values.push_back(tree.Number(child, 1));
        }
    }
    const tagPrjTypeTable* row = ProjectionCatalogue::Instance().Find(method, names);
    if (row == nullptr) {
        RaiseFailure("The projection method " + Quoted(method) + " of the coordinate system " + Quoted(systemName) +
                     " with the parameters (" + JoinNames(names) + ") has no supported ESRI form");
    }

    const double radiansPerUnit = tree.Number(tree.Child(tree.Child(projcs, "GEOGCS"), "UNIT"), 1);
    RequireParameterValues(*row, names, values, radiansPerUnit, systemName);

    ProjectedDefinition projected;
    projected.projectionType = row->code;
    projected.projectionName = systemName;
    for (const std::string_view wanted : ParameterNames(*row)) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (EQUAL(names[i].c_str(), std::string(wanted).c_str())) {
                projected.parameters.push_back(values[i]);
                break;
            }
        }
    }
    const OGR_SRSNode& unit = tree.Child(projcs, "UNIT");
    projected.unitName = tree.Text(unit, 0);
    return projected;
}

// The directions of a projected system's two axes, in either order.
std::array<OGRAxisOrientation, 2> AxisDirections(const OGRSpatialReference& srs) {
    std::array<OGRAxisOrientation, 2> directions{OAO_Other, OAO_Other};
    for (int i = 0; i < 2; ++i) {
        srs.GetAxis("PROJCS", i, &directions[static_cast<std::size_t>(i)]);
    }
    std::sort(directions.begin(), directions.end());
    return directions;
}

// An ESRI method states its axes' directions with it (the south-orientated Transverse Mercator points west and
// south); a system whose axes point elsewhere than its method's would have its grid mirrored by every reader of
// the projection file.
void RequireAxesOfMethod(const OGRSpatialReference& srs, const std::string& esriText) {
    const std::optional<OGRSpatialReference> filed = ReadEsriWkt(esriText);
    if (!filed || AxisDirections(*filed) != AxisDirections(srs)) {
        RaiseFailure("The axes of the coordinate system " + Quoted(NameOf(srs)) +
                     " point in other directions than its ESRI form states");
    }
}

}  // namespace

std::string ToWkt(const OGRSpatialReference& srs, const char* format) {
    const std::string formatOption = std::string("FORMAT=") + format;
    const char* const options[] = {formatOption.c_str(), "MULTILINE=NO", nullptr};
    char* raw = nullptr;
    const OGRErr result = srs.exportToWkt(&raw, options);
    const CplStringPtr owned(raw);
    if (result != OGRERR_NONE || raw == nullptr) {
        return {};
    }
    return raw;
}

std::optional<std::string> UnstatableSystemName(const OGRSpatialReference* srs) {
    if (srs == nullptr || srs->IsEmpty()) {
        return std::nullopt;
    }
    const OGRSpatialReference horizontal = HorizontalPart(*srs);
    if (horizontal.IsGeographic() || horizontal.IsProjected()) {
        return std::nullopt;
    }
    return NameOf(*srs);
}

EsriSystems DescribeSystems(const OGRSpatialReference* srs) {
    EsriSystems systems;
    if (srs == nullptr || srs->IsEmpty()) {
        return systems;
    }
    const OGRSpatialReference horizontal = HorizontalPart(*srs);
    if (!horizontal.IsGeographic() && !horizontal.IsProjected()) {
        return systems;
    }
    const std::string esriText = EsriText(horizontal);
    const EsriTree tree(esriText.c_str(), NameOf(*srs));
    const bool projected = EQUAL(tree.Root().GetValue(), "PROJCS");
    systems.geographic = ReadGeographic(tree, projected ? tree.Child(tree.Root(), "GEOGCS") : tree.Root());
    systems.geographic.type = GeographicCode(horizontal);
    // The units' exact sizes: the ESRI text rounds them to 15 digits, which the projection file's 16 and 18
    // decimals would show as noise (0.017453292519943299 for a degree).
    systems.geographic.unitAngle = horizontal.GetAngularUnits(nullptr);
    if (projected) {
        systems.projected = ReadProjected(tree);
        RequireAxesOfMethod(horizontal, esriText);
        systems.projected.unit = horizontal.GetLinearUnits(nullptr);
    }
    return systems;
}

}  // namespace kesto::engine
