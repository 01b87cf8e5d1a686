// maya-usd's own writers and readers, kept to what its documentation says they write: transforms
// with translate, rotateXYZ and scale ops; meshes with points, topology, UV sets and the user
// attributes that USD_UserExportedAttributesJson lists as primvars; NURBS curves; and the readers of
// meshes and of prims without a reader of their own (transforms).
#include <mayaUsd/fileio/primReader.h>
#include <mayaUsd/fileio/primReaderRegistry.h>
#include <mayaUsd/fileio/primWriter.h>
#include <mayaUsd/fileio/translators/translatorUtil.h>
#include <mayaUsd/fileio/writeJobContext.h>

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/js/json.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/nurbsCurves.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>

#include <cmath>

#include "Detail.h"

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// A plug with an incoming connection is animated: its values are written at every frame.
bool isDriven(const MFnDependencyNode& fn, const char* plugName) {
    MStatus status;
    MPlug plug = fn.findPlug(plugName, true, &status);
    if (!status) return false;
    if (plug.isDestination()) return true;
    for (unsigned int i = 0; i < plug.numChildren(); ++i)
        if (plug.child(i).isDestination()) return true;
    return false;
}

// Writes a value at the default time, and at frames only when the value is animated.
template <typename T>
void writeSampled(const UsdAttribute& attr, const T& value, const UsdTimeCode& time, bool animated) {
    if (time.IsDefault() || animated) attr.Set(value, time);
}

class TransformWriter : public UsdMayaPrimWriter {
public:
    TransformWriter(const MFnDependencyNode& fn, const SdfPath& path, UsdMayaWriteJobContext& ctx)
        : UsdMayaPrimWriter(fn, path, ctx) {
        UsdGeomXform xform = UsdGeomXform::Define(GetUsdStage(), path);
        _usdPrim = xform.GetPrim();
        _translateAnimated = isDriven(fn, "translate");
        _rotateAnimated = isDriven(fn, "rotate");
        _scaleAnimated = isDriven(fn, "scale");
    }

    void Write(const UsdTimeCode& time) override {
        MFnTransform fn(GetDagPath());
        const MVector t = fn.getTranslation(MSpace::kTransform);
        MEulerRotation r;
        fn.getRotation(r);
        double s[3] = {1, 1, 1};
        fn.getScale(s);
        UsdGeomXformable xformable(_usdPrim);
        const double toDegrees = 180.0 / M_PI;
        if (time.IsDefault()) {
            // Ops are added once, for the values that are set or animated, in Maya's order.
            if (_translateAnimated || t.x != 0 || t.y != 0 || t.z != 0) _translate = xformable.AddTranslateOp();
            if (_rotateAnimated || r.x != 0 || r.y != 0 || r.z != 0) _rotate = xformable.AddRotateXYZOp();
            if (_scaleAnimated || s[0] != 1 || s[1] != 1 || s[2] != 1) _scale = xformable.AddScaleOp();
        }
        if (_translate) writeSampled(_translate.GetAttr(), GfVec3d(t.x, t.y, t.z), time, _translateAnimated);
        if (_rotate)
            writeSampled(_rotate.GetAttr(),
                         GfVec3f(float(r.x * toDegrees), float(r.y * toDegrees), float(r.z * toDegrees)), time,
                         _rotateAnimated);
        if (_scale) writeSampled(_scale.GetAttr(), GfVec3f(float(s[0]), float(s[1]), float(s[2])), time, _scaleAnimated);
    }

private:
    bool _translateAnimated = false, _rotateAnimated = false, _scaleAnimated = false;
    UsdGeomXformOp _translate, _rotate, _scale;
};

// The mesh's user attributes to export, as USD_UserExportedAttributesJson lists them:
// {"mayaAttr": {"usdAttrName": "...", "usdAttrType": "primvar", "interpolation": "vertex"}}.
struct UserAttribute {
    std::string mayaName, usdName, interpolation;
    bool primvar = false;
};

