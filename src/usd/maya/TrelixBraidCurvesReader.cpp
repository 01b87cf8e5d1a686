#include "TrelixBraidCurvesReader.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MObjectHandle.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>
#include <mayaUsd/fileio/translators/translatorUtil.h>
#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/path.h>

#include <cstddef>
#include <string>
#include <vector>

#include "TrelixAttrTransfer.h"
#include "schema/BraidCurves.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace TrelixUsd {

using jentra::trelix::usd::BraidCurves;

namespace {

// Copies a scalar attribute of the prim (read as T at `time`) to the networked plug `name`; a value
// that cannot be read or set is reported.
template <typename T, class Schema>
bool TransferUsdScalarAttrToMaya(MFnDagNode& node, const Schema& schema, UsdAttribute (Schema::*get)() const,
                                 const char* name, const UsdTimeCode& time) {
    T value{};
    if (!(schema.*get)().Get(&value, time)) {
        ReportError(node, std::string("Could not read '") + name + "' from Usd prim.");
        return false;
    }
    MStatus status;
    MPlug plug = node.findPlug(name, true, &status);
    if (!status || !plug.setValue(value)) {
        ReportError(node, std::string("Could not initialise plug '") + name + "' on Maya node.");
        return false;
    }
    return true;
}

void toMaya(MDoubleArray& out, const VtArray<double>& in, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out.append(in[i]);
}

void toMaya(MVectorArray& out, const VtArray<GfVec3d>& in, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out.append(MVector(in[i][0], in[i][1], in[i][2]));
}

template <class UsdElement>
struct MayaArrayOf;
template <>
struct MayaArrayOf<double> {
    typedef MDoubleArray Array;
    typedef MFnDoubleArrayData Data;
};
template <>
struct MayaArrayOf<GfVec3d> {
    typedef MVectorArray Array;
    typedef MFnVectorArrayData Data;
};

// The first `count` elements of a USD array onto the networked plug `name` as Maya array data. A
// count of 0 changes nothing; a missing plug, an unreadable array or one shorter than `count`
// leaves the plug as it was. Nothing is reported.
template <class UsdElement>
bool CopyCountedArrayAttr(MFnDependencyNode& node, const UsdAttribute& attribute, unsigned int count,
                          const char* name, const UsdTimeCode& time) {
    if (count == 0) return true;
    MStatus status;
    MPlug plug = node.findPlug(name, true, &status);
    if (!status) return false;
    VtArray<UsdElement> values;
    if (!attribute.Get(&values, time) || values.size() < count) return false;
    typename MayaArrayOf<UsdElement>::Array array;
    toMaya(array, values, count);
    typename MayaArrayOf<UsdElement>::Data data;
    const MObject object = data.create(array, &status);
    if (!status) return false;
    return bool(plug.setMObject(object));
}

// The Maya node of the braid prim's nearest ancestor that the import made and still holds, the
// null object (the world) when there is none. As maya-usd's own readers parent a prim to its
// nearest ancestor that has a node (a prim no reader made a node for is passed over), so does this
// one; an ancestor whose node was deleted after it was registered (a braid left out of the import)
// is passed over too, as the import would otherwise drop the braid below it without a word.
MObject NearestParentNode(const UsdMayaPrimReaderContext& context, const SdfPath& path) {
    for (SdfPath p = path.GetParentPath(); !p.IsEmpty() && p != SdfPath::AbsoluteRootPath();
         p = p.GetParentPath()) {
        const MObject node = context.GetMayaNode(p, false);
        if (!node.isNull() && MObjectHandle(node).isValid()) return node;
    }
    return MObject::kNullObj;
}

}  // namespace

BraidCurvesReader::BraidCurvesReader(const UsdMayaPrimReaderArgs& args) : UsdMayaPrimReader(args) {}

BraidCurvesReader::~BraidCurvesReader() = default;

bool BraidCurvesReader::HasPostReadSubtree() const { return false; }

