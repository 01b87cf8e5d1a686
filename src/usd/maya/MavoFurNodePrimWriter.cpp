#include "MavoFurNodePrimWriter.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MTypeId.h>

#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/relationship.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "MavoPrimWriterSupport.h"
#include "MavoStrandAttrExport.h"
#include "MavoUsdFurAccess.h"
#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoVertexBuffer.h"
#include "schema/clumpRegion.h"
#include "schema/furNode.h"
#include "schema/tokens.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUsd {

namespace {

const char* const kWriter = "[MavoFurNodePrimWriter] ";

std::string said(const std::string& text) { return kWriter + text; }

}  // namespace

std::string ClumpRegionName(const std::string& attributeName) {
    if (attributeName == "clumpIndex") return "default";
    return attributeName.size() > 11 ? attributeName.substr(11) : std::string();
}

VtArray<int> ClumpIdsFromRecords(const std::vector<int>& records, std::size_t numStrands,
                                 std::size_t* outside) {
    const std::size_t n = records.size();
    if (outside) *outside = 0;
    VtArray<int> ids(numStrands, -1);
    int clump = 0;
    for (std::size_t p = 0; p < n; ++clump) {
        const long c = records[p];
        const std::size_t end = c > 0 ? std::min(n, p + 1 + std::size_t(c)) : p + 1;
        for (std::size_t q = p + 1; q < end; ++q) {
            const long s = records[q];
            if (s >= 0 && std::size_t(s) < numStrands)
                ids[std::size_t(s)] = clump;
            else if (outside)
                ++*outside;
        }
        p = end > p + 1 ? end : p + 1;
    }
    return ids;
}

MavoFurNodePrimWriter::MavoFurNodePrimWriter(const MFnDependencyNode& depNodeFn, const SdfPath& usdPath,
                                             UsdMayaWriteJobContext& jobCtx)
    : UsdMayaPrimWriter(depNodeFn, usdPath, jobCtx) {
    MStatus status;
    const MPlug inputMesh = depNodeFn.findPlug("inputMesh", false, &status);
    if (!status)
        ReportWarning(depNodeFn, "Could not find input plug 'inputMesh'.");
    else
        furGeoPath = GetUsdPathFromInputPlug(inputMesh, jobCtx);
    skinningNodePaths = GetUsdPathsFromSrcArrayConnection(depNodeFn, "skinningNodes", jobCtx);
    deformerPaths = GetUsdPathsFromSrcArrayConnection(depNodeFn, "deformers", jobCtx);
    intersectorPaths = GetUsdPathsFromSrcArrayConnection(depNodeFn, "intersectorMeshes", jobCtx);
    debrisNodePaths = GetUsdPathsFromSrcArrayConnection(depNodeFn, "fromDebrisNodes", jobCtx);

    if (depNodeFn.typeId() != MTypeId(kFurNodeTypeId)) {
        ReportError(depNodeFn, said("invalid node type."));
        return;
    }
    jentra::MavoUsdFurNode furNode = jentra::MavoUsdFurNode::Define(GetUsdStage(), GetUsdPath());
    if (!furNode || !furNode.GetPrim().IsA<jentra::MavoUsdFurNode>()) {
        ReportError(depNodeFn, said("could not create MavoFurNode schema."));
        return;
    }
    _usdPrim = furNode.GetPrim();
    if (!_usdPrim.IsValid()) {
        ReportError(depNodeFn, said("could not get USD primitive."));
        return;
    }
    initializeClumpAttributes(depNodeFn);
    for (const TfToken& region : clumpRegionNames) jentra::MavoUsdClumpRegion::Apply(_usdPrim, region);
}

MavoFurNodePrimWriter::~MavoFurNodePrimWriter() = default;

void MavoFurNodePrimWriter::initializeClumpAttributes(const MFnDependencyNode& node) {
    const unsigned int count = node.attributeCount();
    for (unsigned int i = 0; i < count; ++i) {
        MStatus status;
        const MObject attribute = node.attribute(i, &status);
        if (!status || attribute.isNull()) continue;
        MFnTypedAttribute typed(attribute, &status);
        if (!status || typed.attrType() != MFnData::kIntArray) continue;
        const std::string name = typed.name().asChar();
        if (name.compare(0, 10, "clumpIndex") != 0) continue;
        clumpAttributes.append(attribute);
        clumpRegionNames.push_back(TfToken(ClumpRegionName(name)));
    }
}