std::vector<UserAttribute> userAttributes(const MFnDependencyNode& fn) {
    std::vector<UserAttribute> out;
    MStatus status;
    MPlug plug = fn.findPlug("USD_UserExportedAttributesJson", true, &status);
    if (!status) return out;
    const JsValue root = JsParseString(plug.asString().asChar());
    if (!root.IsObject()) return out;
    for (const auto& entry : root.GetJsObject()) {
        UserAttribute a;
        a.mayaName = entry.first;
        a.usdName = entry.first;
        if (entry.second.IsObject()) {
            const JsObject& o = entry.second.GetJsObject();
            auto get = [&](const char* key) {
                auto it = o.find(key);
                return it != o.end() && it->second.IsString() ? it->second.GetString() : std::string();
            };
            if (!get("usdAttrName").empty()) a.usdName = get("usdAttrName");
            a.primvar = get("usdAttrType") == "primvar";
            a.interpolation = get("interpolation");
        }
        out.push_back(a);
    }
    return out;
}

// A shape's writer: its prim of the schema's type, written at the default time, and at the frames
// too when the plug that feeds the shape's geometry is driven.
template <class Schema>
class ShapeWriter : public UsdMayaPrimWriter {
public:
    ShapeWriter(const MFnDependencyNode& fn, const SdfPath& path, UsdMayaWriteJobContext& ctx, const char* inputPlug)
        : UsdMayaPrimWriter(fn, path, ctx) {
        _usdPrim = Schema::Define(GetUsdStage(), path).GetPrim();
        _animated = isDriven(fn, inputPlug);
    }

    bool ExportsGprims() const override { return true; }

protected:
    bool writesAt(const UsdTimeCode& time) const { return time.IsDefault() || _animated; }

    template <class PointArray>
    static VtVec3fArray toPoints(const PointArray& points) {
        VtVec3fArray out(points.length());
        for (unsigned int i = 0; i < points.length(); ++i)
            out[i] = GfVec3f(float(points[i].x), float(points[i].y), float(points[i].z));
        return out;
    }

private:
    bool _animated = false;
};

class MeshWriter : public ShapeWriter<UsdGeomMesh> {
public:
    MeshWriter(const MFnDependencyNode& fn, const SdfPath& path, UsdMayaWriteJobContext& ctx)
        : ShapeWriter(fn, path, ctx, "inMesh") {}

    void Write(const UsdTimeCode& time) override {
        if (!writesAt(time)) return;
        MFnMesh fn(GetDagPath());
        UsdGeomMesh mesh(_usdPrim);
        MFloatPointArray points;
        fn.getPoints(points);
        mesh.CreatePointsAttr().Set(toPoints(points), time);
        if (!time.IsDefault()) return;

        MIntArray counts, indices;
        fn.getVertices(counts, indices);
        mesh.CreateFaceVertexCountsAttr().Set(VtIntArray(counts.begin(), counts.end()));
        mesh.CreateFaceVertexIndicesAttr().Set(VtIntArray(indices.begin(), indices.end()));
        mesh.CreateSubdivisionSchemeAttr().Set(UsdGeomTokens->catmullClark);
        writeUVSets(fn, mesh);
        writeUserAttributes(fn);
    }

private:
    void writeUVSets(const MFnMesh& fn, const UsdGeomMesh& mesh) {
        MStringArray sets;
        fn.getUVSetNames(sets);
        UsdGeomPrimvarsAPI primvars(mesh.GetPrim());
        for (unsigned int s = 0; s < sets.length(); ++s) {
            MFloatArray u, v;
            MIntArray uvCounts, uvIds;
            if (!fn.getUVs(u, v, &sets[s]) || u.length() == 0) continue;
            fn.getAssignedUVs(uvCounts, uvIds, &sets[s]);
            // The default set is written as "st", as maya-usd does without preserveUVSetNames.
            const std::string name = sets[s] == "map1" ? "st" : sets[s].asChar();
            VtVec2fArray values(u.length());
            for (unsigned int i = 0; i < u.length(); ++i) values[i] = GfVec2f(u[i], v[i]);
            UsdGeomPrimvar pv =
                primvars.CreatePrimvar(TfToken(name), SdfValueTypeNames->TexCoord2fArray, UsdGeomTokens->faceVarying);
            pv.Set(values);
            pv.SetIndices(VtIntArray(uvIds.begin(), uvIds.end()));
        }
    }

