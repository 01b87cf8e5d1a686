#include "MavoFurPrimReaders.h"

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MString.h>

#include <mayaUsd/fileio/primReaderRegistry.h>
#include <mayaUsd/fileio/translators/translatorUtil.h>

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/tf/staticTokens.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "MavoUsdFurAccess.h"
#include "YMavoFur.h"
#include "procedural/MavoFurNodeQuery.h"
#include "schema/clumpRegion.h"
#include "schema/furGeo.h"
#include "schema/furNode.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUsd {

namespace {

const TfToken s_mavoConnectionsToken("mavoConnections");
const TfToken s_mavoFurGeoTypeToken("mavoFurGeoType");

// The groom copy function a fur node publishes through "copyFurFnPtr".
using CopyFurFn = MStatus (*)(MObject&, const YMavoFur&);

// The resolved groom file path of the prim, empty when it has none or it does not resolve.
std::string resolvedGroomFile(const jentra::MavoUsdFurNode& furNode) {
    SdfAssetPath asset;
    if (!furNode.GetGroomFilePathAttr().Get(&asset, UsdTimeCode::Default())) return std::string();
    return asset.GetResolvedPath();
}

// Whether the prim holds the groom pose the writer stores for a node in the groom phase.
bool hasStoredGroomPose(const jentra::MavoUsdFurNode& furNode) {
    const UsdAttribute points = furNode.GetPrim().GetAttribute(TfToken("mavoFur:groomPose:points"));
    return points && points.HasAuthoredValue();
}

// The shape below the Maya node registered at path, as a DAG path; false when there is none.
bool shapeAt(const UsdMayaPrimReaderContext& context, const SdfPath& path, MDagPath& shape) {
    const MObject node = context.GetMayaNode(path, false);
    if (node.isNull()) return false;
    MStatus status;
    MFnDagNode dag(node, &status);
    if (!status || !dag.getPath(shape)) return false;
    shape.extendToShape();
    return true;
}

void connectMesh(const MDagPath& mesh, const MObject& furNode, MDGModifier& modifier) {
    const MPlug worldMesh = MFnDependencyNode(mesh.node()).findPlug("worldMesh", true).elementByLogicalIndex(0);
    const MPlug inputMesh = MFnDependencyNode(furNode).findPlug("inputMesh", true);
    modifier.connect(worldMesh, inputMesh);
}

template <class T>
bool setPlug(MFnDependencyNode& node, const char* name, const T& value) {
    MStatus status;
    MPlug plug = node.findPlug(name, true, &status);
    if (!status) return false;
    plug.setValue(value);
    return true;
}

// A growth mesh that the export stored relative to its centroid (its points less their mean, the
// mean in the last op "xformOp:translate:recenter") comes back as it was in Maya: the mean goes back
// into the shape's points and the transform keeps only the ops before the recentring. maya-usd's
// mesh reader folds the recentring into the transform; without this a second export writes the
// centre as the transform's translate and recentres by nothing. Points and transform are set from
// the prim's values, so a mesh that several fur nodes share comes out the same however often it is
// restored. A mesh whose point count is not the prim's is left alone, and so is a recentring with
// time samples, which stays as maya-usd reads it (the import reads the default time only).
void restoreRecentredMesh(const UsdPrim& prim, const MDagPath& shape) {
    const UsdGeomMesh mesh(prim);
    if (!mesh) return;
    bool resets = false;
    std::vector<UsdGeomXformOp> ops = mesh.GetOrderedXformOps(&resets);
    if (ops.empty() || ops.back().IsInverseOp() || ops.back().GetName() != TfToken("xformOp:translate:recenter") ||
        ops.back().GetNumTimeSamples() > 0)
        return;
    GfVec3d centre(0.0);
    VtArray<GfVec3f> points;
    if (!ops.back().Get(&centre) || !mesh.GetPointsAttr().Get(&points, UsdTimeCode::Default())) return;
    if (!std::isfinite(centre[0]) || !std::isfinite(centre[1]) || !std::isfinite(centre[2])) return;
    MStatus status;
    MFnMesh fn(shape, &status);
    if (!status) return;
    if (fn.numVertices() < 0 || std::size_t(fn.numVertices()) != points.size()) return;
    ops.pop_back();
    GfMatrix4d local(1.0);
    if (!UsdGeomXformable::GetLocalTransformation(&local, ops, UsdTimeCode::Default())) return;
    MFnTransform transform(shape.transform(), &status);
    if (!status) return;
    MPointArray restored(static_cast<unsigned int>(points.size()));
    for (unsigned int i = 0; i < restored.length(); ++i)
        restored[i] = MPoint(double(points[i][0]) + centre[0], double(points[i][1]) + centre[1],
                             double(points[i][2]) + centre[2]);
    if (!fn.setPoints(restored, MSpace::kObject)) return;
    MMatrix matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = local[r][c];
    transform.set(MTransformationMatrix(matrix));
}

// The reader that maya-usd gives for the prim's type before it was re-typed ("Mesh" unless the
// prim records another). A recorded type that is the fur-geometry type itself would hand back this
// reader again, so it is read as "Mesh".
UsdMayaPrimReaderSharedPtr GetOriginalMeshReaderForCurrentPrim(const UsdMayaPrimReaderArgs& args) {
    const VtValue recorded = args.GetUsdPrim().GetCustomDataByKey(s_mavoFurGeoTypeToken);
    TfToken type("Mesh");
    if (recorded.IsHolding<TfToken>() && !recorded.UncheckedGet<TfToken>().IsEmpty())
        type = recorded.UncheckedGet<TfToken>();
    const TfType furGeo = TfType::Find<jentra::MavoUsdFurGeo>();
    const TfType named = TfType::FindDerivedByName<UsdSchemaBase>(type.GetString());
    if (named && furGeo && named.IsA(furGeo)) type = TfToken("Mesh");
    const UsdMayaPrimReaderRegistry::ReaderFactoryFn factory = UsdMayaPrimReaderRegistry::FindOrFallback(type);
    return factory ? factory(args) : UsdMayaPrimReaderSharedPtr();
}

// What the fur-node writer writes from plugs that the groom does not carry: the deformation mode,
// the zapped strands and the display colours go back to their plugs, each only when the prim holds
// a value of its type, so that a re-export of an imported node writes what the first export wrote.
void transferWrittenPlugs(MFnDependencyNode& node, const jentra::MavoUsdFurNode& prim) {
    TfToken mode;
    if (prim.GetDeformationModeAttr().Get(&mode, UsdTimeCode::Default()) &&
        (mode == TfToken("wrap") || mode == TfToken("rigid")))
        setPlug(node, "wrapStrandsToSurface", mode == TfToken("wrap"));
    VtArray<int> zapped;
    if (prim.GetZappedStrandsAttr().Get(&zapped, UsdTimeCode::Default())) {
        MStatus status;
        MPlug plug = node.findPlug("zappedStrands", true, &status);
        if (status) {
            MIntArray values;
            for (int index : zapped) values.append(index);
            MFnIntArrayData data;
            const MObject object = data.create(values, &status);
            if (status) plug.setValue(object);
        }
    }
    const std::pair<UsdAttribute, const char*> colours[] = {{prim.GetRootColorAttr(), "displayRootColour"},
                                                            {prim.GetTipColorAttr(), "displayTipColour"}};
    for (const auto& [attribute, plug] : colours) {
        GfVec3f rgb;
        if (!attribute.Get(&rgb, UsdTimeCode::Default())) continue;
        for (int k = 0; k < 3; ++k) setPlug(node, (std::string(plug) + "RGB"[k]).c_str(), rgb[k]);
    }
}

// The clump regions the writer wrote as one clump number a strand go back into the node's clump
// attributes ("clumpIndex" for the region "default", "clumpIndex_" + name for the others) as the
// records the node keeps (a count, then the members, for clump 0, 1, ...), so that the imported node
// clumps as the exported one did and a re-export writes the same numbers. A region whose numbers are
// not one a strand of the groom, or hold one below -1 or not below the strand count (no groom has
// more clumps than strands), is left out with a warning; a region of no clump changes nothing.
void transferClumpRegions(MFnDependencyNode& node, const jentra::MavoUsdFurNode& prim, std::size_t strands) {
    for (const jentra::MavoUsdClumpRegion& region : jentra::MavoUsdClumpRegion::GetSchemaInstances(prim.GetPrim())) {
        VtArray<int> ids;
        if (!region.GetClumpIDsAttr().Get(&ids, UsdTimeCode::Default())) continue;
        const std::string name = region.GetName().GetString();
        const std::string attribute = name == "default" ? std::string("clumpIndex") : "clumpIndex_" + name;
        int largest = -1;
        bool valid = ids.size() == strands;
        for (std::size_t s = 0; valid && s < ids.size(); ++s) {
            valid = ids[s] >= -1 && (ids[s] < 0 || std::size_t(ids[s]) < strands);
            largest = std::max(largest, ids[s]);
        }
        if (!valid) {
            MGlobal::displayWarning(MString(("ymMavoUsd: the clump region '" + name + "' of " +
                                             prim.GetPath().GetString() +
                                             " does not give each strand of the groom a clump number below the "
                                             "strand count; it is left out of the import.")
                                                .c_str()));
            continue;
        }
        if (largest < 0) continue;
        std::vector<std::vector<int>> members(std::size_t(largest) + 1);
        for (std::size_t s = 0; s < ids.size(); ++s)
            if (ids[s] >= 0) members[std::size_t(ids[s])].push_back(int(s));
        MIntArray records;
        for (const std::vector<int>& clump : members) {
            records.append(int(clump.size()));
            for (const int strand : clump) records.append(strand);
        }
        MStatus status;
        if (!node.hasAttribute(MString(attribute.c_str()))) {
            MFnTypedAttribute typed;
            // Named, and kept out of sight, as the node names the region attributes it adds itself.
            const MObject created = typed.create(MString(attribute.c_str()), MString(("cind_" + name).c_str()),
                                                 MFnData::kIntArray, MObject::kNullObj, &status);
            if (!status) continue;
            typed.setHidden(true);
            typed.setStorable(true);
            typed.setWritable(true);
            if (!node.addAttribute(created)) continue;
        }
        MPlug plug = node.findPlug(MString(attribute.c_str()), true, &status);
        if (!status) continue;
        MFnIntArrayData data;
        const MObject object = data.create(records, &status);
        if (status) plug.setValue(object);
    }
}

}  // namespace

