// Outside edits to a groomed scene as a Maya ASCII file holds it, then exported through maya-usd as a
// groomer exports it: a fur node on a mesh with clump records and a clump region, skinning nodes in
// surfaces and in cages mode over three meshes, a guide-curve deformer, a debris node and a braid
// curve on a braid core node. The scene is built once through the groomer's commands with ymMavoUsd,
// ymMavo and maya-usd loaded, and saved; each input edits its lines (fuzz/support/FuzzSceneLines.h),
// the edited file is opened and `mayaUSDExport` run with the Mavo and braid chasers.
//
// No edit may crash, hang or allocate without bound. An export that fails says so and leaves no
// file; one that succeeds writes a stage that opens, where each exported node's prim holds what the
// node held (the fur node's width, its groom pose and clump regions sized by its groom, skinning
// faces that index the prim's points and its bind pose, deformer curves that count their points, the
// debris node's seed, the braid curve's control points, fiber count and seed), and a node of the
// scene the writers take whose prim is missing, or only its transform's, was named in an error.
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayausdsim/Registries.h>
#include <unistd.h>

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzGuideCurves.h"
#include "FuzzQuiet.h"
#include "FuzzSceneLines.h"
#include "FuzzSceneSession.h"
#include "FuzzSeeds.h"
#include "SampleScene.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "schema/clumpRegion.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

void require(bool condition, const std::string& step) {
    if (!condition) fuzzscenesession::stop("fur export scene", step);
}

void run(const std::string& mel) { require(bool(mayasim::executeMel(mel, false)), mel); }

// A broken expectation is named by its line before the target stops.
void fail(int line) {
    std::fprintf(stderr, "fur export scene: the check at line %d failed\n", line);
    for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error)) std::fprintf(stderr, "  %s\n", e.c_str());
    __builtin_trap();
}
#define check(condition) ((condition) ? (void)0 : fail(__LINE__))

std::string folder() {
    static const std::string f = [] {
        const std::string made = fuzzscenesession::makeFolder("/tmp/furexportscene-fuzz.XXXXXX");
        require(!made.empty(), "making the scene folder");
        return made;
    }();
    return f;
}

std::string scenePath() { return folder() + "/scene.ma"; }
std::string exportPath() { return folder() + "/export.usda"; }

// A cubic braid curve of eight CVs, "c0" with shape "c0Shape".
void makeBraidCurve() {
    MPointArray points;
    for (int k = 0; k < 8; ++k) points.append(MPoint(0.4 * k - 1.4, 1.0 + 0.1 * (k % 2), 0.05 * k));
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 5.0, 5.0}) knots.append(k);
    MFnTransform transform;
    MObject parent = transform.create();
    transform.setName("c0");
    MFnNurbsCurve fn;
    const MObject shape = fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, parent);
    MFnDependencyNode(shape).setName("c0Shape");
}

// Clump records "count, members..." for one clump per third of the sheet by the roots' `axis`.
std::string clumpsByThirds(const YMavoFur& groom, int axis) {
    std::vector<std::vector<int>> clumps(3);
    for (const YMavoStrand* strand : groom.strands()) {
        const float c = strand->vertices()[0][axis];
        clumps[c < -0.33f ? 0 : c < 0.33f ? 1 : 2].push_back(int(strand->index()));
    }
    std::string records;
    std::size_t entries = 0;
    for (const std::vector<int>& members : clumps) {
        require(!members.empty(), "a clump in each third");
        records += " " + std::to_string(members.size());
        for (const int m : members) records += " " + std::to_string(m);
        entries += 1 + members.size();
    }
    return std::to_string(entries) + records;
}

// The scene through the groomer's commands, saved; its text.
std::vector<std::string> buildScene() {
    const YMavoFur* groom = fuzzscenesession::growFur("fur export scene");
    run("setAttr furShape.clumpIndex -type Int32Array " + clumpsByThirds(*groom, 0));
    run("addAttr -ln clumpIndex_back -dt Int32Array furShape");
    run("setAttr furShape.clumpIndex_back -type Int32Array " + clumpsByThirds(*groom, 2));
    const int sizes[] = {1, 2, 1};
    for (int k = 0; k < 3; ++k) MFnDependencyNode(mainjob::makeSampleMesh(sizes[k])).setName(("m" + std::to_string(k)).c_str());
    run("select -r fur m0 m1 m2; ymMavoSkinning -cn -n skin_surfaces -sm surfaces");
    run("select -r fur m0 m1 m2; ymMavoSkinning -cn -n skin_cages -sm cages -crn back");
    fuzzscene::makeGuides({{-0.5, -0.5}, {0.5, 0.5}, {0.0, 0.4}}, 4);
    run("select -r fur guide1 guide2 guide3; ymMavoDeformer -gcd -crn back");
    run("createNode transform -n debris; createNode ymMavoDebrisNode -n debrisShape -p debris; "
        "setAttr debrisShape.seed 7; "
        "setAttr debrisShape.addTweaks -type Int32Array 3 0 1 2; "
        "connectAttr debrisShape.toFurNode furShape.fromDebrisNodes[0]");
    run("createNode transform -n braid; createNode ymBraidCore -n braidShape -p braid");
    makeBraidCurve();
    run("ymMavoConnectCurveToBraid braidShape c0Shape");
    // Few fibers keep each input's work small.
    run("setAttr c0Shape.NumFibers 6; setAttr c0Shape.RandomSeed 7");
    run("select -cl");

    const std::vector<std::string> lines = fuzzscenesession::savedLines(scenePath());
    require(!lines.empty(), "saving the scene");
    return lines;
}

mayasim::Session& session() {
    static mayasim::Session* s = [] {
        mayasim::Session* made = fuzzscenesession::start(MAVO_MODULE_DIR, {mayausdsim::pluginDirectory()}, scenePath());
        require(made != nullptr, "naming the scene");
        run("loadPlugin ymMavoUsd; loadPlugin mayaUsdPlugin");
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        return made;
    }();
    return *s;
}

const fuzzscenelines::SceneLines& scene() {
    static const fuzzscenelines::SceneLines s = [] {
        fuzzscenelines::SceneLines out;
        out.lines = buildScene();
        check(fuzzscenelines::findEditable(out));
        fuzzscenesession::resetAtExit(&session, &folder);
        return out;
    }();
    return s;
}

template <class T>
T valueOr(const UsdPrim& prim, const char* name, T fallback) {
    T value = fallback;
    const UsdAttribute a = prim.GetAttribute(TfToken(name));
    if (a) a.Get(&value);
    return value;
}

std::size_t total(const VtArray<int>& counts) {
    std::size_t sum = 0;
    for (const int c : counts) {
        check(c >= 0);
        sum += std::size_t(c);
    }
    return sum;
}

// Whether an error line of the export holds `text`.
bool anErrorSays(const std::string& text) {
    for (const std::string& line : mayasim::messageTexts(mayasim::MessageKind::Error))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Whether an error line names the node (its shape or its transform).
bool namedInAnError(const std::string& shape, const std::string& transform) {
    return anErrorSays(shape) || anErrorSays(transform);
}

// The prim's checks by the node's type; false for a node of none of the writers' types.
bool holdsWhatTheNodeHeld(const MObject& node, const std::string& type, const UsdPrim& prim) {
    const MFnDependencyNode fn(node);
    if (type == "ymMavoFurNode") {
        check(prim.GetTypeName() == TfToken("JentraMavoFurNode"));
        check(valueOr(prim, "strands:width", -1.0f) == fn.findPlug("width", true).asFloat());
        const YMavoFur* groom = mainjob::nodeGroom(node);
        if (groom == nullptr) return true;
        const std::size_t strands = groom->numStrands();
        const VtArray<GfVec3f> points = valueOr(prim, "mavoFur:groomPose:points", VtArray<GfVec3f>());
        if (!points.empty()) check(points.size() == strands * groom->numVerticesPerStrand());
        for (const auto& region : jentra::MavoUsdClumpRegion::GetSchemaInstances(prim)) {
            VtArray<int> ids;
            if (!region.GetClumpIDsAttr().Get(&ids)) continue;
            check(ids.size() == strands);
            for (const int id : ids) check(id >= -1);
        }
        return true;
    }
    if (type == "ymMavoFurSkinningNode") {
        const VtArray<int> vertexCounts = valueOr(prim, "faceVertexCounts", VtArray<int>());
        const VtArray<int> indices = valueOr(prim, "faceVertexIndices", VtArray<int>());
        const VtArray<int> faceCounts = valueOr(prim, "mavoSkinning:bindings:guidePrimFaceCounts", VtArray<int>());
        const VtArray<GfVec3f> bind = valueOr(prim, "mavoSkinning:bindings:bindPosePoints", VtArray<GfVec3f>());
        const VtArray<GfVec3f> points = valueOr(prim, "points", VtArray<GfVec3f>());
        check(total(vertexCounts) == indices.size());
        check(total(faceCounts) == vertexCounts.size());
        // A controller whose stored bindings could not be restored stays unbound (the open says
        // so) and writes no bind pose; its faces still index the mesh's own points.
        for (const int i : indices) {
            check(i >= 0 && std::size_t(i) < points.size());
            check(bind.empty() || std::size_t(i) < bind.size());
        }
        return true;
    }
    if (type == "ymMavoGCDeformer") {
        const VtArray<int> counts = valueOr(prim, "curveVertexCounts", VtArray<int>());
        const VtArray<GfVec3f> points = valueOr(prim, "points", VtArray<GfVec3f>());
        const VtArray<GfVec3f> bind = valueOr(prim, "mavoSkinning:bindings:bindPosePoints", VtArray<GfVec3f>());
        check(total(counts) == points.size());
        check(bind.empty() || bind.size() == points.size());
        return true;
    }
    if (type == "ymMavoDebrisNode") {
        check(prim.GetTypeName() == TfToken("JentraMavoDebrisNode"));
        const int seed = valueOr(prim, "instancing:seed", -1);
        check(seed == fn.findPlug("seed", true).asInt());
        return true;
    }
    if (type == "nurbsCurve" && fn.hasAttribute("TrelixEnable")) {
        const VtArray<int> counts = valueOr(prim, "curveVertexCounts", VtArray<int>());
        const VtArray<GfVec3f> points = valueOr(prim, "points", VtArray<GfVec3f>());
        check(total(counts) == points.size());
        check(points.size() == std::size_t(MFnNurbsCurve(node).numCVs()));
        // The braid scalars as the curve holds them; one the curve lacks (its compound made short by
        // a missing child) is named in an error and the rest are written.
        for (const char* scalar : {"NumFibers", "RandomSeed"}) {
            MStatus found;
            const MPlug plug = fn.findPlug(scalar, true, &found);
            if (found)
                check(valueOr(prim, ("BraidProperties:" + std::string(scalar)).c_str(), -1) == plug.asInt());
            else
                check(anErrorSays("'" + std::string(scalar) + "'"));
        }
        return true;
    }
    return false;
}

// The prim types the writers give a node of `type`; none for a node no writer of ours takes.
std::vector<std::string> primTypesOf(const std::string& type, const MFnDagNode& dag) {
    if (type == "ymMavoFurNode") return {"JentraMavoFurNode"};
    if (type == "ymMavoFurSkinningNode") return {"Mesh", "BasisCurves"};
    if (type == "ymMavoGCDeformer") return {"BasisCurves"};
    if (type == "ymMavoDebrisNode") return {"JentraMavoDebrisNode"};
    if (type == "nurbsCurve" && dag.hasAttribute("TrelixEnable")) return {"OrvoTrelixCurves"};
    return {};
}

// True when the export succeeded with a prim for every node the writers take.
bool opensAndExports(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return false;
    fuzzquiet::once();
    (void)session();
    const fuzzscenelines::SceneLines& s = scene();
    const std::vector<std::string> lines = fuzzscenelines::edited(s, data, size);
    fuzzscenesession::openEdited(lines, scenePath());
    mayasim::clearMessages();
    const std::string usda = exportPath();
    std::remove(usda.c_str());
    const bool exported = bool(mayasim::executeMel(
        "mayaUSDExport -file \"" + usda + "\" -frameRange 1 1 -chaser mavo -chaser trelix", false));
    bool all = exported;
    if (!exported) {
        // A refused export says why and writes nothing.
        check(!mayasim::messageTexts(mayasim::MessageKind::Error).empty());
        check(access(usda.c_str(), F_OK) != 0);
    } else {
        const UsdStageRefPtr stage = UsdStage::Open(usda, UsdStage::LoadNone);
        check(bool(stage));
        // With MAVO_FUZZ_LAYER set, the exported layer and the export's errors are shown, for
        // writing seeds.
        if (std::getenv("MAVO_FUZZ_LAYER")) {
            std::string text;
            stage->GetRootLayer()->ExportToString(&text);
            std::fprintf(stderr, "%s\n", text.c_str());
            for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error))
                std::fprintf(stderr, "error: %s\n", e.c_str());
        }
        for (MItDependencyNodes it; !it.isDone(); it.next()) {
            const MObject node = it.thisNode();
            MFnDagNode dag(node);
            MDagPath path;
            if (!dag.getPath(path) || dag.isDefaultNode()) continue;
            const std::string type = dag.typeName().asChar();
            const MDagPath transform = [&] {
                MDagPath t = path;
                t.pop();
                return t;
            }();
            if (transform.length() == 0) continue;
            std::string primPath = transform.fullPathName().asChar();
            for (char& c : primPath)
                if (c == '|') c = '/';
            const std::vector<std::string> kinds = primTypesOf(type, dag);
            if (kinds.empty()) continue;
            // A shape's prim merges into its transform's when it is the transform's only shape.
            UsdPrim prim = stage->GetPrimAtPath(SdfPath(primPath));
            const auto isTheNodes = [&](const UsdPrim& p) {
                return p && std::find(kinds.begin(), kinds.end(), p.GetTypeName().GetString()) != kinds.end();
            };
            if (!isTheNodes(prim)) prim = stage->GetPrimAtPath(SdfPath(primPath + "/" + dag.name().asChar()));
            if (!isTheNodes(prim)) {
                // A node the writers take gets its prim, or an error names it: a bare transform's
                // prim is not the node's.
                check(namedInAnError(dag.name().asChar(), MFnDagNode(transform).name().asChar()));
                all = false;
                continue;
            }
            holdsWhatTheNodeHeld(node, type, prim);
        }
    }
    std::remove(usda.c_str());
    mayasim::clearMessages();
    return all;
}

}  // namespace

MAVO_FUZZ_READER(opensAndExports)
