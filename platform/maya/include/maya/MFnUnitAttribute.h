/*
 * Creates and edits numeric attributes that carry a unit, with a default value and optional hard
 * and soft limits. The create overload or its unitType argument settles the kind of unit, which
 * unitType reports later. Values pass either as plain doubles or as MTime, MAngle and MDistance
 * objects.
 */
#pragma once
// Function set for attributes measured in time, angle or distance.
#include <maya/MAngle.h>
#include <maya/MApiNamespace.h>
#include <maya/MDistance.h>
#include <maya/MFnAttribute.h>
#include <maya/MTime.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnUnitAttribute : public MFnAttribute {
public:
    // Real kinds lie strictly between kInvalid and kLast.
    enum Type { kInvalid = 0, kAngle, kDistance, kTime, kLast };

    MFnUnitAttribute() = default;
    MFnUnitAttribute(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnUnitAttribute(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kUnitAttribute; }

    // A plain double carries no unit of its own; the overloads below take objects that do, and
    // settle the kind by their type.
    MObject create(const MString& fullName, const MString& briefName, Type unitType,
                   double defaultValue = 0.0, MStatus* status = nullptr);
    MObject create(const MString& fullName, const MString& briefName, const MTime& defaultValue,
                   MStatus* status = nullptr);
    MObject create(const MString& fullName, const MString& briefName, const MAngle& defaultValue,
                   MStatus* status = nullptr);
    MObject create(const MString& fullName, const MString& briefName, const MDistance& defaultValue,
                   MStatus* status = nullptr);

    Type unitType(MStatus* status = nullptr) const;
    // Limits are optional, so ask this before relying on getMin.
    bool hasMin() const;
    bool hasMax() const;
    // Soft limits set the range of sliders; values beyond them can still be entered, up to the
    // hard limits.
    bool hasSoftMin() const;
    bool hasSoftMax() const;
    MStatus getMin(double& minValue) const;
    MStatus getMax(double& maxValue) const;
    MStatus getSoftMin(double& minValue) const;
    MStatus getSoftMax(double& maxValue) const;
    MStatus setMin(double minValue);
    MStatus setMax(double maxValue);
    MStatus setSoftMin(double minValue);
    MStatus setSoftMax(double maxValue);
    // Only time has typed limit setters; angle and distance limits go through the double forms.
    MStatus setMin(const MTime& minValue);
    MStatus setMax(const MTime& maxValue);
    MStatus getDefault(double& value) const;
    MStatus getDefault(MTime& value) const;
    MStatus getDefault(MAngle& value) const;
    MStatus getDefault(MDistance& value) const;
    MStatus setDefault(double value);
    MStatus setDefault(const MTime& value);
    MStatus setDefault(const MAngle& value);
    MStatus setDefault(const MDistance& value);

private:
    // Works in both directions: with set true, value carries the limit in, otherwise it receives
    // it.
    MStatus limit(int which, double* value, bool set);
    MStatus limit(int which, double* value) const;
};

OPENMAYA_NAMESPACE_CLOSE
