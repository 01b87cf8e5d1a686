#ifndef MAVO_TESTS_USDEVAL_SUPPORT_H
#define MAVO_TESTS_USDEVAL_SUPPORT_H

// Stage building blocks of the fur-node evaluation tests.
#include "../usdschema/SchemaTestSupport.h"

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdGeom/xformOp.h>
#include <schema/furGeo.h>
#include <schema/furNode.h>

namespace evaltest {

/// An Xform at `path` translated by `t` (at the Default time).
inline PXR_NS::UsdGeomXform translated(const PXR_NS::UsdStageRefPtr& stage, const char* path, const PXR_NS::GfVec3d& t) {
    PXR_NS::UsdGeomXform x = PXR_NS::UsdGeomXform::Define(stage, PXR_NS::SdfPath(path));
    x.AddTranslateOp().Set(t);
    return x;
}

/// A one-quad mesh in the z = 0 plane, corners (0,0), (1,0), (1,1), (0,1), at `path`.
template <class Mesh = PXR_NS::UsdGeomMesh>
Mesh quad(const PXR_NS::UsdStageRefPtr& stage, const char* path) {
    Mesh m = Mesh::Define(stage, PXR_NS::SdfPath(path));
    m.CreatePointsAttr(PXR_NS::VtValue(PXR_NS::VtArray<PXR_NS::GfVec3f>{
        {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    m.CreateFaceVertexCountsAttr(PXR_NS::VtValue(PXR_NS::VtArray<int>{4}));
    m.CreateFaceVertexIndicesAttr(PXR_NS::VtValue(PXR_NS::VtArray<int>{0, 1, 2, 3}));
    return m;
}

inline bool near(const PXR_NS::GfMatrix4d& a, const PXR_NS::GfMatrix4d& b, double tol = 1e-12) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::abs(a[r][c] - b[r][c]) > tol) return false;
    return true;
}

inline PXR_NS::GfMatrix4d translation(double x, double y, double z) {
    PXR_NS::GfMatrix4d m(1.0);
    m.SetTranslate(PXR_NS::GfVec3d(x, y, z));
    return m;
}

}  // namespace evaltest

#endif
