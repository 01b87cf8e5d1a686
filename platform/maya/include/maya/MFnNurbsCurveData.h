/*
 * Attaches to an existing curve data object, or makes one with create; that object can then be the
 * parentOrOwner of MFnNurbsCurve::create, which puts a curve in it.
 */
#pragma once
// Function set that makes new, empty NURBS curve data objects.
#include <maya/MApiNamespace.h>
#include <maya/MFnGeometryData.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnNurbsCurveData : public MFnGeometryData {
public:
    MFnNurbsCurveData() = default;
    MFnNurbsCurveData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNurbsCurveData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kNurbsCurveData; }

    MObject create(MStatus* status = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE
