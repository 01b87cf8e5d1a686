// The maya-usd layer over the Maya layer: the stand-in plug-in loads by name, its export job runs
// writers and chasers in maya-usd's order, its own writers write transforms, meshes and NURBS
// curves, its import job reads them back in stage order and runs the import chasers once after
// the readers, and registrations made after the first subscription take effect as they load.
#include <mayaUsd/fileio/chaser/exportChaserRegistry.h>
#include <mayaUsd/fileio/chaser/importChaserRegistry.h>
#include <mayaUsd/fileio/primReaderRegistry.h>
#include <mayaUsd/fileio/primWriterRegistry.h>
#include <mayaUsd/fileio/writeJobContext.h>
#include <mayausdsim/Registries.h>

#include <maya/MAnimControl.h>
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mavotest/ReadBack.h>
#include <mavotest/ReadBackCheck.h>

#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// What the probe writers and chasers saw, in order.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

std::string timeText(const UsdTimeCode& t) { return t.IsDefault() ? "default" : std::to_string(int(t.GetValue())); }

class ProbeNode : public MPxLocatorNode {
public:
    static void* creator() { return new ProbeNode; }
    static MStatus initialize() { return MStatus::kSuccess; }
};

class ProbeWriter : public UsdMayaPrimWriter {
public:
    ProbeWriter(const MFnDependencyNode& fn, const SdfPath& path, UsdMayaWriteJobContext& ctx)
        : UsdMayaPrimWriter(fn, path, ctx) {
        _usdPrim = GetUsdStage()->DefinePrim(path, TfToken("Scope"));
        journal().push_back("new " + path.GetName());
    }
    void Write(const UsdTimeCode& t) override {
        // The Maya time at a frame's write is that frame.
        const double now = MAnimControl::currentTime().as(MTime::uiUnit());
        journal().push_back("write " + GetUsdPath().GetName() + " " + timeText(t) +
                            (t.IsDefault() ? "" : (now == t.GetValue() ? "" : " (maya time " + std::to_string(now) + ")")));
    }
    void PostExport() override { journal().push_back("post " + GetUsdPath().GetName()); }
};

class ProbeChaser : public UsdMayaExportChaser {
public:
    explicit ProbeChaser(const UsdMayaExportChaserRegistry::FactoryContext& ctx) {
        std::string paths;
        for (const auto& e : ctx.GetDagToUsdMap()) paths += " " + e.second.GetString();
        const auto args = ctx.GetJobArgs().allChaserArgs.find("probe");
        const std::string given = args == ctx.GetJobArgs().allChaserArgs.end() ? "" : args->second.at("mode");
        journal().push_back("chaser" + paths + " mode=" + given);
    }
    bool ExportDefault() override { return journal().push_back("chaser default"), true; }
    bool ExportFrame(const UsdTimeCode& t) override { return journal().push_back("chaser " + timeText(t)), true; }
    bool PostExport() override { return journal().push_back("chaser post"), true; }
};

class ProbeImportChaser : public UsdMayaImportChaser {
public:
    bool PostImport(Usd_PrimFlagsPredicate&, const UsdStagePtr& stage, const MDagPathArray& dagPaths,
                    const SdfPathVector& sdfPaths, const UsdMayaJobImportArgs& args) override {
        std::string text = "import chaser";
        for (unsigned int i = 0; i < dagPaths.length(); ++i) text += " " + std::string(dagPaths[i].fullPathName().asChar());
        for (const SdfPath& p : sdfPaths) text += " " + p.GetString();
        text += stage ? " stage" : " no stage";
        const auto a = args.allChaserArgs.find("probeImport");
        if (a != args.allChaserArgs.end()) text += " mode=" + a->second.at("mode");
        // Every reader ran before: the mesh is in the scene.
        MSelectionList list;
        text += list.add("pCubeShape") ? " mesh" : " no mesh";
        journal().push_back(text);
        return true;
    }
};

}  // namespace

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimWriterRegistry, probeWriter) {
    UsdMayaPrimWriterRegistry::Register("orderProbe",
                                        [](const MFnDependencyNode& fn, const SdfPath& path, UsdMayaWriteJobContext& ctx) {
                                            return std::make_shared<ProbeWriter>(fn, path, ctx);
                                        });
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaExportChaserRegistry, probeChaser) {
    UsdMayaExportChaserRegistry::GetInstance().RegisterFactory(
        "probe", [](const UsdMayaExportChaserRegistry::FactoryContext& ctx) { return new ProbeChaser(ctx); });
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaImportChaserRegistry, probeImportChaser) {
    UsdMayaImportChaserRegistry::GetInstance().RegisterFactory(
        "probeImport", [](const UsdMayaImportChaserRegistry::FactoryContext&) { return new ProbeImportChaser; });
}

