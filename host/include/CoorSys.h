#pragma once

#include "HostApi.h"

#include <array>
#include <string>
#include <vector>

// What the host knows of a geographic coordinate system. Type -1 marks an undefined system.
struct GeographicDefinition {
    int type = -1;
    std::string name;
    std::string datumName;
    std::string spheroidName;
    double equatorialRadius = 0.0;
    double reverseFlattening = 0.0;
    std::string primeMeridianName;
    double primeMeridian = 0.0;
    std::string unitAngleName;
    double unitAngle = 0.0;
};

// What the host knows of a projection. Type -1 marks a system without projection (geographic only).
struct ProjectedDefinition {
    int projectionType = -1;
    std::string projectionName;
    std::string unitName;
    double unit = 0.0;
    // In the order of the catalogue row's parameter names.
    std::vector<double> parameters;
};

// A geographic coordinate system of the host's coordinate-system library. The getters are virtual so that a
// test can stand in a system that fails.
class KESTO_HOST_API GeoCoorSys {
public:
    GeoCoorSys();
    explicit GeoCoorSys(GeographicDefinition definition);
    GeoCoorSys(const GeoCoorSys&) = default;
    GeoCoorSys& operator=(const GeoCoorSys&) = default;
    virtual ~GeoCoorSys();

    virtual void InitUndefined();
    void Define(GeographicDefinition definition);

    virtual int getCoorSysType() const;
    virtual std::string getGeoCoorSysName() const;
    virtual std::string getDatumName() const;
    virtual std::string getSpheroidName() const;
    virtual double getEquatorialRadius() const;
    virtual double getReverseFlattening() const;
    virtual std::string getPrimeMeridianName() const;
    virtual double getPrimeMeridian() const;
    virtual std::string getUnitAngleName() const;
    virtual double getUnitAngle() const;

private:
    GeographicDefinition m_definition;
};

// A projected coordinate system (its projection part) of the host's coordinate-system library.
class KESTO_HOST_API PrjCoorSys {
public:
    PrjCoorSys();
    explicit PrjCoorSys(ProjectedDefinition definition);
    PrjCoorSys(const PrjCoorSys&) = default;
    PrjCoorSys& operator=(const PrjCoorSys&) = default;
    virtual ~PrjCoorSys();

    virtual void InitUndefined();
    void Define(ProjectedDefinition definition);

    virtual int getProjectionType() const;
    virtual std::string getProjectionName() const;
    virtual std::string getUnitName() const;
    virtual double getUnit() const;
    virtual int getParameterCount() const;
    // The value of parameter `index`; raises std::out_of_range outside 0 to getParameterCount() - 1.
    virtual double GetParameter(int index) const;

private:
    ProjectedDefinition m_definition;
};

// One row of the projection catalogue: a projection method's code, its ESRI name and the ESRI names of its
// parameters in order (null past the last one).
struct tagPrjTypeTable {
    static constexpr int maxParameters = 8;

    int code = -1;
    const char* name = nullptr;
    std::array<const char*, maxParameters> parameterNames{};
};

// The host's projection catalogue.
class KESTO_HOST_API PrjBase {
public:
    virtual ~PrjBase();
    // The catalogue singleton of the installed engine.
    static PrjBase* getInstance();
    // The row for a projection code; null for a code the catalogue does not know.
    virtual const tagPrjTypeTable* getPrjTypeByCode(int code) const = 0;
};
