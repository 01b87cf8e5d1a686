/*
 * Turns exported curves into braid-curves prims in stages that share one Internals object. The
 * constructor sorts the exported DAG nodes by type id into path maps. The default pass redefines
 * each collected curve's prim and writes its static properties with a first set of samples; the
 * frame passes add further samples. The last step follows the curve's incoming connections and
 * relates its prim to those of the feeding nodes. The default pass has to come first, because the
 * later stages fetch prims with Get and skip those that are not braid curves.
 */
#include "TrelixExportChaser.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MTypeId.h>
#include <maya/MVectorArray.h>

#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>

#include <algorithm>
#include <map>
#include <string>

#include "MavoPrimWriterSupport.h"
#include "TrelixAttrTransfer.h"
#include "schema/BraidCurves.h"
#include "schema/BraidTokens.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace TrelixUsd {

using jentra::trelix::usd::BraidCurves;

namespace {

// Maya DAG path to the path of the prim exported for it.
typedef UsdMayaUtil::MDagPathMap<SdfPath> PathMap;

const char* const kChaser = "[ExportChaser] ";

void reportNotWritten(const MFnDependencyNode& node, const std::string& name) {
    ReportError(node, std::string(kChaser) + "could not write '" + name + "' to fur node prim.");
}

void reportWrongType(const MFnDependencyNode& node, const std::string& name) {
    ReportError(node, std::string(kChaser) + "wrong datatype '" + name + "'");
}

// The data object of the networked plug `name`; false when there is no such plug, it cannot be
// read or it holds no data.
bool plugData(MObject& data, const MFnDependencyNode& node, const char* name) {
    return MavoUsd::GetPlugValue(data, node, name) && !data.isNull();
}

// A double array plug as USD doubles; `wrongType` says that the plug holds other data.
bool readDoubles(VtArray<double>& out, const MFnDependencyNode& node, const char* name, bool& wrongType) {
    wrongType = false;
    MObject data;
    if (!plugData(data, node, name)) return false;
    MFnDoubleArrayData fn;
    if (!fn.setObject(data)) {
        wrongType = true;
        return false;
    }
    ConvertMayaDoubleArrayToUsd<1>(out, fn.array());
    return true;
}

// Same contract as readDoubles, for vector array data: false with `wrongType` unset means there
// was nothing to read, false with it set means data of another type. `out` is untouched in both
// cases, so a caller that passes an empty array can write it regardless.
bool readVectors(VtArray<GfVec3d>& out, const MFnDependencyNode& node, const char* name, bool& wrongType) {
    wrongType = false;
    MObject data;
    if (!plugData(data, node, name)) return false;
    MFnVectorArrayData fn;
    if (!fn.setObject(data)) {
        wrongType = true;
        return false;
    }
    ConvertMayaDoubleArrayToUsd<3>(out, fn.array());
    return true;
}

// Four doubles per reference CV; a trailing group of fewer than four is dropped, and so is each
// fourth value.
VtArray<GfVec3f> pointsFromQuadruples(const MDoubleArray& values) {
    // Ten doubles give 10 / 4 = 2 points, from values 0 to 2 and 4 to 6; values 3 and 7 are the
    // skipped fourth ones, and 8 and 9 the incomplete group.
    VtArray<GfVec3f> points(values.length() / 4);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const unsigned int at = unsigned(4 * i);
        points[i] = GfVec3f(float(values[at]), float(values[at + 1]), float(values[at + 2]));
    }
    return points;
}

// Sets `value` at the default time; the size that counts afterwards is 0 when the write failed.
template <class Array>
std::size_t setRefArray(const UsdAttribute& attribute, const Array& value, const MFnDependencyNode& node,
                        const char* mayaName) {
    if (attribute.Set(value, UsdTimeCode::Default())) return value.size();
    reportNotWritten(node, mayaName);
    return 0;
}

void setCount(const UsdAttribute& attribute, std::size_t count, const MFnDependencyNode& node, const char* name) {
    // The attribute takes an array, and one Maya curve makes one prim, so the array has a single
    // element.
    if (!attribute.Set(VtArray<int>(1, int(count)), UsdTimeCode::Default())) reportNotWritten(node, name);
}

