/*
 * Exports two kinds of Maya node as USD guide prims: a guide-curve deformer as basis curves, and a
 * fur skinning node as basis curves or a mesh, depending on its mode. Each constructor checks the
 * node type, defines the prim and applies the skinning schema. Each Write first brings the
 * connected fur node up to date, then fetches the node's data through a guarded access and takes
 * the prim out if that fails. The default time writes bind pose and topology and has to come
 * first; the current pose and its settings follow at that time and at later ones. The previous
 * time moves on only after a pose was written, since PushAttributeSample pins held values there.
 */
#include "MavoSkinningPrimWriters.h"

#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFloatArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxData.h>
#include <maya/MTypeId.h>

#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MavoBindPoseFit.h"
#include "MavoPrimWriterSupport.h"
#include "MavoUsdFurAccess.h"
#include "YMavoFur.h"
#include "YMavoGuideCurve.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoSkinning.h"
#include "YmMavoDeformerData.h"
#include "YmMavoSkinningNodeRecord.h"
#include "procedural/MavoXformQuery.h"
#include "schema/skinningCages.h"
#include "schema/skinningCurves.h"
#include "schema/skinningNode.h"
#include "schema/skinningSurfaces.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUsd {

namespace {

// These ids are checked before node or plug data is cast to a concrete type, so they must match
// the ids under which the types are registered.
constexpr unsigned int kGCDeformerTypeId = 0x12CF4D;
constexpr unsigned int kSkinningNodeTypeId = 0x12CF9B;
constexpr unsigned int kDeformerDataTypeId = 0x12CF43;

// The node fed by the first connection out of a node's plug, or null.
MObject firstDestinationNode(const MPlug& plug) {
    // The flags ask for the plugs fed by this one. When the output feeds several nodes, the first
    // in Maya's list is taken.
    MPlugArray destinations;
    plug.connectedTo(destinations, false, true);
    return destinations.length() > 0 ? destinations[0].node() : MObject();
}

// Reading "update" brings the fur node, and the nodes feeding it, up to the current time.
void updateFurNode(const MObject& furNode) {
    MStatus status;
    MFnDependencyNode fn(furNode, &status);
    // A null node, which is what an unconnected output gives, ends here without a report.
    if (!status) return;
    const MPlug update = fn.findPlug("update", true, &status);
    // The value is thrown away; asking for it is what makes Maya evaluate the plug.
    if (status) update.asBool();
}

VtArray<GfVec3f> profileOf(const MFnDependencyNode& node) {
    MStatus status;
    const MObject data = node.findPlug("arch_deformationProfile", true).asMObject(&status);
    MFnFloatArrayData array;
    // A missing plug, null data or data of another kind gives an empty profile, which is then
    // written as such.
    if (!status || data.isNull() || !array.setObject(data)) return VtArray<GfVec3f>();
    const MFloatArray values = array.array();
    // ProfileTriples takes a pointer to contiguous floats, so the Maya array is copied into a
    // vector first.
    std::vector<float> copy(values.length());
    for (unsigned int i = 0; i < values.length(); ++i) copy[i] = values[i];
    return ProfileTriples(copy.data(), unsigned(copy.size()));
}

// [x y z 1]·R divided by the fourth component.
GfVec3f mapped(const Yhmat3<double>& r, const Yvec3<float>& p) {
    double out[4];
    // Points are row vectors, so the translation sits in row 3. With a last column of 0, 0, 0, 1
    // the divisor is 1; for instance (1, 2, 3) under a pure translation of (10, 0, 0) gives (11,
    // 2, 3).
    for (int c = 0; c < 4; ++c) out[c] = p[0] * r(0, c) + p[1] * r(1, c) + p[2] * r(2, c) + r(3, c);
    return GfVec3f(float(out[0] / out[3]), float(out[1] / out[3]), float(out[2] / out[3]));
}

// [x y z 1]·T, first three components.
GfVec3f affine(const GfMatrix4d& t, const Yvec3<float>& p) {
    double out[3];
    // The fourth column is ignored, so the matrix must be affine. The sum is made in double and
    // narrowed to float at the end.
    for (int c = 0; c < 3; ++c) out[c] = p[0] * t[0][c] + p[1] * t[1][c] + p[2] * t[2][c] + t[3][c];
    return GfVec3f(float(out[0]), float(out[1]), float(out[2]));
}

// T·G⁻¹ with G the prim's world transform at time, when it can be had.
GfMatrix4d intoPrimSpace(const GfMatrix4d& t, const UsdPrim& prim, const UsdTimeCode& time) {
    GfMatrix4d world(1.0);
    // When the world transform cannot be read, the matrix is returned as it came and the points
    // stay in the space it leads to.
    if (!MavoXformQuery(prim).getWorldXform(world, time)) return t;
    // With row vectors the left factor acts first: t carries the point to world space, then the
    // inverse brings it into the prim's own space.
    return t * world.GetInverse();
}

// Walks a guide-curve deformer's bound strands for the bind-pose fit.
struct GCDStrandIt {
    // The overloads below read the strand at this position and step it. None of them tests for the
    // end, so the count handed over with the iterator must not exceed the strands left in the map.
    std::map<int, YMavoGCDStrand>::const_iterator at;
};
// Going through unsigned keeps a negative index from being sign-extended to 64 bits: -1 becomes
// 4294967295.
std::size_t bindPoseStrandIndex(const GCDStrandIt& it) { return std::size_t(unsigned(it.at->second.index())); }
const Yvec3<float>* bindPoseStrandVertices(const GCDStrandIt& it) { return it.at->second.vertices().data(); }
std::size_t bindPoseStrandVertexCount(const GCDStrandIt& it) { return it.at->second.numVertices(); }
void advanceBindPoseStrand(GCDStrandIt& it) { ++it.at; }

// The fit for the bound strands, the identity whenever it cannot be had.
template <class It>
Yhmat3<double> safeFit(const MObject& furNode, It& it, std::uint64_t count) {
    try {
        return ComputeBindPoseToGroomPoseMatrix(furNode, it, count);
    } catch (...) {
        // Any exception ends up here and nothing is reported. The caller goes on and writes the
        // bind pose unmoved.
        return Yhmat3<double>::identity();
    }
}

}  // namespace

