#ifndef MAVO_TESTS_USDEVAL_SUPPORT_H
#define MAVO_TESTS_USDEVAL_SUPPORT_H

// Stage building blocks of the fur-node evaluation tests.
#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdGeom/xformOp.h>
#include <schema/furGeo.h>
#include <schema/furNode.h>
#include <schema/skinningSurfaces.h>

#include <string>
#include <vector>

#include "../usdschema/SchemaTestSupport.h"

namespace evaltest {

/// An Xform at `path` translated by `t` (at the Default time).
inline PXR_NS::UsdGeomXform translated(const PXR_NS::UsdStageRefPtr& stage, const char* path,
                                       const PXR_NS::GfVec3d& t) {
    PXR_NS::UsdGeomXform x = PXR_NS::UsdGeomXform::Define(stage, PXR_NS::SdfPath(path));
    x.AddTranslateOp().Set(t);
    return x;
}

/// A one-quad mesh in the z = 0 plane, corners (0,0), (1,0), (1,1), (0,1), at `path`.
template <class Mesh = PXR_NS::UsdGeomMesh>
Mesh quad(const PXR_NS::UsdStageRefPtr& stage, const char* path) {
    Mesh m = Mesh::Define(stage, PXR_NS::SdfPath(path));
    m.CreatePointsAttr(
        PXR_NS::VtValue(PXR_NS::VtArray<PXR_NS::GfVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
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

/// A skinning surface at `path`: the one-quad mesh bound as the guide of clump 0, bind pose = its
/// rest points. `moves` offsets its points in z by each time's value at that time.
inline PXR_NS::UsdGeomMesh skinningSurface(const PXR_NS::UsdStageRefPtr& stage, const char* path,
                                           const std::vector<double>& moves = {}) {
    PXR_NS::UsdGeomMesh mesh = quad(stage, path);
    PXR_NS::VtArray<PXR_NS::GfVec3f> rest;
    mesh.GetPointsAttr().Get(&rest);
    jentra::MavoUsdSkinningSurfaces surf = jentra::MavoUsdSkinningSurfaces::Apply(mesh.GetPrim());
    surf.CreateBindPosePointsAttr(PXR_NS::VtValue(rest));
    surf.CreateGuidePrimClumpIdsAttr(PXR_NS::VtValue(PXR_NS::VtArray<int>{0}));
    surf.CreateGuidePrimFaceCountsAttr(PXR_NS::VtValue(PXR_NS::VtArray<int>{1}));
    surf.CreateEnvelopeAttr(PXR_NS::VtValue(1.0f));
    for (double t : moves) {
        PXR_NS::VtArray<PXR_NS::GfVec3f> moved = rest;
        for (PXR_NS::GfVec3f& p : moved) p[2] += float(t);
        mesh.GetPointsAttr().Set(moved, t);
    }
    return mesh;
}

// A fur node on a one-quad growth mesh with a groom pose of `strands` strands of `t` vertices:
// strand s rises straight up from (0.1 + 0.8 s / strands, 0.5, 0) in steps of 0.1.
struct PoseStage {
    PXR_NS::UsdStageRefPtr stage = PXR_NS::UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur;
    PXR_NS::UsdPrim prim;

    PoseStage(std::size_t strands, std::size_t t, bool withGeometry = true) {
        registerGroomSchemas();
        fur = jentra::MavoUsdFurNode::Define(stage, PXR_NS::SdfPath("/Fur"));
        prim = fur.GetPrim();
        if (withGeometry) {
            evaltest::quad<jentra::MavoUsdFurGeo>(stage, "/Geo");
            fur.CreateFurGeoRel().AddTarget(PXR_NS::SdfPath("/Geo"));
        }
        PXR_NS::VtArray<PXR_NS::GfVec3f> points;
        for (std::size_t s = 0; s < strands; ++s)
            for (std::size_t k = 0; k < t; ++k)
                points.push_back(
                    PXR_NS::GfVec3f(0.1f + 0.8f * float(s) / float(strands), 0.5f, 0.1f * float(k)));
        set("points", PXR_NS::SdfValueTypeNames->Point3fArray, points);
        set("Flags", PXR_NS::SdfValueTypeNames->UCharArray, PXR_NS::VtArray<unsigned char>(strands, 0x13));
        set("RootSubdF1Index", PXR_NS::SdfValueTypeNames->UIntArray,
            PXR_NS::VtArray<unsigned int>(strands, 0u));
        set("RootSubdF1Params", PXR_NS::SdfValueTypeNames->Float2Array,
            PXR_NS::VtArray<PXR_NS::GfVec2f>(strands, PXR_NS::GfVec2f(0.5f, 0.5f)));
        set("RootSubdTextureUV", PXR_NS::SdfValueTypeNames->TexCoord2fArray,
            PXR_NS::VtArray<PXR_NS::GfVec2f>(strands, PXR_NS::GfVec2f(0.2f, 0.3f)));
    }
    template <class T>
    void set(const char* name, const PXR_NS::SdfValueTypeName& type, const T& value) {
        prim.CreateAttribute(PXR_NS::TfToken(std::string("mavoFur:groomPose:") + name), type).Set(value);
    }
};

}  // namespace evaltest

#endif