// The length of a current sample array: 0 for a missing plug, and for one of another data type
// (reported).
template <class Array, class Reader>
std::size_t currentSize(const MFnDependencyNode& node, const char* name, Reader read) {
    // The whole array is read just to learn its length; the contents are discarded.
    Array values;
    bool wrongType = false;
    if (!read(values, node, name, wrongType)) {
        if (wrongType) reportWrongType(node, name);
        return 0;
    }
    return values.size();
}

}  // namespace

// What the constructor collects and the later callbacks use. The maps are filled once and
// afterwards only read; `lastFrameTime` is the one member that changes during the export.
struct ExportChaser::Internals {
    UsdStagePtr stage;
    PathMap curvePaths;
    PathMap debrisPaths;
    PathMap deformerPaths;
    PathMap windMotionPaths;
    // Stays at the default time until the first frame has been written, so that frame names the
    // default pass as its previous write.
    UsdTimeCode lastFrameTime = UsdTimeCode::Default();
};

ExportChaser::ExportChaser(const UsdMayaExportChaserRegistry::FactoryContext& context)
    : m_internals(std::make_unique<Internals>()) {
    m_internals->stage = context.GetStage();
    for (const auto& entry : context.GetDagToUsdMap()) {
        MStatus status;
        MFnDagNode node(entry.first, &status);
        // An entry to which the DAG function set cannot attach is left out of every map.
        if (!status) continue;
        const MTypeId id = node.typeId();
        // The debris, deformer and wind ids repeat those the writers in TrelixPrimWriters.cpp
        // demand of their nodes, so they must change together. The last id is not enough by
        // itself: without "TrelixEnable" a curve is not collected and keeps the prim it already
        // has.
        if (id == MTypeId(0x12CF, 0xC3))
            m_internals->debrisPaths[entry.first] = entry.second;
        else if (id == MTypeId(0x12CF, 0xDF))
            m_internals->deformerPaths[entry.first] = entry.second;
        else if (id == MTypeId(0x12D0, 0x05))
            m_internals->windMotionPaths[entry.first] = entry.second;
        else if (id == MTypeId(0x4E435256) && node.hasAttribute("TrelixEnable"))
            m_internals->curvePaths[entry.first] = entry.second;
    }
}

ExportChaser::~ExportChaser() = default;

bool ExportChaser::ExportDefault() {
    for (const auto& [dagPath, primPath] : m_internals->curvePaths) {
        // Define gives the existing prim at this path the braid-curves type; ExportFrame and
        // PostExport depend on that. A curve whose prim cannot be defined is skipped, and the pass
        // still succeeds for the others.
        BraidCurves curves = BraidCurves::Define(m_internals->stage, primPath);
        if (!curves) continue;
        ExportStaticBraidProps(curves, dagPath);
        ExportDynamicBraidProps(curves, dagPath, UsdTimeCode::Default(), m_internals->lastFrameTime);
    }
    return true;
}

bool ExportChaser::ExportFrame(const UsdTimeCode& time) {
    for (const auto& [dagPath, primPath] : m_internals->curvePaths) {
        BraidCurves curves = BraidCurves::Get(m_internals->stage, primPath);
        if (!curves) continue;
        ExportDynamicBraidProps(curves, dagPath, time, m_internals->lastFrameTime);
    }
    // Updated after the loop, so that all curves of a frame see the same previous time. With
    // frames 1, 2 and 3, each curve at frame 2 is pushed with 1 as its previous write; an update
    // inside the loop would give the second curve 2.
    m_internals->lastFrameTime = time;
    return true;
}

