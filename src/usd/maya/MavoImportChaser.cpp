/*
 * Completes an import once its prims have become Maya nodes: double-array primvars under
 * "primvars:mavo:" become attributes on the mesh shapes and are connected to fur nodes, and
 * ymMavoCreate is run on requested pairs of curves and meshes. The factory parses those pairs from
 * the chaser arguments, and the chaser holds them until the end. PostImport gathers fur nodes and
 * painted meshes from the whole import, joins them by prim name, then hands over to
 * ProcessCurves2Mavo. Each join needs the fur node's groom, whose address sits in a file-level
 * variable while the connections are set up.
 */
#include "MavoImportChaser.h"

#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>

#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/primvar.h>

#include <regex>
#include <set>

#include "MavoUsdFurAccess.h"
#include "YMavoFur.h"
#include "YmMavoPaintUtils.h"
#include "schema/furNode.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUsd {

namespace {

const std::string kPrimvarPrefix = "primvars:mavo:";

// The groom the paint functions are about to use: the one this chaser read under the guards of
// furFromFurNode; no other address passes.
const void* s_groomInUse = nullptr;
// The null test matters because s_groomInUse is null between uses: without it a null address would
// compare equal and pass.
bool isGroomInUse(const void* address) { return address && address == s_groomInUse; }

// A fur node with the two prim names under which its painted mesh may be found; furGeoName stays
// empty when the relationship has no target prim.
struct FurNodeAndCandidates {
    std::string furGeoName;
    std::string paintMeshName;
    MObject furNode;
};

using PaintMeshes = std::map<std::string, std::pair<MObject, std::set<std::string>>>;

// The line is passed in because __LINE__ expanded here would give this function's own line at
// every failure.
void reportApiError(const MStatus& status, int line) {
    MGlobal::displayError(MString("ymMavoUsd: ") + __FILE__ + ":" + line + ": " + status.errorString());
}

// Needs a fur node with a readable groom, since the mapping from mesh vertices to strands is
// computed from it. The set of names belongs to the caller and is changed here.
MStatus ConnectFurAndPaintableMeshAttributes(MObject furNode, MObject mesh, std::set<std::string>& names) {
    MDagModifier modifier;
    MString why;
    const YMavoFur* groom = furFromFurNode(furNode, &why);
    if (!groom) {
        // A null groom without a reason still fails, but prints nothing.
        if (why.length() > 0)
            MGlobal::displayError(MString("ymMavoUsd: ") + why + "; the paint attributes of " +
                                  MFnDependencyNode(furNode).name() + " are not connected.");
        return MStatus::kFailure;
    }
    std::vector<unsigned> strandToVertex, vertexToStrand;
    MStatus status = YmMavoPaintUtils::ComputeMeshVertexToStrandArrays(*groom, mesh, &strandToVertex, &vertexToStrand);
    if (!status) {
        reportApiError(status, __LINE__);
        return status;
    }
    YmMavoPaintUtils::EnsurePaintableMeshAttributesAreUSDExportable(furNode, mesh, names);
    // Removed after the exportability step and before the connections, so
    // SetupPaintableAttrConnections is not given this name.
    names.erase("clumpDensityScales");
    // The address is published before the check is installed, and both are withdrawn before the
    // status is tested, so a failed setup leaves neither behind.
    s_groomInUse = groom;
    YmMavoPaintUtils::SetLiveGroomCheck(&isGroomInUse);
    status = YmMavoPaintUtils::SetupPaintableAttrConnections(furNode, mesh, vertexToStrand, &modifier, names);
    YmMavoPaintUtils::SetLiveGroomCheck(nullptr);
    s_groomInUse = nullptr;
    if (!status) {
        reportApiError(status, __LINE__);
        return status;
    }
    return MStatus::kSuccess;
}

// The fur-node reader puts the node under a transform, so a path may end one level above the
// wanted shape. The copy is needed because extendToShape changes the path in place.
MObject shapeObject(const MDagPath& path) {
    MDagPath shape(path);
    shape.extendToShape();
    return shape.node();
}

}  // namespace

// The whole text must match: "|grp|ns:curves" passes, while an empty text, "2curves", "a b" and
// "a;b" fail.
bool IsMayaNodeName(const std::string& text) {
    static const std::regex name(
        "\\|?(:?[A-Za-z_][A-Za-z0-9_]*)(:[A-Za-z_][A-Za-z0-9_]*)*(\\|:?[A-Za-z_][A-Za-z0-9_]*(:[A-Za-z_][A-Za-z0-9_]*)*)*");
    return !text.empty() && std::regex_match(text, name);
}

// "a=m1, b=m2" gives a to m1 and b to m2. Only the ends of a piece are trimmed, so "a = m1" keeps
// its inner spaces and is later refused as a node name. A piece that does not split into exactly
// two parts, such as "a=b=c", is dropped, and a repeated curve name keeps its last mesh.
std::map<std::string, std::string> ParseCurves2MavoInput(const std::string& text) {
    std::map<std::string, std::string> out;
    for (const std::string& piece : TfStringSplit(text, ",")) {
        const std::vector<std::string> parts = TfStringSplit(TfStringTrim(piece), "=");
        if (parts.size() == 2) out[parts[0]] = parts[1];
    }
    return out;
}

MavoImportChaser::MavoImportChaser(std::map<std::string, std::string> pairs) : curvesToMesh(std::move(pairs)) {}

MavoImportChaser::~MavoImportChaser() = default;

// Without a "Mavo" entry or its "curves2MavoInput" the pairs are empty, and the chaser is still
// made because the paint attributes need no arguments.
UsdMayaImportChaser* _ImportChaserFactory_Mavo(const UsdMayaImportChaserRegistry::FactoryContext& context) {
    const auto& all = context.GetJobArgs().allChaserArgs;
    const auto mine = all.find("Mavo");
    std::map<std::string, std::string> pairs;
    if (mine != all.end()) {
        const auto input = mine->second.find("curves2MavoInput");
        if (input != mine->second.end()) pairs = ParseCurves2MavoInput(input->second);
    }
    return new MavoImportChaser(std::move(pairs));
}

bool MavoImportChaser::PostImport(Usd_PrimFlagsPredicate&, const UsdStagePtr& stage, const MDagPathArray& dagPaths,
                                  const SdfPathVector& sdfPaths, const UsdMayaJobImportArgs&) {
    const TfToken furGeoToken("mavoFur:furGeo");
    const TfType furNodeType = TfType::FindDerivedByName<UsdSchemaBase>("JentraMavoFurNode");
    std::vector<FurNodeAndCandidates> furNodes;
    PaintMeshes paintMeshes;
    // Entry i of both lists is taken as the same prim and its node, so the loop stops at the
    // shorter list.
    for (std::size_t i = 0; i < sdfPaths.size() && i < dagPaths.length(); ++i) {
        const UsdPrim prim = stage->GetPrimAtPath(sdfPaths[i]);
        if (!prim) continue;
        if (furNodeType && prim.IsA(furNodeType)) {
            FurNodeAndCandidates entry;
            entry.furNode = shapeObject(dagPaths[unsigned(i)]);
            entry.paintMeshName = prim.GetName().GetString() + "_paintMesh";
            SdfPathVector targets;
            const UsdRelationship rel = prim.GetRelationship(furGeoToken);
            if (rel && rel.GetTargets(&targets) && !targets.empty()) {
                const UsdPrim geo = stage->GetPrimAtPath(targets[0]);
                if (geo) entry.furGeoName = geo.GetName().GetString();
            }
            furNodes.push_back(entry);
        }
        if (!UsdGeomMesh(prim)) continue;
        std::vector<UsdAttribute> primvars;
        for (const UsdAttribute& a : prim.GetAttributes())
            if (a.GetName().GetString().compare(0, kPrimvarPrefix.size(), kPrimvarPrefix) == 0) primvars.push_back(a);
        if (primvars.empty()) continue;
        const MObject mesh = shapeObject(dagPaths[unsigned(i)]);
        MFnDependencyNode meshFn(mesh);
        std::set<std::string> names;
        for (const UsdAttribute& a : primvars) {
            VtArray<double> values;
            // A primvar without a double array at the default time leaves the values empty, and
            // its attribute is still created.
            UsdGeomPrimvar(a).Get(&values, UsdTimeCode::Default());
            MDoubleArray copy;
            for (const double v : values) copy.append(v);
            MFnDoubleArrayData data;
            const MObject dataObject = data.create(copy);
            // "primvars:mavo:density" becomes the Maya attribute "density".
            const std::string baseName = a.GetBaseName().GetString();
            MFnTypedAttribute typed;
            const MObject attribute = typed.create(baseName.c_str(), "", MFnData::kDoubleArray, dataObject);
            typed.setStorable(true);
            typed.setWritable(true);
            typed.setKeyable(true);
            names.insert(baseName);
            meshFn.addAttribute(attribute);
        }
        // Keyed by prim name, not path, so a later mesh of the same name replaces the earlier one.
        paintMeshes[prim.GetName().GetString()] = {mesh, names};
    }
    // Runs after the gathering loop because a mesh may come later in the lists than its fur node.
    // Both candidate meshes are connected when both exist, and a failed connection stops neither
    // the others nor the import.
    for (const FurNodeAndCandidates& fur : furNodes) {
        if (fur.furNode.isNull() || paintMeshes.empty()) continue;
        for (const std::string* name : {&fur.furGeoName, &fur.paintMeshName}) {
            const auto found = paintMeshes.find(*name);
            if (found != paintMeshes.end())
                ConnectFurAndPaintableMeshAttributes(fur.furNode, found->second.first, found->second.second);
        }
    }
    return ProcessCurves2Mavo();
}

bool MavoImportChaser::ProcessCurves2Mavo() {
    for (const auto& [curves, mesh] : curvesToMesh) {
        // The names go into MEL text: only plain node names and DAG paths do, so that no argument
        // can add a command of its own.
        if (!IsMayaNodeName(curves) || !IsMayaNodeName(mesh)) {
            MGlobal::displayWarning(MString("ymMavoUsd: curves2MavoInput: \"") + curves.c_str() + "=" + mesh.c_str() +
                                    "\" does not pair two Maya node names; it is skipped");
            continue;
        }
        if (MGlobal::executeCommand(MString("ymMavoCreate  -createOnMeshFromCurves ") + curves.c_str() + " " +
                                        mesh.c_str(),
                                    false, false))
            convertedCurves.push_back(curves);
    }
    // Curves are deleted after all conversions, and only those whose command succeeded. Deleting
    // "|a" earlier would also remove "|a|b" before its own pair had run.
    for (const std::string& curves : convertedCurves)
        MGlobal::executeCommand(MString("delete ") + curves.c_str(), false, false);
    return true;
}

}  // namespace MavoUsd