namespace {

class MayaUsdLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({mayausdsim::pluginDirectory()});
        ASSERT_TRUE(mayasim::executeMel("loadPlugin mayaUsdPlugin"));
        journal().clear();
    }

    // A cube mesh under the transform "pCube" moved to (1, 2, 3).
    MDagPath makeCube() {
        MFloatPointArray points;
        for (int i = 0; i < 8; ++i) points.append(MFloatPoint(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        MIntArray counts, connects;
        for (const auto& f : faces) {
            counts.append(4);
            for (int v : f) connects.append(v);
        }
        MFnTransform xform;
        MObject t = xform.create();
        xform.setName("pCube");
        xform.setTranslation(MVector(1, 2, 3), MSpace::kTransform);
        MFnMesh mesh;
        MObject shape = mesh.create(8, 6, points, counts, connects, t);
        mesh.setName("pCubeShape");
        MDagPath path;
        MDagPath::getAPathTo(shape, path);
        return path;
    }

    std::string file(const std::string& name) const { return dir.path() + "/" + name; }

    mavotest::TempDir dir;
    mayasim::Session session;
};

TEST_F(MayaUsdLayerTest, ThePluginRegistersTheExportAndImportCommands) {
    const std::vector<std::string> names = mayasim::commandNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "mayaUSDExport"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "mayaUSDImport"), names.end());
    // Without a file nothing is written and the command fails.
    EXPECT_FALSE(mayasim::executeMel("mayaUSDExport"));
    EXPECT_FALSE(mayasim::executeMel("mayaUSDExport -file \"" + file("a.usda") + "\" -frameRange 3 1"));
}

// Writers are made in DAG order, write at the default time and then at every frame with Maya's
// time at that frame; the chaser runs after the writers at each step; PostExport comes last.
TEST_F(MayaUsdLayerTest, TheExportJobRunsWritersAndChasersInOrder) {
    ASSERT_TRUE(mayasim::registerNode("orderProbe", MTypeId(0x7F0A1), ProbeNode::creator, ProbeNode::initialize,
                                      MPxNode::kLocatorNode));
    MObject a = mayasim::createNode("orderProbe", "probeA");
    MObject b = mayasim::createNode("orderProbe", "probeB");
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    ASSERT_TRUE(mayasim::executeMel("mayaUSDExport -file \"" + file("order.usda") +
                                    "\" -frameRange 1 3 -chaser probe -chaserArgs probe mode fast"));
    MDagPath pa, pb;
    MDagPath::getAPathTo(a, pa);
    MDagPath::getAPathTo(b, pb);
    const std::string na = pa.partialPathName().asChar(), nb = pb.partialPathName().asChar();
    // The shapes merge into their transforms' prims, which carry the transforms' names.
    const std::string ta = MFnDagNode(pa.transform()).name().asChar(), tb = MFnDagNode(pb.transform()).name().asChar();
    const std::vector<std::string> expected = {
        "new " + ta, "new " + tb, "chaser /" + ta + " /" + ta + " /" + tb + " /" + tb + " mode=fast",
        "write " + ta + " default", "write " + tb + " default", "chaser default",
        "write " + ta + " 1", "write " + tb + " 1", "chaser 1",
        "write " + ta + " 2", "write " + tb + " 2", "chaser 2",
        "write " + ta + " 3", "write " + tb + " 3", "chaser 3",
        "post " + ta, "post " + tb, "chaser post"};
    EXPECT_EQ(journal(), expected) << na << " " << nb;
    EXPECT_TRUE(UsdStage::Open(file("order.usda")));
}

TEST_F(MayaUsdLayerTest, AnUnknownChaserIsReportedAndTheExportGoesOn) {
    makeCube();
    mayasim::clearMessages();
    EXPECT_TRUE(mayasim::executeMel("mayaUSDExport -file \"" + file("c.usda") + "\" -chaser nosuch"));
    const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nosuch"), std::string::npos);
    EXPECT_TRUE(UsdStage::Open(file("c.usda"))->GetPrimAtPath(SdfPath("/pCube")));
}

// The transform and its only shape become one Mesh prim with the transform's op; the mesh's
// topology, its UVs as "st" and a listed user attribute as a vertex primvar.
TEST_F(MayaUsdLayerTest, TransformsMeshesAndCurvesAreWrittenAsMayaUsdWritesThem) {
    MDagPath cube = makeCube();
    MFnMesh mesh(cube);
    MFloatArray u, v;
    for (int i = 0; i < 4; ++i) {
        u.append(float(i & 1));
        v.append(float(i >> 1));
    }
    mesh.setUVs(u, v);
    MIntArray uvCounts, uvIds;
    for (int f = 0; f < 6; ++f) {
        uvCounts.append(4);
        for (int k : {0, 1, 3, 2}) uvIds.append(k);
    }
    mesh.assignUVs(uvCounts, uvIds);
    ASSERT_TRUE(mayasim::executeMel(
        "addAttr -ln \"mavoWeights\" -dt \"doubleArray\" pCubeShape;"
        "setAttr pCubeShape.mavoWeights -type \"doubleArray\" 8 0 1 2 3 4 5 6 7;"
        "addAttr -ln \"USD_UserExportedAttributesJson\" -dt \"string\" pCubeShape;"
        "setAttr pCubeShape.USD_UserExportedAttributesJson -type \"string\" "
        "\"{\\\"mavoWeights\\\": {\\\"usdAttrName\\\": \\\"primvars:mavo:weights\\\", \\\"usdAttrType\\\": \\\"primvar\\\", "
        "\\\"interpolation\\\": \\\"vertex\\\"}}\";"));

    MPointArray cvs;
    for (int i = 0; i < 4; ++i) cvs.append(MPoint(i, i * i, 0));
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
    MFnNurbsCurve curve;
    MObject curveShape = curve.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
    ASSERT_FALSE(curveShape.isNull());

    ASSERT_TRUE(mayasim::executeMel("mayaUSDExport -file \"" + file("geo.usda") + "\""));
    UsdStageRefPtr stage = UsdStage::Open(file("geo.usda"));
    ASSERT_TRUE(stage);
    // The mesh, its uv and weight primvars and the curve read back consistently.
    const mavotest::ReadBack read = mavotest::readBackUsd(file("geo.usda"));
    EXPECT_TRUE(mavotest::readsBackConsistently(read, {"/pCube"}));
    EXPECT_EQ(read.objects.size(), 2u);
    UsdPrim prim = stage->GetPrimAtPath(SdfPath("/pCube"));
    ASSERT_TRUE(prim);
    EXPECT_EQ(prim.GetTypeName(), TfToken("Mesh"));
    GfVec3d t;
    ASSERT_TRUE(prim.GetAttribute(TfToken("xformOp:translate")).Get(&t));
    EXPECT_EQ(t, GfVec3d(1, 2, 3));
    VtVec3fArray points;
    ASSERT_TRUE(prim.GetAttribute(TfToken("points")).Get(&points));
    ASSERT_EQ(points.size(), 8u);
    EXPECT_EQ(points[7], GfVec3f(1, 1, 1));
    VtIntArray counts, indices;
    prim.GetAttribute(TfToken("faceVertexCounts")).Get(&counts);
    prim.GetAttribute(TfToken("faceVertexIndices")).Get(&indices);
    EXPECT_EQ(counts.size(), 6u);
    EXPECT_EQ(indices.size(), 24u);
    VtVec2fArray st;
    VtIntArray stIndices;
    ASSERT_TRUE(prim.GetAttribute(TfToken("primvars:st")).Get(&st));
    ASSERT_TRUE(prim.GetAttribute(TfToken("primvars:st:indices")).Get(&stIndices));
    EXPECT_EQ(st.size(), 4u);
    EXPECT_EQ(stIndices.size(), 24u);
    VtDoubleArray weights;
    UsdAttribute w = prim.GetAttribute(TfToken("primvars:mavo:weights"));
    ASSERT_TRUE(w.Get(&weights));
    EXPECT_EQ(weights.size(), 8u);
    EXPECT_EQ(weights[7], 7.0);
    TfToken interpolation;
    EXPECT_TRUE(w.GetMetadata(TfToken("interpolation"), &interpolation));
    EXPECT_EQ(interpolation, TfToken("vertex"));

    MDagPath curvePath;
    MDagPath::getAPathTo(curveShape, curvePath);
    UsdPrim curves = stage->GetPrimAtPath(SdfPath("/" + std::string(MFnDagNode(curvePath.transform()).name().asChar())));
    ASSERT_TRUE(curves);
    EXPECT_EQ(curves.GetTypeName(), TfToken("NurbsCurves"));
    VtIntArray order, vertexCounts;
    VtDoubleArray usdKnots;
    curves.GetAttribute(TfToken("order")).Get(&order);
    curves.GetAttribute(TfToken("curveVertexCounts")).Get(&vertexCounts);
    curves.GetAttribute(TfToken("knots")).Get(&usdKnots);
    EXPECT_EQ(order, VtIntArray{4});
    EXPECT_EQ(vertexCounts, VtIntArray{4});
    // USD's knot count is the points plus the order.
    EXPECT_EQ(usdKnots.size(), 8u);
}