void MavoFurNodePrimWriter::Write(const UsdTimeCode& usdTime) {
    UsdMayaPrimWriter::Write(usdTime);
    // A writer whose construction stopped has no prim and writes nothing.
    if (!GetUsdPrim()) return;
    MFnDependencyNode node(GetMayaObject());
    MStatus status;
    const MPlug update = node.findPlug("update", true, &status);
    if (status) update.asBool();
    if (!usdTime.IsDefault()) return;
    MString why;
    const YMavoFur* fur = furFromFurNode(node.object(), &why);
    // The groom pose travels only in the groom phase; one past what the process can take now (with
    // every other node's strands and exports held) leaves the prim out rather than half written.
    const MPlug phase = node.findPlug("phase", true, &status);
    if (why.length() == 0 && fur != nullptr && status && phase.asShort() == 0) {
        const std::uint64_t need = GroomPoseExportBytes(*fur);
        const std::uint64_t can = YMavoFurGrowth::processMemoryBound();
        if (can != 0 && need > can)
            why = MString(said("the groom pose of " + std::to_string(fur->numStrands()) + " strands (" +
                               std::to_string(fur->vertexBuffer().positions.size()) +
                               " vertices) needs at least " + std::to_string(need) +
                               " bytes to export; the process can take " + std::to_string(can) + " bytes")
                              .c_str());
    }
    if (LeaveOutUnreadablePrim(node, GetUsdStage(), GetUsdPath(), why)) {
        leftOut = true;
        return;
    }
    jentra::MavoUsdFurNode furNode(GetUsdPrim());
    writeStaticFurNodeData(furNode);
}