bool TransferFurPrimAttributes(const MObject& furNode, const jentra::MavoUsdFurNode& prim) {
    MFnDependencyNode node(furNode);
    YMavoFur groom(nullptr, 12);
    const auto copy = reinterpret_cast<CopyFurFn>(guardedPlugAddress(furNode, kFurNodeTypeId, "copyFurFnPtr"));
    if (!copy) return false;
    {
        MavoFurNodeQuery query(prim);
        if (!query.readGroomPose(groom) || !query.readStrandWidth(groom)) return false;
    }
    MObject target = furNode;
    copy(target, groom);

    setPlug(node, "seed", MInt64(groom.growthSeed()));
    setPlug(node, "growthJitter", groom.growthJitter());
    setPlug(node, "growthNumNeighbors", int(groom.growthNumNeighbors()));
    setPlug(node, "masterDensity", groom.density());
    setPlug(node, "renderDensityScale", 1.0f);
    setPlug(node, "displayDensityScale", groom.displayDensityScale());
    setPlug(node, "width", groom.width());
    setPlug(node, "tipScale", groom.tipScale());
    setPlug(node, "tipScaleOffset", groom.tipScaleOffset());
    setPlug(node, "cvsPerStrand", int(groom.numVerticesPerStrand()));
    setPlug(node, "rootExtensionLength", groom.rootExtensionLength());
    setPlug(node, "rootExtensionMinSurfaceAngle", groom.rootExtensionMinSurfaceAngle());
    transferWrittenPlugs(node, prim);
    transferClumpRegions(node, prim, groom.numStrands());

    // The writer stores the groom pose only for a node in the groom phase, so a stored pose says the
    // node was exported there and comes back there, with the strands it had: the play phase would
    // put the file's strands on the surface in their place. A prim that names a groom file and stores no pose
    // (a node exported while playing, or a prim authored without one) plays that file as before.
    const std::string resolved = resolvedGroomFile(prim);
    if (!resolved.empty()) setPlug(node, "groomFilePath", MString(resolved.c_str()));
    setPlug(node, "phase", short(!resolved.empty() && !hasStoredGroomPose(prim) ? 1 : 0));
    return true;
}

