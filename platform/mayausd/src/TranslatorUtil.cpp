#include <mayaUsd/fileio/translators/translatorUtil.h>

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <maya/MDagModifier.h>
#include <maya/MDGModifier.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <cmath>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// Whether the ops are a part of Maya's own transform stack as this layer reads it: unsuffixed
// translate, rotateXYZ and scale, each at most once, in that order, none inverted.
bool isMayaSubstack(const std::vector<UsdGeomXformOp>& ops) {
    int next = 0;
    for (const UsdGeomXformOp& op : ops) {
        if (op.IsInverseOp()) return false;
        int place = -1;
        if (op.GetName() == TfToken("xformOp:translate")) place = 0;
        if (op.GetName() == TfToken("xformOp:rotateXYZ")) place = 1;
        if (op.GetName() == TfToken("xformOp:scale")) place = 2;
        if (place < next) return false;
        next = place + 1;
    }
    return true;
}

// The prim's ops at the default time onto a transform. Ops that are a Maya substack set the
// matching components; any other stack (a suffixed op such as "xformOp:translate:recenter", an
// inverse op, other op kinds) is composed into the prim's local matrix and decomposed into the
// transform's translate, rotate, scale and shear, as maya-usd's xformable reader falls back to.
void applyXformOps(const UsdPrim& prim, const MObject& node) {
    UsdGeomXformable xformable(prim);
    if (!xformable) return;
    bool resets = false;
    MFnTransform fn(node);
    const std::vector<UsdGeomXformOp> ops = xformable.GetOrderedXformOps(&resets);
    if (!isMayaSubstack(ops)) {
        GfMatrix4d local(1.0);
        if (!UsdGeomXformable::GetLocalTransformation(&local, ops, UsdTimeCode::Default())) return;
        MMatrix m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = local[r][c];
        fn.set(MTransformationMatrix(m));
        return;
    }
    for (const UsdGeomXformOp& op : ops) {
        VtValue v;
        if (!op.GetAttr().Get(&v)) continue;
        GfVec3d d;
        if (v.IsHolding<GfVec3d>()) {
            d = v.UncheckedGet<GfVec3d>();
        } else if (v.IsHolding<GfVec3f>()) {
            const GfVec3f f = v.UncheckedGet<GfVec3f>();
            d = GfVec3d(f[0], f[1], f[2]);
        } else {
            continue;
        }
        switch (op.GetOpType()) {
            case UsdGeomXformOp::TypeTranslate:
                fn.setTranslation(MVector(d[0], d[1], d[2]), MSpace::kTransform);
                break;
            case UsdGeomXformOp::TypeRotateXYZ:
                fn.setRotation(MEulerRotation(d[0] * M_PI / 180.0, d[1] * M_PI / 180.0, d[2] * M_PI / 180.0));
                break;
            case UsdGeomXformOp::TypeScale: {
                const double s[3] = {d[0], d[1], d[2]};
                fn.setScale(s);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

bool UsdMayaTranslatorUtil::CreateTransformNode(const UsdPrim& usdPrim, MObject& parentNode,
                                                const UsdMayaPrimReaderArgs&, UsdMayaPrimReaderContext* context,
                                                MStatus* status, MObject* mayaNodeObj) {
    if (!usdPrim) return false;
    if (!CreateNode(usdPrim, MString("transform"), parentNode, context, status, mayaNodeObj)) return false;
    applyXformOps(usdPrim, *mayaNodeObj);
    return true;
}

bool UsdMayaTranslatorUtil::CreateNode(const UsdPrim& usdPrim, const MString& nodeTypeName, MObject& parentNode,
                                       UsdMayaPrimReaderContext* context, MStatus* status, MObject* mayaNodeObj) {
    if (!usdPrim) return false;
    return CreateNode(usdPrim.GetPath(), nodeTypeName, parentNode, context, status, mayaNodeObj);
}

bool UsdMayaTranslatorUtil::CreateNode(const SdfPath& usdPath, const MString& nodeTypeName, MObject& parentNode,
                                       UsdMayaPrimReaderContext* context, MStatus* status, MObject* mayaNodeObj) {
    if (!CreateNode(MString(usdPath.GetName().c_str()), nodeTypeName, parentNode, status, mayaNodeObj))
        return false;
    if (context) context->RegisterNewMayaNode(usdPath.GetString(), *mayaNodeObj);
    return true;
}

bool UsdMayaTranslatorUtil::CreateNode(const MString& nodeName, const MString& nodeTypeName, MObject& parentNode,
                                       MStatus* status, MObject* mayaNodeObj) {
    MStatus s;
    MObject made;
    // A DAG type is made under the parent (the world when the parent is null); a DG type is not.
    MDagModifier dag;
    made = dag.createNode(nodeTypeName, parentNode, &s);
    if (s) {
        s = dag.doIt();
        if (s) MFnDagNode(made).setName(nodeName);
    } else {
        MDGModifier dg;
        made = dg.createNode(nodeTypeName, &s);
        if (s) s = dg.doIt();
        if (s) MFnDependencyNode(made).setName(nodeName);
    }
    if (status) *status = s;
    if (!s) return false;
    if (mayaNodeObj) *mayaNodeObj = made;
    return true;
}

PXR_NAMESPACE_CLOSE_SCOPE
