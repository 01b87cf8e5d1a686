#pragma once
// A curve ramp: a compound array attribute of position, value and interpolation entries.
#include <maya/MApiNamespace.h>
#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MRampAttribute {
public:
    enum MInterpolation { kNone = 0, kLinear = 1, kSmooth = 2, kSpline = 3 };

    MRampAttribute() = default;
    MRampAttribute(const MPlug& plug, MStatus* status = nullptr);
    MRampAttribute(const MObject& node, const MObject& attribute, MStatus* status = nullptr);

    static MObject createCurveRamp(const MString& longName, const MString& shortName,
                                   MStatus* status = nullptr);

    unsigned int getNumEntries(MStatus* status = nullptr);
    void getEntries(MIntArray& indexes, MFloatArray& positions, MFloatArray& values, MIntArray& interps,
                    MStatus* status = nullptr);
    void addEntries(MFloatArray& positions, MFloatArray& values, MIntArray& interps, MStatus* status = nullptr);
    void deleteEntries(MIntArray& indexes, MStatus* status = nullptr);
    void setValueAtIndex(float value, unsigned int index, MStatus* status = nullptr);
    void setPositionAtIndex(float position, unsigned int index, MStatus* status = nullptr);
    void setInterpolationAtIndex(MInterpolation interp, unsigned int index, MStatus* status = nullptr);
    // Value of the curve at `position`, interpolated as each entry says.
    void getValueAtPosition(float position, float& value, MStatus* status = nullptr);
    bool isCurveRamp(MStatus* status = nullptr) const;
    bool isColorRamp(MStatus* status = nullptr) const { return (void)status, false; }

private:
    MPlug fPlug;
};

OPENMAYA_NAMESPACE_CLOSE
