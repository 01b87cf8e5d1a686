#pragma once
// An angle with its unit; radians internally.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MAngle {
public:
    enum Unit { kInvalid = 0, kRadians, kDegrees, kAngMinutes, kAngSeconds, kLast };

    MAngle() = default;
    MAngle(double value, Unit unit = kRadians) : fValue(value), fUnit(unit) {}

    Unit unit() const { return fUnit; }
    double value() const { return fValue; }
    MStatus setUnit(Unit unit);
    MStatus setValue(double value) {
        fValue = value;
        return MStatus::kSuccess;
    }
    double as(Unit unit, MStatus* status = nullptr) const;
    double asUnits(Unit unit, MStatus* status = nullptr) const { return as(unit, status); }
    double asRadians() const { return as(kRadians); }
    double asDegrees() const { return as(kDegrees); }
    double asAngMinutes() const { return as(kAngMinutes); }
    double asAngSeconds() const { return as(kAngSeconds); }

    static Unit uiUnit();
    static MStatus setUIUnit(Unit unit);
    static Unit internalUnit() { return kRadians; }
    static double internalToUI(double internalValue);
    static double uiToInternal(double uiValue);

private:
    double fValue = 0;
    Unit fUnit = kRadians;
};

OPENMAYA_NAMESPACE_CLOSE