VtArray<GfVec3f> ProfileTriples(const float* values, unsigned int count) {
    // Integer division drops an incomplete last triple: 7 floats give 2 triples and the seventh is
    // ignored. A count of 0 never reads the pointer, which may then be null.
    VtArray<GfVec3f> out(count / 3);
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = GfVec3f(values[3 * k], values[3 * k + 1], values[3 * k + 2]);
    return out;
}

namespace {

// Why the current pose `points` cannot stand for `time` (empty when it can): a point that is not
// finite.
std::string UnfinitePoseAt(const VtArray<GfVec3f>& points, const UsdTimeCode& time) {
    // The search stops at the first bad point, which the message names by its index in the
    // flattened array. An empty pose passes.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!std::isfinite(points[i][0]) || !std::isfinite(points[i][1]) || !std::isfinite(points[i][2]))
            return "point " + std::to_string(i) + " of the current pose at time " + TfStringify(time) +
                   " is not finite";
    return std::string();
}

}  // namespace

// ---- Guide-curve deformer ----

MavoGCDeformerPrimWriter::MavoGCDeformerPrimWriter(const MFnDependencyNode& depNodeFn, const SdfPath& usdPath,
                                                   UsdMayaWriteJobContext& jobCtx)
    : UsdMayaPrimWriter(depNodeFn, usdPath, jobCtx) {
    // Each early return in this constructor leaves _usdPrim unset, and Write does nothing without
    // a prim.
    if (depNodeFn.typeId() != MTypeId(kGCDeformerTypeId)) {
        ReportError(depNodeFn, "[MavoGCDeformerPrimWriter] invalid node type.");
        return;
    }
    const UsdGeomBasisCurves curves = UsdGeomBasisCurves::Define(GetUsdStage(), GetUsdPath());
    if (!curves) {
        ReportError(depNodeFn, "[MavoGCDeformerPrimWriter] could not create MavoSkinningCurves schema.\n");
        return;
    }
    _usdPrim = curves.GetPrim();
    // The schema must be applied here, because Write tests the schema view and returns when it is
    // not valid.
    jentra::MavoUsdSkinningCurves::Apply(_usdPrim);
}

MavoGCDeformerPrimWriter::~MavoGCDeformerPrimWriter() = default;

void MavoGCDeformerPrimWriter::Write(const UsdTimeCode& time) {
    UsdMayaPrimWriter::Write(time);
    jentra::MavoUsdSkinningCurves prim(GetUsdPrim());
    // This also stops the calls after the prim was left out: it is then either removed or, when
    // shared with the transform, stripped of its applied schemas. No separate flag is needed here,
    // unlike in the skinning node's writer.
    if (!GetUsdPrim() || !prim) return;
    const MFnDependencyNode node(GetMayaObject());
    MStatus status;
    const MPlug deformerPlug = node.findPlug("deformer", true, &status);
    const MObject furNode = status ? firstDestinationNode(deformerPlug) : MObject();
    // This has to come before the deformer is fetched, so that the pose read below belongs to the
    // current time.
    updateFurNode(furNode);
    MString why;
    MPlug guarded;
    std::shared_ptr<YMavoGuideCurveDeformer> deformer;
    MString name;
    if (guardedOutputPlug(node.object(), kGCDeformerTypeId, "deformer", false, guarded, &why)) {
        MDataHandle handle = guarded.asMDataHandle(&status);
        const MPxData* data = status ? handle.asPluginData() : nullptr;
        // The type id is compared before the static_cast, which does no check of its own. Data of
        // another type leaves the deformer null and is reported further down.
        if (data && data->typeId() == MTypeId(kDeformerDataTypeId)) {
            // The handle holds a copy of the plug's data: take the deformer and the name before
            // it is given back.
            const auto* deformerData = static_cast<const YmMavoDeformerData*>(data);
            // Copying the shared pointer keeps the deformer alive for the writes below, after the
            // handle is destroyed.
            deformer = deformerData->deformer;
            name = deformerData->regionName;
        }
        guarded.destructHandle(handle);
    }
    // The handle has been given back by now, so returning here leaks nothing.
    if (LeaveOutUnreadablePrim(node, GetUsdStage(), GetUsdPath(), why)) return;
    // Reached when the access gave no reason but the plug held no usable deformer. The prim stays
    // on the stage and this call writes nothing to it.
    if (!deformer) {
        ReportError(node, "[MavoGCDeformerPrimWriter] could not fetch deformer data.");
        return;
    }
    // The static part must run before the dynamic one, because it sets countedPoints, against
    // which each pose is checked.
    if (time.IsDefault()) writeStaticDeformerData(prim, node, deformer.get(), name, furNode);
    // A skipped time must not become previousTime. If frame 2 is skipped and the pose changes at
    // frame 3, the old pose is pinned at frame 1, the last time at which it was known to hold.
    if (writeDynamicDeformerData(prim, node, time, deformer.get())) previousTime = time;
}

void MavoGCDeformerPrimWriter::writeStaticDeformerData(jentra::MavoUsdSkinningCurves& prim,
                                                       const MFnDependencyNode& node, YMavoGuideCurveDeformer* deformer,
                                                       const MString& name, MObject furNode) {
    // Ids, counts and points are gathered by walking the same container in the same order, so they
    // line up. Curves with keys 2 and 7 holding 4 and 3 CVs give ids {2, 7}, counts {4, 3} and a
    // total of 7.
    VtArray<int> clumpIds, counts;
    std::size_t total = 0;
    for (const auto& [index, curve] : deformer->gcdCurves()) {
        clumpIds.push_back(index);
        counts.push_back(int(curve.numCVs()));
        total += curve.numCVs();
    }
    const auto& strands = deformer->gcdStrands();
    GCDStrandIt it{strands.begin()};
    // The fit is computed from the bound strands but applied to the guide curves' bind-pose CVs,
    // moving them towards the groom's pose.
    const Yhmat3<double> fit = safeFit(furNode, it, strands.size());
    VtArray<GfVec3f> bindPose;
    bindPose.reserve(total);
    for (const auto& entry : deformer->gcdCurves())
        for (unsigned long i = 0; i < entry.second.numCVs(); ++i)
            bindPose.push_back(mapped(fit, entry.second.cv(YMavoGCD::kPose_Bind, i)));

    const auto report = [&](bool ok, const char* what) {
        if (!ok) ReportError(node, std::string("[MavoGCDeformerPrimWriter] could not write ") + what + ".");
    };
    // Remembered for the later frames: a pose with another number of points would not match the
    // vertex counts written here.
    countedPoints = total;
    const UsdTimeCode d = UsdTimeCode::Default();
    // The guide purpose marks the prim as a helper, which USD renderers leave out unless guides
    // are asked for.
    report(prim.GetPointBasedPrim().CreatePurposeAttr().Set(UsdGeomTokens->guide, d), "purpose");
    // The empty VtValue makes the Create call author no default; the value comes from Set, whose
    // result is what gets reported.
    report(prim.CreateBindPosePointsAttr(VtValue(), false).Set(bindPose, d), "bind-pose positions");
    report(prim.CreateGuidePrimClumpIdsAttr(VtValue(), false).Set(clumpIds, d), "clumpIds attribute");
    if (name.length() > 0)
        report(prim.CreateClumpRegionAttr(VtValue(), false).Set(TfToken(name.asChar()), d), "clump region name");
    report(prim.CreateProfileAttr(VtValue(), false).Set(profileOf(node), d), "deformation profile");
    // The degree is fixed at 2 here, while the skinning node's writer reads it from a plug.
    report(prim.CreateDegreeAttr(VtValue(), false).Set(2, d), "degree");
    const UsdGeomBasisCurves curves(GetUsdPrim());
    report(curves.CreateCurveVertexCountsAttr().Set(counts, d), "vertex counts");
    // UsdGeom uses the basis for cubic curves only, so with this type the points are joined by
    // straight segments whatever the basis says.
    report(curves.CreateTypeAttr().Set(UsdGeomTokens->linear, d), "curves type");
    report(curves.CreateBasisAttr().Set(UsdGeomTokens->bspline, d), "curves basis");
}

bool MavoGCDeformerPrimWriter::writeDynamicDeformerData(jentra::MavoUsdSkinningCurves& prim,
                                                        const MFnDependencyNode& node, const UsdTimeCode& time,
                                                        YMavoGuideCurveDeformer* deformer) {
    GfMatrix4d t(1.0);
    // Curves carried into the groom's space come back out through its surface matrix; a deformer
    // without a groom keeps them as they are.
    if (deformer->currentPoseCurvesInFurSpace() && deformer->fur()) {
        // The groom's matrix type differs from GfMatrix4d, so it is copied entry by entry; both
        // are indexed row first.
        const Yhmat3<double>& s = deformer->fur()->surfaceMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) t[r][c] = s(r, c);
    }
    // This must follow the choice of t above, because the prim's inverse world transform is the
    // last factor.
    t = intoPrimSpace(t, GetUsdPrim(), time);
    // The curves are walked in the order used for the vertex counts, so each run of points belongs
    // to the count at the same position.
    VtArray<GfVec3f> points;
    for (const auto& entry : deformer->gcdCurves())
        for (unsigned long i = 0; i < entry.second.numCVs(); ++i)
            points.push_back(affine(t, entry.second.cv(YMavoGCD::kPose_Current, i)));

    // A pose that does not fit the vertex counts, or holds a point that is not a number, would be
    // read as this time's guides: the time is left out, so readers take the poses around it.
    std::string why = points.size() == countedPoints
                          ? UnfinitePoseAt(points, time)
                          : "the current pose at time " + TfStringify(time) + " holds " +
                                std::to_string(points.size()) + " points where the curves written hold " +
                                std::to_string(countedPoints);
    if (!why.empty()) {
        ReportWarning(node, "[MavoGCDeformerPrimWriter] " + why + "; that time is left out of the export.");
        // Returning false before any push keeps all attributes of this time unwritten together and
        // leaves previousTime where it was.
        return false;
    }
    // A failed write is reported and the remaining attributes are still tried; the method returns
    // true all the same. The value types passed must be among those PushAttributeSample is
    // instantiated for.
    const auto push = [&](const UsdAttribute& attr, const auto& value, const char* what) {
        if (!PushAttributeSample(attr, value, time, previousTime))
            ReportError(node, std::string("[MavoGCDeformerPrimWriter] could not write ") + what + ".");
    };
    const UsdGeomPointBased pointBased = prim.GetPointBasedPrim();
    push(pointBased.CreatePointsAttr(), points, "current pose");
    // The extent is derived from the same transformed points, so it has to be written along with
    // each pose to stay correct.
    push(pointBased.CreateExtentAttr(), PointsExtent(points), "extents");
    push(prim.CreateEnvelopeAttr(VtValue(), false), node.findPlug("envelope", true).asFloat(), "envelope");
    // The plug is called wetnessPower on this node and feeds the clingPower attribute; the
    // skinning node's own plug is called clingPower.
    push(prim.CreateClingPowerAttr(VtValue(), false), node.findPlug("wetnessPower", true).asFloat(), "clingPower");
    push(prim.CreateWetnessBiasAttr(VtValue(), false), node.findPlug("wetnessBias", true).asFloat(), "wetnessBias");
    return true;
}

// ---- Fur skinning node ----

MavoSkinningPrimWriter::MavoSkinningPrimWriter(const MFnDependencyNode& depNodeFn, const SdfPath& usdPath,
                                               UsdMayaWriteJobContext& jobCtx)
    : UsdMayaPrimWriter(depNodeFn, usdPath, jobCtx) {
    if (depNodeFn.typeId() != MTypeId(kSkinningNodeTypeId)) {
        ReportError(depNodeFn, "[MavoSkinningPrimWriter] invalid node type.");
        return;
    }
    MStatus status;
    const MPlug mode = depNodeFn.findPlug("skinningMode", true, &status);
    if (!status) {
        ReportError(depNodeFn, "[MavoSkinningPrimWriter] could not find skinning mode plug.");
        return;
    }
    const short value = mode.asShort(&status);
    // A failed read leaves the member's initial value, which then goes through the range check
    // below.
    if (status) skinningMode = value;
    const char* const kinds[] = {"Curves", "Surfaces", "Cages"};
    // The check comes before kinds is indexed and before the schema is chosen, so mode is 0, 1 or
    // 2 from here on.
    if (skinningMode < 0 || skinningMode > 2) {
        ReportError(depNodeFn, "[MavoSkinningPrimWriter] unsupported skinning mode.");
        return;
    }
    // Mode 0 becomes basis curves; modes 1 and 2 both become a mesh and differ in the schema
    // applied below.
    UsdPrim prim = skinningMode == 0 ? UsdGeomBasisCurves::Define(GetUsdStage(), GetUsdPath()).GetPrim()
                                     : UsdGeomMesh::Define(GetUsdStage(), GetUsdPath()).GetPrim();
    if (!prim) {
        ReportError(depNodeFn, std::string("[MavoSkinningPrimWriter] could not create MavoSkinning") +
                                   kinds[skinningMode] + " schema.");
        return;
    }
    _usdPrim = prim;
    if (skinningMode == 0)
        jentra::MavoUsdSkinningCurves::Apply(prim);
    else if (skinningMode == 1)
        jentra::MavoUsdSkinningSurfaces::Apply(prim);
    else
        jentra::MavoUsdSkinningCages::Apply(prim);
}

MavoSkinningPrimWriter::~MavoSkinningPrimWriter() = default;

void MavoSkinningPrimWriter::Write(const UsdTimeCode& time) {
    UsdMayaPrimWriter::Write(time);
    // The common view of the four skinning schemas is never applied itself: the prim is the test.
    if (!GetUsdPrim() || leftOut) return;
    jentra::MavoUsdSkinningNode prim(GetUsdPrim());
    const MFnDependencyNode node(GetMayaObject());
    MStatus status;
    const MPlug output = node.findPlug("skinningNode", true, &status);
    const MObject furNode = status ? firstDestinationNode(output) : MObject();
    updateFurNode(furNode);
    MString why;
    void* address = guardedPlugAddress(node.object(), kSkinningNodeTypeId, "skinningNode", &why);
    if (LeaveOutUnreadablePrim(node, GetUsdStage(), GetUsdPath(), why)) {
        // When the prim is shared with its transform it stays valid after being stripped, so the
        // test at the top would pass again. The flag is what stops later calls from writing to it
        // or repeating the report.
        leftOut = true;
        return;
    }
    // The address is untyped and the cast relies on the node type id given to the guarded access
    // above. A null address gives a null controller.
    YMavoSkinning::ControllerInterface* controller =
        address ? static_cast<YmMavoSkinningNodeRecord*>(address)->controller : nullptr;
    // A node without a controller is skipped for this time without a report, and previousTime
    // stays.
    if (!controller) return;
    if (time.IsDefault()) {
        // A mesh whose faces reach past its points is no mesh a reader can take.
        if ((skinningMode == 1 || skinningMode == 2) &&
            LeaveOutUnreadablePrim(node, GetUsdStage(), GetUsdPath(),
                                   SkinningFacesBeyondPoints(*controller))) {
            leftOut = true;
            return;
        }
        writeStaticSkinningNodeData(prim, node, *controller, furNode);
    }
    if (writeDynamicSkinningNodeData(prim, node, *controller, time)) previousTime = time;
}

namespace {

// The number of current control points written for primitive i ("points" skips a primitive
// without them).
std::size_t currentPointsOf(const YMavoSkinning::ControllerInterface& controller, std::size_t i) {
    std::size_t count = 0;
    // The count is used only when the call returns a pointer, so a primitive without current
    // points counts as 0.
    return controller.getCurrentControlCVs(i, &count) ? count : 0;
}

}  // namespace

// Tests the faces twice, first against the total and then primitive by primitive. With two
// primitives of 4 points each, a face of the first that reaches index 5 passes the total of 8 but
// fails against its own 4. Returns an empty string when all faces fit, and otherwise the text that
// LeaveOutUnreadablePrim reports.
MString SkinningFacesBeyondPoints(const YMavoSkinning::ControllerInterface& controller) {
    const std::size_t n = controller.getNumGuidePrims();
    std::size_t points = 0;
    for (std::size_t i = 0; i < n; ++i) points += currentPointsOf(controller, i);
    const SkinningMeshTopology topology = SkinningMeshTopologyOf(controller);
    // Starting at -1 marks a mesh without faces. The test below must check the sign first, because
    // -1 cast to size_t would exceed any number of points.
    int last = -1;
    for (const int k : topology.faceVertexIndices) last = std::max(last, k);
    if (last >= 0 && std::size_t(last) >= points)
        return MString(("[MavoSkinningPrimWriter] its faces reach point " + std::to_string(last) +
                        " but the controller holds " + std::to_string(points) + " current control points")
                           .c_str());
    // Within the total, a primitive's faces may still reach past its own points into the next
    // primitive's.
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::uint32_t> perFace;
        const std::uint32_t* indices = controller.getFaceIndices(i, &perFace);
        if (!indices) continue;
        // The index array carries no length of its own; the sum of the per-face corner counts
        // tells how many entries may be read.
        std::size_t corners = 0;
        for (const std::uint32_t c : perFace) corners += c;
        std::uint32_t reach = 0;
        for (std::size_t k = 0; k < corners; ++k) reach = std::max(reach, indices[k]);
        const std::size_t own = currentPointsOf(controller, i);
        // Without the corner test, a primitive with neither faces nor points would fail, as its
        // reach of 0 is not below 0.
        if (corners > 0 && std::size_t(reach) >= own)
            return MString(("[MavoSkinningPrimWriter] the faces of its primitive " + std::to_string(i) +
                            " reach its point " + std::to_string(reach) + " but it holds " +
                            std::to_string(own) + " current control points")
                               .c_str());
    }
    return MString();
}