bool ExportChaser::PostExport() {
    // One kind of feeding node: the prefix of the curve attributes it plugs into, the map its prim
    // must be found in, and the relationship that receives the targets.
    struct Row {
        const char* prefix;
        const PathMap* paths;
        UsdRelationship (BraidCurves::*create)() const;
    };
    const Row rows[] = {
        {"DebrisParams", &m_internals->debrisPaths, &BraidCurves::CreateDebrisNodesRel},
        {"DeformerParams", &m_internals->deformerPaths, &BraidCurves::CreateDeformerNodeRel},
        {"WindMotionParams", &m_internals->windMotionPaths, &BraidCurves::CreateWindMotionNodeRel},
    };
    for (const auto& [dagPath, primPath] : m_internals->curvePaths) {
        const BraidCurves curves = BraidCurves::Get(m_internals->stage, primPath);
        MStatus status;
        MFnDagNode curve(dagPath, &status);
        if (!status || !curves) continue;
        for (const Row& row : rows) {
            MPlugArray plugs;
            if (!curve.getConnections(plugs)) continue;
            SdfPathVector targets;
            const std::string prefix = row.prefix;
            for (unsigned int i = 0; i < plugs.length(); ++i) {
                const std::string name = MFnAttribute(plugs[i].attribute()).name().asChar();
                // A prefix match on the attribute's own name, so "DebrisParams" also accepts
                // longer names that begin with it.
                if (name.compare(0, prefix.size(), prefix) != 0) continue;
                MPlugArray sources;
                // Asks only for the plug's source. A plug that merely feeds other nodes has none
                // and is passed over.
                plugs[i].connectedTo(sources, true, false);
                if (sources.length() == 0) continue;
                // A source that is not a DAG node cannot have an entry in the path maps.
                MFnDagNode source(sources[0].node(), &status);
                if (!status) continue;
                MDagPath sourcePath;
                if (!source.getPath(sourcePath)) continue;
                // Looking in this row's map also checks the type: a deformer wired into a
                // "DebrisParams" plug is not in `debrisPaths` and adds no target.
                const auto found = row.paths->find(sourcePath);
                // Several plugs of one node may feed the curve; a target is listed once (USD refuses
                // an explicit list that repeats an item).
                if (found != row.paths->end() &&
                    std::find(targets.begin(), targets.end(), found->second) == targets.end())
                    targets.push_back(found->second);
            }
            // The relationship is created only when it has a target, so a braid without debris,
            // say, gets no empty relationship.
            if (!targets.empty()) (curves.*row.create)().SetTargets(targets);
        }
    }
    return true;
}

void ExportStaticBraidProps(BraidCurves& curves, const MDagPath& curve) {
    const MFnDagNode node(curve);
    for (std::size_t k = 0; k < kBraidScalarCount; ++k) {
        // `isInt` picks the C++ type the value passes through, so it must agree with the type of
        // the attribute that `create` makes.
        const BraidScalarRow& row = kBraidScalarTable[k];
        if (row.isInt)
            TransferMayaScalarAttrToUsd<int>(curves, row.create, node, row.mayaName);
        else
            TransferMayaScalarAttrToUsd<double>(curves, row.create, node, row.mayaName);
    }

    // Reference curve and reference samples; each array is written even when it stays empty.
    std::size_t cvCount = 0;
    {
        VtArray<GfVec3f> points;
        MObject data;
        if (plugData(data, node, "RefCurveCVs")) {
            MFnDoubleArrayData fn;
            if (fn.setObject(data))
                points = pointsFromQuadruples(fn.array());
            else
                reportWrongType(node, "RefCurveCVs");
        }
        cvCount = setRefArray(curves.CreateRefCurveCVsAttr(VtValue(), false), points, node, "RefCurveCVs");
    }
    // Writes the array even after a failed read, then empty, and returns the size that was really
    // stored.
    const auto refDoubles = [&](const char* name, const UsdAttribute& attribute) {
        VtArray<double> values;
        bool wrongType = false;
        if (!readDoubles(values, node, name, wrongType) && wrongType) reportWrongType(node, name);
        return setRefArray(attribute, values, node, name);
    };
    // The size is ignored here, since no count is derived from the knots.
    refDoubles("RefCurveKnots", curves.CreateRefCurveKnotsAttr(VtValue(), false));
    std::size_t normalValues = 0;
    {
        VtArray<GfVec3d> values;
        bool wrongType = false;
        if (!readVectors(values, node, "RefNormalValues", wrongType) && wrongType)
            reportWrongType(node, "RefNormalValues");
        normalValues = setRefArray(curves.CreateRefNormalValuesAttr(VtValue(), false), values, node, "RefNormalValues");
    }
    const std::size_t normalParams = refDoubles("RefNormalParams", curves.CreateRefNormalParamsAttr(VtValue(), false));
    const std::size_t radiusValues = refDoubles("RefRadiusValues", curves.CreateRefRadiusValuesAttr(VtValue(), false));
    const std::size_t radiusParams = refDoubles("RefRadiusParams", curves.CreateRefRadiusParamsAttr(VtValue(), false));

    setCount(curves.CreateRefCurveVertexCountsAttr(VtValue(), false), cvCount, node, "RefCurveVertexCounts");
    // A sample needs both a value and a parameter, so the shorter array decides: 5 values with 4
    // parameters count as 4. A failed write has returned size 0 and brings the count to 0, so the
    // count never exceeds what was stored.
    setCount(curves.CreateRefNormalCountsAttr(VtValue(), false), std::min(normalValues, normalParams), node,
             "RefNormalCounts");
    setCount(curves.CreateRefRadiusCountsAttr(VtValue(), false), std::min(radiusValues, radiusParams), node,
             "RefRadiusCounts");

    // These lengths come straight from the plugs, because the sample arrays themselves are written
    // by ExportDynamicBraidProps. The counts are stored once, at the default time.
    const std::size_t sampleNormals = currentSize<VtArray<GfVec3d>>(node, "NormalValues", readVectors);
    const std::size_t sampleNormalParams = currentSize<VtArray<double>>(node, "NormalParams", readDoubles);
    const std::size_t sampleRadii = currentSize<VtArray<double>>(node, "RadiusValues", readDoubles);
    const std::size_t sampleRadiusParams = currentSize<VtArray<double>>(node, "RadiusParams", readDoubles);
    setCount(curves.CreateNormalCountsAttr(VtValue(), false), std::min(sampleNormals, sampleNormalParams), node,
             "NormalCounts");
    setCount(curves.CreateRadiusCountsAttr(VtValue(), false), std::min(sampleRadii, sampleRadiusParams), node,
             "RadiusCounts");

    MStatus status;
    const MPlug renderModePlug = node.findPlug("RenderMode", true, &status);
    short renderMode = 0;
    if (!status || !renderModePlug.getValue(renderMode)) {
        ReportError(node, std::string(kChaser) + "could not get plug 'RenderMode' from braid curve.");
    } else {
        const auto& tokens = *jentra::trelix::usd::Tokens;
        // The mask keeps the index within the four entries for any short: 1 gives strands, 2
        // fibers, 0 and 3 disabled, and 5 & 3 = 1 gives strands again.
        const TfToken modes[] = {tokens.renderModeDisabled, tokens.renderModeStrands, tokens.renderModeFibers,
                                 tokens.renderModeDisabled};
        if (!curves.CreateRenderModeAttr(VtValue(), false).Set(modes[renderMode & 3], UsdTimeCode::Default()))
            reportNotWritten(node, "RenderMode");
    }

    TransferMayaScalarAttrToUsd<int>(curves, &BraidCurves::CreateBraidSchemaVersionAttr, node, "BraidAttribVersion");
}