UsdPrim OverrideFurGeoMeshType(const UsdStageWeakPtr& stage, const SdfPath& path) {
    UsdPrim prim = stage->GetPrimAtPath(path);
    if (jentra::MavoUsdFurGeo(prim)) return prim;
    if (!UsdGeomMesh(prim)) return UsdPrim();
    if (prim.HasCustomDataKey(s_mavoFurGeoTypeToken)) return prim;
    prim.SetCustomDataByKey(s_mavoFurGeoTypeToken, VtValue(prim.GetTypeName()));
    return jentra::MavoUsdFurGeo::Define(stage, path).GetPrim();
}

void PushConnectedFurNodeIntoMetadata(UsdPrim& furGeo, const SdfPath& furNodePath) {
    const VtValue held = furGeo.GetCustomDataByKey(s_mavoConnectionsToken);
    VtArray<TfToken> connections;
    if (held.IsHolding<VtArray<TfToken>>()) connections = held.UncheckedGet<VtArray<TfToken>>();
    connections.push_back(TfToken(furNodePath.GetString()));
    furGeo.SetCustomDataByKey(s_mavoConnectionsToken, VtValue(connections));
}

MavoFurNodePrimReader::MavoFurNodePrimReader(const UsdMayaPrimReaderArgs& args) : UsdMayaPrimReader(args) {}

