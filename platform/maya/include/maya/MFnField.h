#pragma once
// Function set for dynamics fields: the force a field exerts on points, and its magnitude.
#include <maya/MApiNamespace.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnField : public MFnDagNode {
public:
    MFnField() = default;
    MFnField(MObject& object, MStatus* ReturnStatus = nullptr) { attach(object, ReturnStatus); }
    MFnField(const MDagPath& object, MStatus* ret = nullptr) { setObject(object, ret); }
    ~MFnField() override = default;
    MFn::Type type() const override { return MFn::kField; }

    // One force per point; `velocity` and `mass` give one entry per point as well.
    MStatus getForceAtPoint(const MPointArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                            MVectorArray& force, double deltaTime = 1.0 / 24.0);
    MStatus getForceAtPoint(const MVectorArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                            MVectorArray& force, double deltaTime = 1.0 / 24.0);
    double magnitude(MStatus* ReturnStatus = nullptr) const;
    MStatus setMagnitude(double mag);
};

OPENMAYA_NAMESPACE_CLOSE

// Declared here rather than among the namespace's forward declarations, which every source includes.
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnField;
