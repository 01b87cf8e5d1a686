#pragma once
// Function set for animation curves: the keys of a curve that drives a plug over time.
#include <maya/MApiNamespace.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MAnimCurveChange;

class MFnAnimCurve : public MFnDependencyNode {
public:
    enum AnimCurveType {
        kAnimCurveTA,
        kAnimCurveTL,
        kAnimCurveTT,
        kAnimCurveTU,
        kAnimCurveUA,
        kAnimCurveUL,
        kAnimCurveUT,
        kAnimCurveUU,
        kAnimCurveUnknown
    };
    enum TangentType {
        kTangentGlobal,
        kTangentFixed,
        kTangentLinear,
        kTangentFlat,
        kTangentSmooth,
        kTangentStep,
        kTangentSlow,
        kTangentFast,
        kTangentClamped,
        kTangentPlateau,
        kTangentStepNext,
        kTangentAuto
    };

    MFnAnimCurve() = default;
    MFnAnimCurve(MObject& object, MStatus* ReturnStatus = nullptr) { attach(object, ReturnStatus); }
    MFnAnimCurve(const MObject& object, MStatus* ReturnStatus = nullptr) { attach(object, ReturnStatus); }
    // Attaches to the curve that drives the plug.
    MFnAnimCurve(const MPlug& plug, MStatus* ReturnStatus = nullptr);
    ~MFnAnimCurve() override = default;
    MFn::Type type() const override { return MFn::kAnimCurve; }

    // Makes a curve of the type the plug's attribute calls for and connects its output to the plug;
    // through the modifier, the node and the connection are made when the modifier runs.
    MObject create(const MPlug& plug, MDGModifier* modifier = nullptr, MStatus* ReturnStatus = nullptr);

    AnimCurveType animCurveType(MStatus* ReturnStatus = nullptr) const;
    unsigned int numKeys(MStatus* ReturnStatus = nullptr) const;
    // Adds a key at `time`; answers the index of the new key among the keys ordered by time.
    unsigned int addKey(const MTime& time, double value, TangentType tangentInType = kTangentGlobal,
                        TangentType tangentOutType = kTangentGlobal, MAnimCurveChange* change = nullptr,
                        MStatus* ReturnStatus = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE

// Declared here rather than among the namespace's forward declarations, which every source includes.
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnAnimCurve;