    void writeUserAttributes(const MFnMesh& fn) {
        UsdGeomPrimvarsAPI primvars(_usdPrim);
        for (const UserAttribute& a : userAttributes(fn)) {
            MStatus status;
            MPlug plug = fn.findPlug(a.mayaName.c_str(), true, &status);
            if (!status) continue;
            MObject data = plug.asMObject();
            VtValue value;
            SdfValueTypeName type;
            if (data.hasFn(MFn::kDoubleArrayData)) {
                MDoubleArray d = MFnDoubleArrayData(data).array();
                VtDoubleArray out(d.length());
                for (unsigned int i = 0; i < d.length(); ++i) out[i] = d[i];
                value = VtValue(out);
                type = SdfValueTypeNames->DoubleArray;
            } else if (data.hasFn(MFn::kFloatArrayData)) {
                MFloatArray d = MFnFloatArrayData(data).array();
                VtFloatArray out(d.length());
                for (unsigned int i = 0; i < d.length(); ++i) out[i] = d[i];
                value = VtValue(out);
                type = SdfValueTypeNames->FloatArray;
            } else if (data.hasFn(MFn::kIntArrayData)) {
                MIntArray d = MFnIntArrayData(data).array();
                value = VtValue(VtIntArray(d.begin(), d.end()));
                type = SdfValueTypeNames->IntArray;
            } else if (data.hasFn(MFn::kVectorArrayData)) {
                MVectorArray d = MFnVectorArrayData(data).array();
                VtVec3dArray out(d.length());
                for (unsigned int i = 0; i < d.length(); ++i) out[i] = GfVec3d(d[i].x, d[i].y, d[i].z);
                value = VtValue(out);
                type = SdfValueTypeNames->Double3Array;
            } else {
                continue;
            }
            if (a.primvar) {
                const TfToken interpolation = a.interpolation.empty() ? UsdGeomTokens->constant : TfToken(a.interpolation);
                primvars.CreatePrimvar(TfToken(a.usdName), type, interpolation).GetAttr().Set(value);
            } else {
                _usdPrim.CreateAttribute(TfToken(a.usdName), type, true).Set(value);
            }
        }
    }
};

class NurbsCurveWriter : public ShapeWriter<UsdGeomNurbsCurves> {
public:
    NurbsCurveWriter(const MFnDependencyNode& fn, const SdfPath& path, UsdMayaWriteJobContext& ctx)
        : ShapeWriter(fn, path, ctx, "create") {}

    void Write(const UsdTimeCode& time) override {
        if (!writesAt(time)) return;
        MFnNurbsCurve fn(GetDagPath());
        UsdGeomNurbsCurves curves(_usdPrim);
        MPointArray cvs;
        fn.getCVs(cvs);
        curves.CreatePointsAttr().Set(toPoints(cvs), time);
        if (!time.IsDefault()) return;
        MDoubleArray knots;
        fn.getKnots(knots);
        // USD keeps one more knot at each end than Maya: the end knots are repeated.
        VtDoubleArray usdKnots;
        if (knots.length() > 0) {
            usdKnots.push_back(knots[0]);
            for (unsigned int i = 0; i < knots.length(); ++i) usdKnots.push_back(knots[i]);
            usdKnots.push_back(knots[knots.length() - 1]);
        }
        double start = 0, end = 0;
        fn.getKnotDomain(start, end);
        curves.CreateCurveVertexCountsAttr().Set(VtIntArray{int(cvs.length())});
        curves.CreateOrderAttr().Set(VtIntArray{fn.degree() + 1});
        curves.CreateKnotsAttr().Set(usdKnots);
        curves.CreateRangesAttr().Set(VtVec2dArray{GfVec2d(start, end)});
    }
};

template <typename W>
UsdMayaPrimWriterRegistry::WriterFactoryFn factory() {
    return [](const MFnDependencyNode& fn, const SdfPath& path, UsdMayaWriteJobContext& ctx) {
        return std::make_shared<W>(fn, path, ctx);
    };
}

// --- Readers --------------------------------------------------------------------------------------

class TransformReader : public UsdMayaPrimReader {
public:
    using UsdMayaPrimReader::UsdMayaPrimReader;
    bool Read(UsdMayaPrimReaderContext& context) override {
        const UsdPrim& prim = _GetArgs().GetUsdPrim();
        MObject parent = context.GetMayaNode(prim.GetPath().GetParentPath(), true);
        MStatus status;
        MObject node;
        return UsdMayaTranslatorUtil::CreateTransformNode(prim, parent, _GetArgs(), &context, &status, &node);
    }
};