// Readers run in stage order, the mesh through the registry's "Mesh" reader; the import chaser
// runs once, after every reader, with the top-level nodes and prims and its arguments.
// With -selection only the selected objects, what lies under them and the transforms above them are
// exported; an unselected sibling is not; with nothing selected nothing is.
TEST_F(MayaUsdLayerTest, TheSelectionExportWritesTheSelectedObjectsWithTheirChildrenAndParents) {
    ASSERT_FALSE(makeCube().fullPathName().length() == 0);
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n group; createNode transform -n inner -p group;"
                                    "createNode transform -n leaf -p inner; createNode transform -n sibling -p group;"
                                    "select -r inner"));
    ASSERT_TRUE(mayasim::executeMel("mayaUSDExport -file \"" + file("some.usda") + "\" -selection"));
    UsdStageRefPtr stage = UsdStage::Open(file("some.usda"));
    ASSERT_TRUE(stage);
    for (const char* kept : {"/group", "/group/inner", "/group/inner/leaf"})
        EXPECT_EQ(stage->GetPrimAtPath(SdfPath(kept)).GetTypeName(), TfToken("Xform")) << kept;
    for (const char* left : {"/group/sibling", "/pCube"}) EXPECT_FALSE(stage->GetPrimAtPath(SdfPath(left))) << left;

    ASSERT_TRUE(mayasim::executeMel("mayaUSDExport -file \"" + file("all.usda") + "\""));
    stage = UsdStage::Open(file("all.usda"));
    ASSERT_TRUE(stage);
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/group/sibling")));
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/pCube")));

    ASSERT_TRUE(mayasim::executeMel("select -cl; mayaUSDExport -file \"" + file("none.usda") + "\" -sl"));
    stage = UsdStage::Open(file("none.usda"));
    ASSERT_TRUE(stage);
    EXPECT_TRUE(stage->GetPseudoRoot().GetAllChildrenNames().empty());
}

TEST_F(MayaUsdLayerTest, TheImportJobReadsMeshesAndThenRunsItsChasers) {
    makeCube();
    ASSERT_TRUE(mayasim::executeMel("mayaUSDExport -file \"" + file("cube.usda") + "\""));
    session.resetScene();
    ASSERT_TRUE(UsdMayaPrimReaderRegistry::FindOrFallback(TfToken("Mesh")));
    ASSERT_TRUE(UsdMayaPrimReaderRegistry::FindOrFallback(TfToken("NoSuchType")));
    EXPECT_FALSE(UsdMayaPrimReaderRegistry::Find(TfToken("NoSuchType")));
    MCommandResult result;
    ASSERT_TRUE(mayasim::executeMel("mayaUSDImport -file \"" + file("cube.usda") +
                                        "\" -chaser probeImport -chaserArgs probeImport mode slow",
                                    result));
    MStringArray made;
    result.getResult(made);
    ASSERT_EQ(made.length(), 1u);
    EXPECT_EQ(std::string(made[0].asChar()), "|pCube");
    EXPECT_EQ(journal(), std::vector<std::string>{"import chaser |pCube /pCube stage mode=slow mesh"});
    MSelectionList list;
    ASSERT_TRUE(list.add("pCubeShape"));
    MDagPath shape;
    list.getDagPath(0, shape);
    MFnMesh mesh(shape);
    EXPECT_EQ(mesh.numVertices(), 8);
    EXPECT_EQ(mesh.numPolygons(), 6);
    MFnTransform xform(shape.transform());
    EXPECT_EQ(xform.getTranslation(MSpace::kTransform), MVector(1, 2, 3));
    // An import without the chaser in its list never makes it.
    journal().clear();
    session.resetScene();
    ASSERT_TRUE(mayasim::executeMel("mayaUSDImport -file \"" + file("cube.usda") + "\""));
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(mayasim::executeMel("mayaUSDImport -file \"" + file("missing.usda") + "\""));
}

