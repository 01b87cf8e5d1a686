#pragma once
// A length with its unit; centimetres internally.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDistance {
public:
    enum Unit {
        kInvalid = 0,
        kInches,
        kFeet,
        kYards,
        kMiles,
        kMillimeters,
        kCentimeters,
        kKilometers,
        kMeters,
        kLast
    };

    MDistance() = default;
    MDistance(double value, Unit unit = kCentimeters) : fValue(value), fUnit(unit) {}

    Unit unit() const { return fUnit; }
    double value() const { return fValue; }
    MStatus setUnit(Unit unit);
    MStatus setValue(double value) {
        fValue = value;
        return MStatus::kSuccess;
    }
    double as(Unit unit, MStatus* status = nullptr) const;
    double asUnits(Unit unit, MStatus* status = nullptr) const { return as(unit, status); }
    double asCentimeters() const { return as(kCentimeters); }
    double asMeters() const { return as(kMeters); }
    double asMillimeters() const { return as(kMillimeters); }
    double asInches() const { return as(kInches); }

    static Unit uiUnit();
    static MStatus setUIUnit(Unit unit);
    static Unit internalUnit() { return kCentimeters; }
    static double internalToUI(double internalValue);
    static double uiToInternal(double uiValue);

private:
    double fValue = 0;
    Unit fUnit = kCentimeters;
};

OPENMAYA_NAMESPACE_CLOSE
