#pragma once
// Base function set of data objects, and the data type codes.
#include <maya/MApiNamespace.h>
#include <maya/MFnBase.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnData : public MFnBase {
public:
    enum Type {
        kInvalid = 0,
        kNumeric,
        kPlugin,
        kPluginGeometry,
        kString,
        kMatrix,
        kStringArray,
        kDoubleArray,
        kFloatArray,
        kIntArray,
        kPointArray,
        kVectorArray,
        kMatrixArray,
        kComponentList,
        kMesh,
        kLattice,
        kNurbsCurve,
        kNurbsSurface,
        kSphere,
        kDynArrayAttrs,
        kDynSweptGeometry,
        kSubdSurface,
        kNObject,
        kNId,
        kAny,
        kFalloffFunction,
        kLast
    };

    MFnData() = default;
    MFnData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kData; }
};

OPENMAYA_NAMESPACE_CLOSE