// A mesh prim's op stack becomes its transform: Maya's own ops set their components; any other
// stack is read as the matrix it composes to, decomposed into the transform's components. The
// expected matrices are worked by hand for row vectors (translate last).
TEST_F(MayaUsdLayerTest, AnOpStackMayaDoesNotHaveIsReadAsItsMatrix) {
    struct Case {
        const char* ops;    // the op attributes
        const char* order;  // xformOpOrder
        MVector translate;
        double rotateZ;  // degrees
        double scale;
    };
    const Case cases[] = {
        {"double3 xformOp:translate = (1, 2, 3)\n float3 xformOp:rotateXYZ = (0, 0, 90)\n float3 xformOp:scale = (2, 2, 2)",
         "\"xformOp:translate\", \"xformOp:rotateXYZ\", \"xformOp:scale\"", MVector(1, 2, 3), 90.0, 2.0},
        {"double3 xformOp:translate:recenter = (0.5, 0.25, -1)", "\"xformOp:translate:recenter\"",
         MVector(0.5, 0.25, -1), 0.0, 1.0},
        // translate then recenter: the two add up (a layer that set each translate in turn kept only
        // the last).
        {"double3 xformOp:translate = (1, 2, 3)\n double3 xformOp:translate:recenter = (0.5, 0.25, -1)",
         "\"xformOp:translate\", \"xformOp:translate:recenter\"", MVector(1.5, 2.25, 2), 0.0, 1.0},
        // rotate 90 degrees about z, then a recentring by (1, 0, 0) applied first: the point (1, 0, 0)
        // of the recentring turns to (0, 1, 0).
        {"double3 xformOp:translate = (0, 0, 5)\n float3 xformOp:rotateXYZ = (0, 0, 90)\n double3 xformOp:translate:recenter = (1, 0, 0)",
         "\"xformOp:translate\", \"xformOp:rotateXYZ\", \"xformOp:translate:recenter\"", MVector(0, 1, 5), 90.0,
         1.0},
        // the Maya ops out of their order: scale before translate in the stack scales the translation.
        {"float3 xformOp:scale = (2, 2, 2)\n double3 xformOp:translate = (1, 0, 0)",
         "\"xformOp:scale\", \"xformOp:translate\"", MVector(2, 0, 0), 0.0, 2.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        session.resetScene();
        const std::string name = file("ops" + std::to_string(++n) + ".usda");
        std::ofstream(name) << "#usda 1.0\n\ndef Mesh \"tri\"\n{\n    int[] faceVertexCounts = [3]\n"
                               "    int[] faceVertexIndices = [0, 1, 2]\n"
                               "    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n    "
                            << c.ops << "\n    uniform token[] xformOpOrder = [" << c.order << "]\n}\n";
        ASSERT_TRUE(mayasim::executeMel("mayaUSDImport -file \"" + name + "\""));
        MSelectionList list;
        ASSERT_TRUE(list.add("tri"));
        MDagPath path;
        ASSERT_TRUE(list.getDagPath(0, path));
        MFnTransform xform(path);
        const MVector t = xform.getTranslation(MSpace::kTransform);
        EXPECT_NEAR((t - c.translate).length(), 0.0, 1e-12) << t.x << " " << t.y << " " << t.z;
        MEulerRotation r;
        xform.getRotation(r);
        EXPECT_NEAR(r.x, 0.0, 1e-12);
        EXPECT_NEAR(r.y, 0.0, 1e-12);
        EXPECT_NEAR(r.z, c.rotateZ * M_PI / 180.0, 1e-9);
        double s[3] = {0, 0, 0};
        xform.getScale(s);
        for (double v : s) EXPECT_NEAR(v, c.scale, 1e-12);
    }
}

// Registry functions recorded before the first subscription run at it; those of a library loaded
// later run as the library loads.
TEST_F(MayaUsdLayerTest, RegistrationsRunWhetherTheLibraryLoadsBeforeOrAfterTheSubscription) {
    const auto has = [](const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    mayausdsim::subscribeToRegistries();
    EXPECT_TRUE(has(mayausdsim::writerTypes(), "orderProbe"));
    EXPECT_TRUE(has(mayausdsim::exportChasers(), "probe"));
    EXPECT_TRUE(has(mayausdsim::importChasers(), "probeImport"));
    EXPECT_FALSE(has(mayausdsim::writerTypes(), "lateType"));
    void* handle = ::dlopen(MAYAUSD_LATE_WRITERS, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_TRUE(has(mayausdsim::writerTypes(), "lateType"));
    EXPECT_TRUE(has(mayausdsim::exportChasers(), "lateExport"));
    EXPECT_TRUE(has(mayausdsim::importChasers(), "lateImport"));
}

}  // namespace