bool MavoFurNodePrimReader::Read(UsdMayaPrimReaderContext& context) {
    const UsdPrim& prim = _GetArgs().GetUsdPrim();
    const jentra::MavoUsdFurNode furNode(prim);
    if (!prim || !furNode) return false;
    const bool hasGroomFile = !resolvedGroomFile(furNode).empty();
    UsdPrim furGeo;
    SdfPathVector forwarded;
    const UsdRelationship furGeoRel = furNode.GetFurGeoRel();
    if (furGeoRel && furGeoRel.GetForwardedTargets(&forwarded) && !forwarded.empty())
        furGeo = furGeoRel.GetStage()->GetPrimAtPath(forwarded[0]);
    if (!hasGroomFile && !furGeo.IsValid()) return false;
    // The groom goes into the node through ymMavo's own copy function, which only the same build
    // can call: another build's node would keep its defaults and pass for the prim's.
    const MString mismatch = buildMismatch();
    if (mismatch.length() > 0) {
        MGlobal::displayError(MString("ymMavoUsd: ") + mismatch + "; " + prim.GetPath().GetText() +
                              " is left out of the import.");
        return false;
    }

    MObject parent = context.GetMayaNode(prim.GetPath().GetParentPath(), true);
    MStatus status;
    MObject transform;
    if (!UsdMayaTranslatorUtil::CreateNode(prim, "transform", parent, &context, &status, &transform)) return false;
    const SdfPath shapePath = prim.GetPath().ReplaceName(TfToken(prim.GetName().GetString() + "Shape"));
    MObject shape;
    if (!UsdMayaTranslatorUtil::CreateNode(shapePath, "ymMavoFurNode", transform, &context, &status, &shape))
        return false;
    TransferFurPrimAttributes(shape, furNode);

    SdfPathVector targets;
    if (!furGeoRel || !furGeoRel.GetTargets(&targets) || targets.empty()) return true;
    const MObject meshNode = context.GetMayaNode(targets[0], false);
    if (!meshNode.isNull()) {
        MDagPath mesh;
        MFnDagNode dag(meshNode, &status);
        if (!status || !dag.getPath(mesh)) return true;
        mesh.extendToShape();
        MFnMesh meshFn(mesh, &status);
        if (!status) return true;
        restoreRecentredMesh(prim.GetStage()->GetPrimAtPath(targets[0]), mesh);
        MDGModifier modifier;
        connectMesh(mesh, shape, modifier);
        modifier.doIt();
        return true;
    }
    UsdPrim geo = OverrideFurGeoMeshType(prim.GetStage(), targets[0]);
    if (geo.IsValid()) PushConnectedFurNodeIntoMetadata(geo, prim.GetPath());
    return true;
}

MavoFurGeoPrimReader::MavoFurGeoPrimReader(const UsdMayaPrimReaderArgs& args)
    : UsdMayaPrimReader(args), delegate(GetOriginalMeshReaderForCurrentPrim(args)) {}

bool MavoFurGeoPrimReader::Read(UsdMayaPrimReaderContext& context) {
    if (!delegate || !delegate->Read(context)) return false;
    const UsdPrim& prim = _GetArgs().GetUsdPrim();
    MDagPath meshPath;
    shapeAt(context, prim.GetPath(), meshPath);
    MStatus status;
    MFnMesh mesh(meshPath, &status);
    if (!status) return true;
    restoreRecentredMesh(prim, meshPath);
    const VtValue held = prim.GetCustomDataByKey(s_mavoConnectionsToken);
    VtArray<TfToken> connections;
    if (held.IsHolding<VtArray<TfToken>>()) connections = held.UncheckedGet<VtArray<TfToken>>();
    MDGModifier modifier;
    for (const TfToken& path : connections) {
        MDagPath furPath;
        if (!SdfPath::IsValidPathString(path.GetString()) ||
            !shapeAt(context, SdfPath(path.GetString()), furPath))
            return true;
        MFnDagNode fur(furPath, &status);
        if (!status) return true;
        connectMesh(meshPath, furPath.node(), modifier);
    }
    modifier.doIt();
    return true;
}

}  // namespace MavoUsd