class MeshReader : public UsdMayaPrimReader {
public:
    using UsdMayaPrimReader::UsdMayaPrimReader;
    bool Read(UsdMayaPrimReaderContext& context) override {
        const UsdPrim& prim = _GetArgs().GetUsdPrim();
        UsdGeomMesh mesh(prim);
        VtVec3fArray points;
        VtIntArray counts, indices;
        mesh.GetPointsAttr().Get(&points);
        mesh.GetFaceVertexCountsAttr().Get(&counts);
        mesh.GetFaceVertexIndicesAttr().Get(&indices);
        // Topology that does not add up is refused rather than read past.
        size_t total = 0;
        for (int c : counts) {
            if (c < 3) return false;
            total += size_t(c);
        }
        if (total != indices.size()) return false;
        for (int i : indices)
            if (i < 0 || size_t(i) >= points.size()) return false;

        MObject parent = context.GetMayaNode(prim.GetPath().GetParentPath(), true);
        MStatus status;
        MObject transform;
        if (!UsdMayaTranslatorUtil::CreateTransformNode(prim, parent, _GetArgs(), &context, &status, &transform))
            return false;
        MFloatPointArray mayaPoints;
        for (const GfVec3f& p : points) mayaPoints.append(MFloatPoint(p[0], p[1], p[2]));
        MIntArray mayaCounts, mayaIndices;
        for (int c : counts) mayaCounts.append(c);
        for (int i : indices) mayaIndices.append(i);
        MFnMesh fn;
        MObject shape = fn.create(int(points.size()), int(counts.size()), mayaPoints, mayaCounts, mayaIndices,
                                  transform, &status);
        if (!status) return false;
        fn.setName((MFnDagNode(transform).name() + "Shape"));
        readUVs(mesh, fn, counts);
        return true;
    }

private:
    static void readUVs(const UsdGeomMesh& mesh, MFnMesh& fn, const VtIntArray& counts) {
        UsdGeomPrimvar st = UsdGeomPrimvarsAPI(mesh.GetPrim()).GetPrimvar(TfToken("st"));
        VtVec2fArray values;
        if (!st || !st.Get(&values)) return;
        VtIntArray ids;
        if (!st.GetIndices(&ids)) {
            ids.resize(values.size());
            for (size_t i = 0; i < ids.size(); ++i) ids[i] = int(i);
        }
        size_t total = 0;
        for (int c : counts) total += size_t(c);
        if (ids.size() != total) return;
        for (int i : ids)
            if (i < 0 || size_t(i) >= values.size()) return;
        MFloatArray u, v;
        for (const GfVec2f& uv : values) {
            u.append(uv[0]);
            v.append(uv[1]);
        }
        MIntArray uvCounts, uvIds;
        for (int c : counts) uvCounts.append(c);
        for (int i : ids) uvIds.append(i);
        fn.setUVs(u, v);
        fn.assignUVs(uvCounts, uvIds);
    }
};

template <typename R>
UsdMayaPrimReaderRegistry::ReaderFactoryFn readerFactory() {
    return [](const UsdMayaPrimReaderArgs& args) { return std::make_shared<R>(args); };
}

}  // namespace

PXR_NAMESPACE_CLOSE_SCOPE

namespace MayaUsdInternal {

using namespace PXR_NS;

UsdMayaPrimWriterRegistry::WriterFactoryFn builtinWriter(const std::string& mayaType) {
    if (mayaType == "transform") return factory<TransformWriter>();
    if (mayaType == "mesh") return factory<MeshWriter>();
    if (mayaType == "nurbsCurve") return factory<NurbsCurveWriter>();
    return nullptr;
}

UsdMayaPrimReaderRegistry::ReaderFactoryFn fallbackReaderFactory() { return readerFactory<TransformReader>(); }

void registerBuiltinReaders() {
    static bool done = false;
    if (done) return;
    done = true;
    UsdMayaPrimReaderRegistry::Register<UsdGeomMesh>(readerFactory<MeshReader>());
    UsdMayaPrimReaderRegistry::Register<UsdGeomXform>(readerFactory<TransformReader>());
}

}  // namespace MayaUsdInternal