bool BraidCurvesReader::Read(UsdMayaPrimReaderContext& context) {
    const UsdMayaPrimReaderArgs& args = _GetArgs();
    const UsdPrim& prim = args.GetUsdPrim();
    const BraidCurves schema(prim);
    if (!prim || !schema) return false;
    MObject parent = NearestParentNode(context, prim.GetPath());
    MStatus status;
    MObject transform;
    if (!UsdMayaTranslatorUtil::CreateTransformNode(prim, parent, args, &context, &status, &transform) ||
        transform.isNull()) {
        MGlobal::displayWarning(MString(("ymTrelixUsd: " + prim.GetPath().GetString() +
                                         " is left out of the import: Maya cannot make its transform.")
                                            .c_str()));
        return false;
    }
    UsdTimeCode sampleTime = UsdTimeCode::EarliestTime();
    std::string why;
    const MObject shapeObject = CreateMayaCurveFromPrim(schema, transform, args, &context, sampleTime, &why);
    if (shapeObject.isNull()) {
        // A transform without its curve would pass for a braid that lost its shape.
        MGlobal::deleteNode(transform);
        MGlobal::displayWarning(MString(
            ("ymTrelixUsd: " + prim.GetPath().GetString() + " is left out of the import: " + why + ".")
                .c_str()));
        return false;
    }
    MFnDagNode shape(shapeObject, &status);
    if (!status) return false;

    // ymMavo gives the new curve its braid attributes: stored as text, then restored from it.
    // Prim names are identifiers, so the path needs no escaping inside the quotes.
    const MString path = shape.fullPathName();
    MGlobal::executeCommand(MString("ymMavoSerializeBraidAttr \"") + path + "\"", false, false);
    MGlobal::executeCommand(MString("ymMavoDeserializeBraidAttr \"") + path + "\"", false, false);

    ImportStaticBraidProperties(shape, schema);

    const unsigned int normals = unsigned(GetCountAttrValue(schema.GetNormalCountsAttr()));
    CopyCountedArrayAttr<GfVec3d>(shape, schema.GetNormalValuesAttr(), normals, "NormalValues", sampleTime);
    CopyCountedArrayAttr<double>(shape, schema.GetNormalParamsAttr(), normals, "NormalParams", sampleTime);
    const unsigned int radii = unsigned(GetCountAttrValue(schema.GetRadiusCountsAttr()));
    CopyCountedArrayAttr<double>(shape, schema.GetRadiusValuesAttr(), radii, "RadiusValues", sampleTime);
    CopyCountedArrayAttr<double>(shape, schema.GetRadiusParamsAttr(), radii, "RadiusParams", sampleTime);
    return true;
}

MObject CreateMayaCurveFromPrim(const UsdGeomNurbsCurves& prim, MObject parent,
                                const UsdMayaPrimReaderArgs& args, UsdMayaPrimReaderContext* context,
                                UsdTimeCode& sampleTime, std::string* why) {
    const auto refuse = [why](const std::string& text) {
        if (why) *why = text;
        return MObject::kNullObj;
    };
    const UsdTimeCode earliest = UsdTimeCode::EarliestTime();
    VtArray<int> counts, orders;
    VtArray<double> knots;
    if (!prim.GetCurveVertexCountsAttr().Get(&counts, earliest) || !prim.GetOrderAttr().Get(&orders, earliest) ||
        !prim.GetKnotsAttr().Get(&knots, earliest) || counts.empty() || orders.empty() || knots.empty())
        return refuse("its curveVertexCounts, order or knots are missing or empty");

    UsdTimeCode time = earliest;
    const GfInterval interval = args.GetTimeInterval();
    if (!interval.IsEmpty()) {
        std::vector<double> times;
        if (prim.GetPointsAttr().GetTimeSamplesInInterval(interval, &times) && !times.empty())
            time = UsdTimeCode(times.front());
    }
    VtArray<GfVec3f> points;
    if (!prim.GetPointsAttr().Get(&points, time)) return refuse("its points cannot be read");
    sampleTime = time;

    // Only the first curve is built, and only when its points and knots are all there.
    const long long count = counts[0];
    const long long order = orders[0];
    if (count < 1) return refuse("its first curve counts " + std::to_string(count) + " points");
    if (order < 1) return refuse("its first curve has order " + std::to_string(order));
    if (static_cast<long long>(points.size()) < count)
        return refuse("its first curve counts " + std::to_string(count) + " points but the prim holds " +
                      std::to_string(points.size()));
    if (static_cast<long long>(knots.size()) < count + order - 1)
        return refuse("its first curve of " + std::to_string(count) + " points and order " +
                      std::to_string(order) + " needs " + std::to_string(count + order - 1) +
                      " knots but the prim holds " + std::to_string(knots.size()));
    MPointArray cvs;
    for (long long i = 0; i < count; ++i) {
        const GfVec3f& p = points[std::size_t(i)];
        cvs.append(MPoint(double(p[0]), double(p[1]), double(p[2]), 1.0));
    }
    // Maya keeps one knot less at each end than USD.
    MDoubleArray mayaKnots;
    for (long long i = 0; i + 2 < count + order; ++i) mayaKnots.append(knots[std::size_t(i + 1)]);

    MStatus status;
    MFnNurbsCurve curve;
    const MObject shape = curve.create(cvs, mayaKnots, unsigned(order - 1), MFnNurbsCurve::kOpen, false, true, parent,
                                       &status);
    if (!status || shape.isNull()) return refuse("Maya cannot make its curve");
    const std::string name = prim.GetPrim().GetName().GetString() + "Shape";
    curve.setName(MString(name.c_str()));
    if (context) context->RegisterNewMayaNode(prim.GetPath().GetString() + "/" + name, shape);
    return shape;
}

