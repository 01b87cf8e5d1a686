/*
 * Attaches to existing surface data, or makes a new object with create; that object can then be
 * the parentOrOwner of MFnNurbsSurface::create, which puts a surface in it.
 */
#pragma once
// Function set that makes new, empty NURBS surface data objects.
#include <maya/MApiNamespace.h>
#include <maya/MFnGeometryData.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnNurbsSurfaceData : public MFnGeometryData {
public:
    MFnNurbsSurfaceData() = default;
    MFnNurbsSurfaceData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNurbsSurfaceData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kNurbsSurfaceData; }

    MObject create(MStatus* status = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE
