#include "MavoExportChaser.h"

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MTypeId.h>

#include <mayaUsd/utils/util.h>

#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/usdGeom/pointBased.h>
#include <pxr/usd/usdGeom/xformOp.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "MavoPrimWriterSupport.h"
#include "MavoStrandAttrExport.h"
#include "MavoUsdFurAccess.h"
#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoSkinning.h"
#include "YMavoVertexBuffer.h"
#include "YmMavoSkinningNodeRecord.h"
#include "schema/clumpRegion.h"
#include "schema/furNode.h"
#include "schema/skinningCages.h"
#include "schema/skinningCurves.h"
#include "schema/skinningNode.h"
#include "schema/skinningSurfaces.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUsd {

namespace {

constexpr unsigned int kSkinningNodeTypeId = 0x12CF9B;
const std::string kRecenterSuffix = ":recenter";

bool isRecenterOp(const UsdGeomXformOp& op) {
    const std::string& name = op.GetName().GetString();
    return name.size() >= kRecenterSuffix.size() &&
           name.compare(name.size() - kRecenterSuffix.size(), kRecenterSuffix.size(), kRecenterSuffix) == 0;
}

// The skinning controller behind a skinning node's "skinningNode", or null.
YMavoSkinning::ControllerInterface* controllerOf(const MObject& node) {
    void* address = guardedPlugAddress(node, kSkinningNodeTypeId, "skinningNode");
    if (!address) return nullptr;
    return static_cast<YmMavoSkinningNodeRecord*>(address)->controller;
}

void FixMissingXformTweaks(const UsdStageRefPtr& stage, const SdfPath& path) {
    UsdGeomPointBased mesh(stage->GetPrimAtPath(path));
    if (!mesh) return;
    const UsdAttribute points = mesh.GetPointsAttr();
    std::vector<double> pointTimes;
    if (!points.GetTimeSamples(&pointTimes) || pointTimes.empty()) return;
    bool resets = false;
    const std::vector<UsdGeomXformOp> ops = mesh.GetOrderedXformOps(&resets);
    if (ops.empty() || !isRecenterOp(ops.back())) return;
    const UsdGeomXformOp& recenter = ops.back();
    std::vector<double> opTimes;
    if (!recenter.GetTimeSamples(&opTimes) || opTimes.empty()) return;
    GfVec3d heldTranslation(0.0);
    VtArray<GfVec3f> heldPoints;
    points.Get(&heldPoints, UsdTimeCode::EarliestTime());
    std::size_t i = 0;
    for (const double t : opTimes) {
        for (; i < pointTimes.size() && pointTimes[i] < t; ++i) {
            points.Set(heldPoints, pointTimes[i]);
            recenter.Set(heldTranslation, pointTimes[i]);
        }
        recenter.Get(&heldTranslation, t);
        points.Get(&heldPoints, t);
        ++i;
    }
}

}  // namespace

bool IsSkinningPrim(const UsdPrim& prim) {
    return prim &&
           (prim.HasAPI<jentra::MavoUsdSkinningCurves>() || prim.HasAPI<jentra::MavoUsdSkinningSurfaces>() ||
            prim.HasAPI<jentra::MavoUsdSkinningCages>());
}

std::uint64_t ClumpIdsHash(const VtArray<int>& ids) {
    constexpr std::uint64_t M = 0xC6A4A7935BD1E995ull;
    std::uint64_t h = ids.size();
    for (const int e : ids) {
        std::uint64_t k = std::uint64_t(std::int64_t(e));
        k *= M;
        k ^= k >> 47;
        k *= M;
        h ^= k;
        h *= M;
        h += 0xE6546B64ull;
    }
    return h;
}

struct MavoExportChaser::Internals {
    using DagMap = UsdMayaUtil::MDagPathMap<SdfPath>;
    UsdStagePtr stage;
    DagMap furNodes;
    DagMap furGeometry;
    DagMap skinningNodes;
};

MavoExportChaser::MavoExportChaser(const UsdMayaExportChaserRegistry::FactoryContext& context)
    : internals(new Internals) {
    internals->stage = context.GetStage();
    const auto& dagToUsd = context.GetDagToUsdMap();
    for (const auto& [dagPath, usdPath] : dagToUsd) {
        MStatus status;
        MFnDagNode node(dagPath, &status);
        if (!status) continue;
        if (node.typeId() == MTypeId(kSkinningNodeTypeId)) {
            internals->skinningNodes.emplace(dagPath, usdPath);
            continue;
        }
        if (node.typeId() != MTypeId(kFurNodeTypeId)) continue;
        internals->furNodes.emplace(dagPath, usdPath);
        const MPlug inputMesh = node.findPlug("inputMesh", false, &status);
        if (!status) continue;
        MPlugArray sources;
        if (!inputMesh.connectedTo(sources, true, false) || sources.length() == 0) continue;
        MFnDagNode mesh(sources[0].node(), &status);
        if (!status) continue;
        MDagPath meshPath;
        mesh.getPath(meshPath);
        if (internals->furGeometry.count(meshPath)) continue;
        const auto found = dagToUsd.find(meshPath);
        if (found != dagToUsd.end()) internals->furGeometry.emplace(meshPath, found->second);
    }
}

MavoExportChaser::~MavoExportChaser() = default;

void MavoExportChaser::leaveOutPosesPastTheText() {
    // The layer is written out after the chasers, every groom pose it holds in one text. Poses whose
    // text the process cannot take beside what it holds are left out, the largest first, each named:
    // the file is then written whole with the others.
    struct Pose {
        MDagPath path;
        SdfPath usdPath;
        std::uint64_t text = 0, vertices = 0;
    };
    std::vector<Pose> poses;
    std::uint64_t total = 0;
    for (const auto& [furPath, usdPath] : internals->furNodes) {
        const UsdPrim prim = internals->stage->GetPrimAtPath(usdPath);
        const YMavoFur* fur = prim ? furFromFurNode(furPath.node()) : nullptr;
        if (!fur || !prim.GetAttribute(TfToken("mavoFur:groomPose:points"))) continue;
        poses.push_back({furPath, usdPath, GroomPoseTextBytes(*fur), fur->vertexBuffer().positions.size()});
        total += poses.back().text;
    }
    const std::uint64_t can = YMavoFurGrowth::processMemoryBound();
    if (can == 0 || total <= can) return;
    std::sort(poses.begin(), poses.end(), [](const Pose& a, const Pose& b) { return a.text > b.text; });
    const UsdStageRefPtr stage(internals->stage);
    for (const Pose& pose : poses) {
        if (total <= can) break;
        const MString why(("[MavoExportChaser] the text of the groom pose of " +
                           std::to_string(pose.vertices) + " vertices needs " + std::to_string(pose.text) +
                           " bytes, " + std::to_string(total) +
                           " with the other poses, when the layer is written out; the process can take " +
                           std::to_string(can) + " bytes")
                              .c_str());
        LeaveOutUnreadablePrim(MFnDependencyNode(pose.path.node()), stage, pose.usdPath, why);
        total -= pose.text;
    }
}

bool MavoExportChaser::ExportDefault() { return ExportFrame(UsdTimeCode::Default()); }

bool MavoExportChaser::ExportFrame(const UsdTimeCode& time) {
    for (const auto& [meshPath, usdPath] : internals->furGeometry) {
        MStatus status;
        MFnMesh meshFn(meshPath, &status);
        UsdGeomPointBased mesh(internals->stage->GetPrimAtPath(usdPath));
        if (!mesh) continue;
        const UsdAttribute pointsAttr = mesh.GetPointsAttr();
        if (!pointsAttr) continue;
        if (!time.IsDefault()) {
            std::vector<double> times;
            if (!pointsAttr.GetTimeSamples(&times) || times.empty() || times.back() != time.GetValue()) continue;
        }
        VtArray<GfVec3f> points;
        if (!pointsAttr.Get(&points, time)) continue;
        MPointArray mayaPoints;
        if (!status || !meshFn.getPoints(mayaPoints, MSpace::kObject)) continue;
        if (mayaPoints.length() != points.size()) {
            ReportError(meshFn,
                        "[MavoExportChaser] unexpected discrepancy in furGeo point count between Usd prim and Maya node.");
            continue;
        }
        // A mesh without points has no centroid; it stays where it is.
        if (points.empty()) continue;
        double sum[3] = {0.0, 0.0, 0.0};
        for (unsigned int i = 0; i < mayaPoints.length(); ++i)
            for (int k = 0; k < 3; ++k) sum[k] += mayaPoints[i][k];
        const double reciprocal = 1.0 / double(mayaPoints.length());
        const GfVec3d mean(sum[0] * reciprocal, sum[1] * reciprocal, sum[2] * reciprocal);
        for (unsigned int i = 0; i < mayaPoints.length(); ++i)
            for (int k = 0; k < 3; ++k) points[i][k] = float(mayaPoints[i][k] - mean[k]);
        pointsAttr.Set(points, time);

        bool resets = false;
        const std::vector<UsdGeomXformOp> ops = mesh.GetOrderedXformOps(&resets);
        UsdGeomXformOp recenter = !ops.empty() && isRecenterOp(ops.back())
                                      ? ops.back()
                                      : mesh.AddTranslateOp(UsdGeomXformOp::PrecisionDouble, TfToken("recenter"), false);
        recenter.Set(mean, time);

        const UsdAttribute extentAttr = mesh.GetExtentAttr();
        if (extentAttr) extentAttr.Set(PointsExtent(points), time);
    }
    return true;
}

bool MavoExportChaser::PostExport() {
    leaveOutPosesPastTheText();
    for (const auto& [furPath, usdPath] : internals->furNodes) {
        MStatus status;
        MFnDagNode furNode(furPath, &status);
        const jentra::MavoUsdFurNode prim(internals->stage->GetPrimAtPath(usdPath));
        if (!status || !prim) continue;
        const MPlug skinningPlug = furNode.findPlug("skinningNodes", true, &status);
        if (!status) continue;
        std::vector<MObject> skinning;
        for (unsigned int i = 0; i < skinningPlug.numElements(); ++i) {
            MPlugArray sources;
            skinningPlug.elementByPhysicalIndex(i).connectedTo(sources, true, false);
            if (sources.length() > 0) skinning.push_back(sources[0].node());
        }
        if (skinning.empty()) continue;
        const YMavoFur* fur = furFromFurNode(furPath.node());
        if (!fur) continue;
        std::map<std::uint64_t, TfToken> regions;
        for (const jentra::MavoUsdClumpRegion& region : jentra::MavoUsdClumpRegion::GetSchemaInstances(prim.GetPrim())) {
            VtArray<int> ids;
            if (region.GetClumpIDsAttr().Get(&ids, UsdTimeCode::Default())) regions[ClumpIdsHash(ids)] = region.GetName();
        }
        for (const MObject& node : skinning) {
            MFnDagNode dag(node, &status);
            if (!status) continue;
            MDagPath path;
            dag.getPath(path);
            const auto mapped = internals->skinningNodes.find(path);
            if (mapped == internals->skinningNodes.end()) continue;
            // A prim its writer left out (gone, or given back to its transform) is not linked.
            const UsdPrim written = internals->stage->GetPrimAtPath(mapped->second);
            if (!IsSkinningPrim(written)) continue;
            jentra::MavoUsdSkinningNode skinningPrim(written);
            const UsdAttribute link = skinningPrim.CreateClumpRegionAttr(VtValue(), false);
            TfToken existing;
            if (link && link.HasAuthoredValue() && link.Get(&existing, UsdTimeCode::Default())) continue;
            const YMavoSkinning::ControllerInterface* controller = controllerOf(node);
            if (!controller) continue;
            VtArray<int> ids(fur->numStrands());
            controller->getPerStrandClumpIDs(reinterpret_cast<std::uint32_t*>(ids.data()), *fur);
            const auto found = regions.find(ClumpIdsHash(ids));
            if (found != regions.end()) link.Set(found->second, UsdTimeCode::Default());
        }
    }
    for (const auto& entry : internals->furGeometry) {
        const UsdStageRefPtr stage(internals->stage);
        FixMissingXformTweaks(stage, entry.second);
    }
    return true;
}

}  // namespace MavoUsd