int GetCountAttrValue(const UsdAttribute& attribute) {
    VtArray<int> values;
    if (!attribute.Get(&values, UsdTimeCode::EarliestTime()) || values.empty()) return 0;
    return values[0] > 0 ? values[0] : 0;
}

void ImportStaticBraidProperties(MFnDagNode& shape, const BraidCurves& schema) {
    const UsdTimeCode earliest = UsdTimeCode::EarliestTime();
    for (std::size_t k = 0; k < kBraidScalarCount; ++k) {
        const BraidScalarRow& row = kBraidScalarTable[k];
        if (row.isInt)
            TransferUsdScalarAttrToMaya<int>(shape, schema, row.get, row.mayaName, earliest);
        else
            TransferUsdScalarAttrToMaya<double>(shape, schema, row.get, row.mayaName, earliest);
    }

    const unsigned int cvCount = unsigned(GetCountAttrValue(schema.GetRefCurveVertexCountsAttr()));
    MStatus status;
    MPlug cvPlug = shape.findPlug("RefCurveCVs", true, &status);
    if (cvCount > 0 && status) {
        VtArray<GfVec3f> points;
        if (schema.GetRefCurveCVsAttr().Get(&points, earliest) && points.size() >= cvCount) {
            MDoubleArray values;
            for (unsigned int i = 0; i < cvCount; ++i) {
                for (int k = 0; k < 3; ++k) values.append(double(points[i][k]));
                values.append(1.0);
            }
            MFnDoubleArrayData data;
            const MObject object = data.create(values, &status);
            if (status) cvPlug.setMObject(object);
        }
    }
    CopyCountedArrayAttr<double>(shape, schema.GetRefCurveKnotsAttr(), cvCount + 2, "RefCurveKnots", earliest);
    const unsigned int normals = unsigned(GetCountAttrValue(schema.GetRefNormalCountsAttr()));
    CopyCountedArrayAttr<GfVec3d>(shape, schema.GetRefNormalValuesAttr(), normals, "RefNormalValues", earliest);
    CopyCountedArrayAttr<double>(shape, schema.GetRefNormalParamsAttr(), normals, "RefNormalParams", earliest);
    const unsigned int radii = unsigned(GetCountAttrValue(schema.GetRefRadiusCountsAttr()));
    CopyCountedArrayAttr<double>(shape, schema.GetRefRadiusValuesAttr(), radii, "RefRadiusValues", earliest);
    CopyCountedArrayAttr<double>(shape, schema.GetRefRadiusParamsAttr(), radii, "RefRadiusParams", earliest);

    MPlug enable = shape.findPlug("TrelixEnable", true, &status);
    if (status) enable.setValue(1);
}

}  // namespace TrelixUsd