// Joins the primitives' faces into one mesh by shifting each primitive's local indices by the
// points that precede it. If the first primitive holds 4 points, index 2 of the second becomes 6.
// The check for faces beyond the points and the static write both use this result, so what is
// tested is what is written.
SkinningMeshTopology SkinningMeshTopologyOf(const YMavoSkinning::ControllerInterface& controller) {
    SkinningMeshTopology out;
    const std::size_t n = controller.getNumGuidePrims();
    std::size_t base = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::uint32_t> perFace;
        const std::uint32_t* indices = controller.getFaceIndices(i, &perFace);
        // One entry is added for each primitive, 0 included, so that positions in this array stay
        // equal to primitive numbers.
        out.faceCounts.push_back(int(perFace.size()));
        std::size_t corners = 0;
        for (const std::uint32_t c : perFace) {
            out.faceVertexCounts.push_back(int(c));
            corners += c;
        }
        if (indices)
            for (std::size_t k = 0; k < corners; ++k) out.faceVertexIndices.push_back(int(indices[k] + base));
        // The faces index "points", which holds each primitive's current control points: an
        // unbound controller has no bind pose but still the current points of every primitive.
        base += currentPointsOf(controller, i);
    }
    return out;
}

void MavoSkinningPrimWriter::writeStaticSkinningNodeData(jentra::MavoUsdSkinningNode& prim,
                                                         const MFnDependencyNode& node,
                                                         YMavoSkinning::ControllerInterface& controller,
                                                         MObject furNode) {
    const std::size_t n = controller.getNumGuidePrims();
    VtArray<int> counts, ids;
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t count = 0;
        // Primitives without bind-pose points are passed over, so the ids can have gaps: with only
        // 0 and 2 bound they are {0, 2}, and counts runs parallel to them.
        if (controller.getBindPoseControlCVs(i, &count) && count > 0) {
            counts.push_back(int(count));
            ids.push_back(int(i));
            total += count;
        }
    }
    const std::uint32_t* strandIndices = nullptr;
    std::size_t numStrands = 0, perStrand = 0;
    const Yvec3<float>* strandCVs = controller.getBindPoseStrandCVs(&strandIndices, &numStrands, &perStrand);
    // A controller without bound strands has nothing to fit: the bind pose stays as it is.
    Yhmat3<double> fit = Yhmat3<double>::identity();
    if (strandCVs && strandIndices && numStrands > 0) {
        // The iterator is filled in member order: CVs, strand indices, number of strands, CVs per
        // strand.
        SkinningNodeBindPoseStrandIt it{strandCVs, strandIndices, numStrands, perStrand};
        fit = safeFit(furNode, it, numStrands);
    }
    VtArray<GfVec3f> bindPose;
    bindPose.reserve(total);
    // Walking ids instead of all primitives repeats the selection made above, so the points agree
    // with counts and with the reserved total.
    for (const int i : ids) {
        std::size_t count = 0;
        const Yvec3<float>* cvs = controller.getBindPoseControlCVs(std::size_t(i), &count);
        for (std::size_t k = 0; k < count; ++k) bindPose.push_back(mapped(fit, cvs[k]));
    }

    const auto report = [&](bool ok, const std::string& what) {
        if (!ok) ReportError(node, "[MavoSkinningPrimWriter] could not write " + what + ".");
    };
    const UsdTimeCode d = UsdTimeCode::Default();
    report(prim.GetPointBasedPrim().CreatePurposeAttr().Set(UsdGeomTokens->guide, d), "purpose");
    report(prim.CreateBindPosePointsAttr(VtValue(), false).Set(bindPose, d), "bind-pose positions");
    report(prim.CreateGuidePrimClumpIdsAttr(VtValue(), false).Set(ids, d), "clumpIds attribute");
    const MString region = node.findPlug("clumpRegionName", true).asString();
    // An empty region name authors nothing, so the attribute stays absent instead of holding an
    // empty token.
    if (region.length() > 0)
        report(prim.CreateClumpRegionAttr(VtValue(), false).Set(TfToken(region.asChar()), d), "clump region name");
    report(prim.CreateProfileAttr(VtValue(), false).Set(profileOf(node), d), "deformation profile");

    if (skinningMode == 0) {
        // Only curves carry a degree; the mesh modes write face topology in its place.
        const int degree = node.findPlug("degree", true).asInt();
        report(jentra::MavoUsdSkinningCurves(GetUsdPrim()).CreateDegreeAttr(VtValue(), false).Set(degree, d), "degree");
        const UsdGeomBasisCurves curves(GetUsdPrim());
        report(curves.CreateCurveVertexCountsAttr().Set(counts, d), "vertex counts");
        report(curves.CreateTypeAttr().Set(UsdGeomTokens->linear, d), "curves type");
        report(curves.CreateBasisAttr().Set(UsdGeomTokens->bspline, d), "curves basis");
    } else if (skinningMode == 1 || skinningMode == 2) {
        const SkinningMeshTopology topology = SkinningMeshTopologyOf(controller);
        // The surfaces view serves mode 2 as well, although the cages schema was applied there:
        // the view wraps the prim and creates the attribute by name.
        report(jentra::MavoUsdSkinningSurfaces(GetUsdPrim())
                   .CreateGuidePrimFaceCountsAttr(VtValue(), false)
                   .Set(topology.faceCounts, d),
               "guidePrimFaceCounts");
        const UsdGeomMesh mesh(GetUsdPrim());
        report(mesh.CreateFaceVertexCountsAttr().Set(topology.faceVertexCounts, d), "vertex counts");
        report(mesh.CreateFaceVertexIndicesAttr().Set(topology.faceVertexIndices, d), "faceVertexIndices");
    }
}