void ExportDynamicBraidProps(BraidCurves& curves, const MDagPath& curve, const UsdTimeCode& time,
                             const UsdTimeCode& lastFrameTime) {
    const MFnDagNode node(curve);
    // A failed push is reported under the Maya name and does not hold back the remaining
    // attributes.
    const auto push = [&](const UsdAttribute& attribute, const auto& values, const char* name) {
        if (!MavoUsd::PushAttributeSample(attribute, values, time, lastFrameTime)) reportNotWritten(node, name);
    };
    // A missing plug gives an empty array silently, one of another type gives an empty array and a
    // report; the result is pushed either way.
    const auto doubles = [&](const char* name) {
        VtArray<double> values;
        bool wrongType = false;
        if (!readDoubles(values, node, name, wrongType) && wrongType) reportWrongType(node, name);
        return values;
    };
    {
        VtArray<GfVec3d> values;
        bool wrongType = false;
        if (!readVectors(values, node, "NormalValues", wrongType) && wrongType) reportWrongType(node, "NormalValues");
        push(curves.CreateNormalValuesAttr(VtValue(), false), values, "NormalValues");
    }
    push(curves.CreateNormalParamsAttr(VtValue(), false), doubles("NormalParams"), "NormalParams");
    push(curves.CreateRadiusValuesAttr(VtValue(), false), doubles("RadiusValues"), "RadiusValues");
    push(curves.CreateRadiusParamsAttr(VtValue(), false), doubles("RadiusParams"), "RadiusParams");
    {
        VtArray<GfVec3d> wide;
        bool wrongType = false;
        if (!readVectors(wide, node, "CurveVelocities", wrongType) && wrongType)
            reportWrongType(node, "CurveVelocities");
        // Maya delivers double vectors while the velocities attribute is written with float ones,
        // so each element is narrowed.
        VtArray<GfVec3f> velocities(wide.size());
        for (std::size_t i = 0; i < wide.size(); ++i) velocities[i] = GfVec3f(wide[i]);
        push(curves.CreateVelocitiesAttr(VtValue(), false), velocities, "CurveVelocities");
    }
}

}  // namespace TrelixUsd