void MavoFurNodePrimWriter::writeStaticFurNodeData(jentra::MavoUsdFurNode& furNode) {
    const MFnDependencyNode node(GetMayaObject());
    MStatus status;

    const MPlug groomFilePath = node.findPlug("groomFilePath", true, &status);
    if (status) {
        const MString path = groomFilePath.asString();
        if (!furNode.CreateGroomFilePathAttr().Set(SdfAssetPath(path.asChar()), UsdTimeCode::Default()))
            ReportError(node, said("could not set groomFilePath."));
    }

    YMavoFur* fur = nullptr;
    const MPlug phase = node.findPlug("phase", true, &status);
    const bool groomPhase = status && phase.asShort() == 0;
    fur = GetFurPtr(node);
    if (groomPhase && fur) {
        UsdPrim prim = furNode.GetPrim();
        ExportGroomPose(*fur, prim);
    }

    for (unsigned int i = 0; i < clumpAttributes.length(); ++i) {
        const TfToken& region = clumpRegionNames[i];
        jentra::MavoUsdClumpRegion schema(furNode.GetPrim(), region);
        if (!furNode.GetPrim() || !schema) {
            ReportError(node, said("could not find clump region schema."));
            continue;
        }
        const std::string name = MFnAttribute(clumpAttributes[i]).name().asChar();
        std::string reason;
        VtArray<int> ids;
        const MPlug plug(node.object(), clumpAttributes[i]);
        if (plug.isNull()) {
            reason = "could not find clump attribute '" + name + "'";
        } else {
            MStatus asked;
            const bool atDefault = plug.isDefaultValue(true, &asked);
            if (asked && atDefault) {
                if (fur) ids.assign(fur->numStrands(), -1);
            } else {
                MStatus got;
                const MObject data = plug.asMObject(&got);
                if (!got) {
                    reason = "could not get value of clump attribute '" + name + "'";
                } else {
                    MFnIntArrayData array(data, &got);
                    if (!got) {
                        reason = "clump attribute '" + name + "' has invalid data type";
                    } else if (!fur) {
                        // Only the groom tells how many strands the records may name; an array sized
                        // by the indices themselves lets one damaged value allocate gigabytes.
                        reason = "no groom gives the strand count of clump attribute '" + name + "'";
                    } else {
                        const MIntArray values = array.array();
                        std::vector<int> records(values.length());
                        for (unsigned int k = 0; k < values.length(); ++k) records[k] = values[k];
                        std::size_t outside = 0;
                        ids = ClumpIdsFromRecords(records, fur->numStrands(), &outside);
                        if (outside > 0)
                            ReportWarning(
                                node,
                                said("clump attribute '" + name + "' names " + std::to_string(outside) +
                                     " strand indices outside the groom's " +
                                     std::to_string(fur->numStrands()) + " strands; they are left out."));
                    }
                }
            }
        }
        if (!reason.empty()) {
            ReportError(node, said("could not get clumps from Maya - " + reason));
            continue;
        }
        if (!schema.CreateClumpIDsAttr().Set(ids, UsdTimeCode::Default()))
            ReportError(node, said("could not write clump indices."));
    }

    const MPlug wrap = node.findPlug("wrapStrandsToSurface", true, &status);
    if (status) {
        const TfToken mode = wrap.asBool() ? jentra::MavoUsdTokens->wrap : jentra::MavoUsdTokens->rigid;
        if (!furNode.CreateDeformationModeAttr().Set(mode, UsdTimeCode::Default()))
            ReportError(node, said("could not set deformation mode."));
    }

    const MPlug zapped = node.findPlug("zappedStrands", true, &status);
    if (status) {
        MStatus got;
        const MObject data = zapped.asMObject(&got);
        MFnIntArrayData array;
        if (got && !data.isNull() && array.setObject(data)) {
            const MIntArray values = array.array();
            VtArray<int> out(values.length());
            for (unsigned int k = 0; k < values.length(); ++k) out[k] = values[k];
            if (!furNode.CreateZappedStrandsAttr().Set(out, UsdTimeCode::Default()))
                ReportError(node, said("could not set zapped strands."));
        }
    }

    struct Scalar {
        const char* plug;
        const char* label;
        UsdAttribute (jentra::MavoUsdFurNode::*create)(const VtValue&, bool) const;
    };
    const Scalar scalars[] = {
        {"width", "Width", &jentra::MavoUsdFurNode::CreateWidthAttr},
        {"tipScale", "TipScale", &jentra::MavoUsdFurNode::CreateTipScaleAttr},
        {"tipScaleOffset", "TipScaleOffset", &jentra::MavoUsdFurNode::CreateTipScaleOffsetAttr},
        {"rootExtensionLength", "RootExtLength", &jentra::MavoUsdFurNode::CreateRootExtLengthAttr},
        {"rootExtensionMinSurfaceAngle", "RootExtMinAngle", &jentra::MavoUsdFurNode::CreateRootExtMinAngleAttr},
    };
    for (const Scalar& s : scalars) {
        float value = 0.0f;
        if (!GetPlugValue(value, node, s.plug)) {
            ReportError(node, said(std::string("could not get '") + s.plug + "' from Maya fur node."));
            continue;
        }
        if (!(furNode.*s.create)(VtValue(), false).Set(value, UsdTimeCode::Default()))
            ReportError(node, said(std::string("could not write '") + s.label + "' to fur node prim."));
    }

    struct Colour {
        const char* plug;
        const char* label;
        UsdAttribute (jentra::MavoUsdFurNode::*create)(const VtValue&, bool) const;
    };
    const Colour colours[] = {
        {"displayRootColour", "RootColor", &jentra::MavoUsdFurNode::CreateRootColorAttr},
        {"displayTipColour", "TipColor", &jentra::MavoUsdFurNode::CreateTipColorAttr},
    };
    for (const Colour& c : colours) {
        float rgb[3];
        bool all = true;
        for (int k = 0; k < 3 && all; ++k)
            all = GetPlugValue(rgb[k], node, (std::string(c.plug) + "RGB"[k]).c_str());
        if (!all) {
            ReportError(node, said(std::string("could not get '") + c.plug + "' from Maya fur node."));
            continue;
        }
        if (!(furNode.*c.create)(VtValue(), false).Set(GfVec3f(rgb[0], rgb[1], rgb[2]), UsdTimeCode::Default()))
            ReportError(node, said(std::string("could not write '") + c.label + "' to fur node prim."));
    }
}

void MavoFurNodePrimWriter::PostExport() {
    if (!GetUsdPrim() || leftOut) return;
    jentra::MavoUsdFurNode furNode(GetUsdPrim());
    const UsdStageRefPtr& stage = GetUsdStage();
    if (!furGeoPath.IsEmpty() && stage->GetPrimAtPath(furGeoPath)) furNode.CreateFurGeoRel().AddTarget(furGeoPath);
    skinningNodePaths.insert(skinningNodePaths.end(), deformerPaths.begin(), deformerPaths.end());
    RemoveInvalidSdfPaths(skinningNodePaths, stage);
    if (!skinningNodePaths.empty()) furNode.CreateSkinningNodesRel().SetTargets(skinningNodePaths);
    RemoveInvalidSdfPaths(intersectorPaths, stage);
    if (!intersectorPaths.empty()) furNode.CreateIntersectorsRel().SetTargets(intersectorPaths);
    RemoveInvalidSdfPaths(debrisNodePaths, stage);
    if (!debrisNodePaths.empty()) furNode.CreateDebrisNodesRel().SetTargets(debrisNodePaths);
}

}  // namespace MavoUsd