bool MavoSkinningPrimWriter::writeDynamicSkinningNodeData(jentra::MavoUsdSkinningNode& prim,
                                                          const MFnDependencyNode& node,
                                                          YMavoSkinning::ControllerInterface& controller,
                                                          const UsdTimeCode& time) {
    const YMavoAffineMatrix<double>& bones = controller.getControlsToWorld();
    GfMatrix4d t(1.0);
    // The three axes and the translation become rows 0 to 3. The loop fills three columns, and the
    // fourth keeps 0, 0, 0, 1 from the identity, as affine requires.
    const Yvec3<double>* rows[4] = {&bones.xAxis, &bones.yAxis, &bones.zAxis, &bones.translation};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) t[r][c] = (*rows[r])[c];
    t = intoPrimSpace(t, GetUsdPrim(), time);
    VtArray<GfVec3f> points;
    // Primitives are taken in the order used by SkinningMeshTopologyOf, and one without points is
    // skipped here and counts as 0 there. Changing either side alone would make the face indices
    // point at the wrong vertices.
    for (std::size_t i = 0; i < controller.getNumGuidePrims(); ++i) {
        std::size_t count = 0;
        const Yvec3<float>* cvs = controller.getCurrentControlCVs(i, &count);
        if (!cvs) continue;
        for (std::size_t k = 0; k < count; ++k) points.push_back(affine(t, cvs[k]));
    }
    // As for the guide-curve deformer: a pose that is not finite is no pose of this time.
    const std::string why = UnfinitePoseAt(points, time);
    if (!why.empty()) {
        ReportWarning(node, "[MavoSkinningPrimWriter] " + why + "; that time is left out of the export.");
        // Nothing has been pushed yet, so the whole time is missing from every attribute and Write
        // keeps the earlier previousTime.
        return false;
    }
    const auto push = [&](const UsdAttribute& attr, const auto& value, const char* what) {
        // All attributes share one previousTime, so each value that changes is pinned at the time
        // of the last complete write.
        if (!PushAttributeSample(attr, value, time, previousTime))
            ReportError(node, std::string("[MavoSkinningPrimWriter] could not write ") + what + ".");
    };
    const UsdGeomPointBased pointBased = prim.GetPointBasedPrim();
    push(pointBased.CreatePointsAttr(), points, "current pose");
    push(pointBased.CreateExtentAttr(), PointsExtent(points), "extents");
    push(prim.CreateEnvelopeAttr(VtValue(), false), node.findPlug("envelope", true).asFloat(), "envelope");
    push(prim.CreateClingPowerAttr(VtValue(), false), node.findPlug("clingPower", true).asFloat(), "clingPower");
    push(prim.CreateWetnessBiasAttr(VtValue(), false), node.findPlug("wetnessBias", true).asFloat(), "wetnessBias");
    push(prim.CreateGuidesRerootRatioAttr(VtValue(), false), node.findPlug("guidesRerootRatio", true).asFloat(),
         "guidesRerootRatio");
    return true;
}

}  // namespace MavoUsd
