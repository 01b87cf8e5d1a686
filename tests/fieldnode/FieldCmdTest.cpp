// ymMavoField and ymMavoHarmonicSolver from MEL on a fur node grown on a grid mesh: the solver node
// wired to a triangulated proxy and the fur node, guide curves bound through field curve nodes, the
// solve grooming the strands along the guide, painted maps and subdivision of the proxy.
#include <gtest/gtest.h>
#include <maya/MCommandResult.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "FieldTestSupport.h"
#include "FurLifeSupport.h"
#include "YMavoFur.h"
#include "YMavoMesh.h"
#include "YMavoStrand.h"
#include "YmMavoFieldCmd.h"
#include "YmMavoFieldCurveNode.h"
#include "YmMavoFieldNode.h"
#include "YmMavoHarmonicSolverCmd.h"

namespace {

MObject nodeNamed(const std::string& name) {
    MSelectionList list;
    MObject o;
    if (list.add(name.c_str())) list.getDependNode(0, o);
    return o;
}

using fieldtest::plugOf;

class FieldCmdTest : public fieldtest::FieldOnFurTest {
protected:
    void SetUp() override {
        FieldOnFurTest::SetUp();
        ASSERT_TRUE(mayasim::registerCommand(YmMavoFieldCmd::cmdString, YmMavoFieldCmd::creator,
                                             YmMavoFieldCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoHarmonicSolverCmd::cmdString, YmMavoHarmonicSolverCmd::creator,
                                             YmMavoHarmonicSolverCmd::syntaxCreator));
    }
    MStatus mel(const std::string& text, std::string* result = nullptr) {
        MCommandResult r;
        const MStatus status = mayasim::executeMel(text, r);
        if (result) {
            MString s;
            r.getResult(s);
            *result = s.asChar();
        }
        return status;
    }
    // A straight degree-1 curve from a to b; its transform's name.
    std::string addCurve(const MPoint& a, const MPoint& b) {
        MPointArray cvs;
        cvs.append(a);
        cvs.append(b);
        MDoubleArray knots;
        knots.append(0.0);
        knots.append(1.0);
        MFnNurbsCurve fn;
        return MFnDependencyNode(fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false)).name().asChar();
    }
    std::string createSolver() {
        std::string field;
        EXPECT_TRUE(mel("ymMavoField -createFieldSolverNode furShape", &field));
        return field;
    }
    YmMavoFieldNode* fieldNode(const std::string& name) {
        return dynamic_cast<YmMavoFieldNode*>(MFnDependencyNode(nodeNamed(name)).userNode());
    }
    MObject proxyOf(const std::string& field) { return plugOf(nodeNamed(field), "fieldInputMesh").source().node(); }
};

}  // namespace

TEST_F(FieldCmdTest, TheCommandsWireSolveAndGroomAlongOneStraightGuide) {
    const std::string field = createSolver();
    ASSERT_NE(fieldNode(field), nullptr) << field;
    // The proxy: a triangulated copy of the fur's mesh named after it, carrying its polygon count.
    const MObject proxy = proxyOf(field);
    ASSERT_FALSE(proxy.isNull());
    MDagPath proxyPath;
    ASSERT_TRUE(MDagPath::getAPathTo(proxy, proxyPath));
    EXPECT_EQ(MFnMesh(proxyPath).numPolygons(), 18);
    EXPECT_EQ(plugOf(proxy, "fieldNode").asInt(), 18);
    MDagPath proxyTransform(proxyPath);
    proxyTransform.pop();
    EXPECT_EQ(std::string(MFnDagNode(proxyTransform).name().asChar()),
              std::string(MFnDagNode(m_meshShape).name().asChar()) + "_fieldProxy");
    MPlugArray furSide;
    plugOf(nodeNamed(field), "furChanged").destinations(furSide);
    ASSERT_EQ(furSide.length(), 1u);
    EXPECT_EQ(furSide[0].node(), m_node);

    const std::string curve = addCurve(MPoint(0.0, 0.5, 0.0), MPoint(1.0, 0.5, 0.0));
    ASSERT_TRUE(mel("ymMavoField -createFieldCurveNode " + field + " " + curve));
    MPlugArray guides;
    plugOf(nodeNamed(field), "fieldCurveArray").elementByLogicalIndex(0).connectedTo(guides, true, false);
    ASSERT_EQ(guides.length(), 1u);
    EXPECT_EQ(MFnDependencyNode(guides[0].node()).typeName(), YmMavoFieldCurveNode::typeName);

    ASSERT_TRUE(plugOf(nodeNamed(field), "bendAngle").setValue(5.0));
    const bool solvedBefore = plugOf(nodeNamed(field), "justSolved").asBool();
    ASSERT_TRUE(mel("ymMavoHarmonicSolver -harmonicFieldSolver " + field));
    EXPECT_NE(plugOf(nodeNamed(field), "justSolved").asBool(), solvedBefore);
    const YMavoTVF::TVF& tvf = fieldNode(field)->tangentField();
    const std::size_t n = const_cast<YMavoTVF::TVF&>(tvf).editMesh().numVertices();
    for (std::size_t v = 0; v < n; ++v) {
        EXPECT_NEAR(tvf.getTangents()[v].x, 1.0f, 1e-4f) << v;
        EXPECT_NEAR(tvf.getTangents()[v].y, 0.0f, 1e-4f) << v;
    }
    pull();
    const YMavoFur& fur = *m_fur->fur(false);
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* s = fur.strand(k);
        if (!s->isEnabled()) continue;
        const Yvec3<float> lean = s->vertices()[s->numVertices() - 1] - s->vertices()[0];
        EXPECT_GT(lean.x, 0.05f * s->length()) << "strand " << k;
        EXPECT_NEAR(lean.y, 0.0f, 1e-4f) << "strand " << k;
    }
    // Clearing lays them straight again.
    ASSERT_TRUE(mel("ymMavoHarmonicSolver -harmonicFieldClear " + field));
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* s = fur.strand(k);
        if (!s->isEnabled()) continue;
        EXPECT_NEAR((s->vertices()[s->numVertices() - 1] - s->vertices()[0]).x, 0.0f, 1e-5f);
    }
}

class FieldOnAMovedMeshTest : public FieldCmdTest {
protected:
    void beforeGrowth() override {
        const double moved[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 0, 0, 1}};
        setTransform(m_meshTransform, moved);
    }
    // A solver whose proxy is the fur's own mesh, with a guide along +x low on the mesh and one along +y at
    // its right, solved; its name.
    std::string solveOnTheFursMesh() {
        const std::string field = createSolver();
        EXPECT_NE(fieldNode(field), nullptr) << field;
        const std::string mesh = MFnDagNode(m_meshShape).name().asChar();
        MPlug input = plugOf(nodeNamed(field), "fieldInputMesh");
        EXPECT_TRUE(mel("disconnectAttr " + std::string(input.source().name().asChar()) + " " + field +
                        ".fieldInputMesh; addAttr -ln fieldNode -at long " + mesh + "; connectAttr " + mesh +
                        ".fieldNode " + field + ".fieldInputMesh"));
        const std::string along = addCurve(MPoint(3.0, 0.1, 0.0), MPoint(4.0, 0.1, 0.0));
        const std::string up = addCurve(MPoint(3.9, 0.0, 0.0), MPoint(3.9, 1.0, 0.0));
        EXPECT_TRUE(mel("ymMavoField -createFieldCurveNode " + field + " " + along));
        EXPECT_TRUE(mel("ymMavoField -createFieldCurveNode " + field + " " + up));
        EXPECT_TRUE(plugOf(nodeNamed(field), "bendAngle").setValue(5.0));
        EXPECT_TRUE(mel("ymMavoHarmonicSolver -harmonicFieldSolver " + field));
        return field;
    }
};

// The fur's own mesh, under a transform that carries it away from its object space, taken as the field's
// proxy: the field is solved where the mesh stands in the scene, which is where the guides are drawn and
// where the strands' roots are looked up. (Its raw points, in object space, lie three units away from both.)
// Two guides at right angles lean the strands near each along it.
TEST_F(FieldOnAMovedMeshTest, AProxyUnderATransformSolvesTheFieldWhereItStands) {
    const std::size_t n = m_fur->fur(false)->numVerticesPerStrand();
    const std::vector<Yvec3<double>> grown = worldPositions();
    for (std::size_t k = 0; k < grown.size(); k += n) ASSERT_GE(grown[k].x, 3.0 - 1e-6) << "grown on the moved mesh";
    const std::string field = solveOnTheFursMesh();
    ASSERT_FALSE(HasFatalFailure());
    pull();
    const std::vector<Yvec3<double>> groomed = worldPositions();
    std::size_t low = 0, right = 0;
    for (std::size_t k = 0; k + n <= groomed.size(); k += n) {
        const Yvec3<double> root = groomed[k], lean = groomed[k + n - 1] - root;
        if (root.y < 0.3 && root.x < 3.6) {
            ++low;
            EXPECT_GT(lean.x, std::fabs(lean.y)) << "strand " << k / n << " near the guide along x";
        } else if (root.x > 3.7 && root.y > 0.4) {
            ++right;
            EXPECT_GT(lean.y, std::fabs(lean.x)) << "strand " << k / n << " near the guide along y";
        }
    }
    EXPECT_GT(low, 0u);
    EXPECT_GT(right, 0u);
}

// The wisp positions with the proxy's normal and the field's tangent where each lies nearest, and the
// proxy's triangulated duplicate: under a copy of its transform, the source left as it was.
TEST_F(FieldOnAMovedMeshTest, WispPositionsGetTheirNormalsAndTangentsAndTheProxyATriangulatedCopy) {
    // Nothing before a proxy is built.
    const MObject bare = mayasim::createNode(YmMavoFieldNode::typeName);
    auto* unbuilt = dynamic_cast<YmMavoFieldNode*>(MFnDependencyNode(bare).userNode());
    ASSERT_NE(unbuilt, nullptr);
    MVectorArray positions, normals, tangents;
    unbuilt->getWispPositionsAndNormals(positions, normals, tangents);
    EXPECT_EQ(positions.length() + normals.length() + tangents.length(), 0u);
    MObject copyTransform;
    MDagPath copy;
    EXPECT_FALSE(unbuilt->buildTempTriangulizedMesh(copyTransform, copy)) << "no mesh connected";

    const std::string field = solveOnTheFursMesh();
    ASSERT_FALSE(HasFatalFailure());
    YmMavoFieldNode* node = fieldNode(field);
    MVectorArray wisps;
    wisps.append(MVector(3.5, 0.1, 0.0));
    wisps.append(MVector(3.9, 0.8, 0.0));
    MFnVectorArrayData data;
    ASSERT_TRUE(plugOf(nodeNamed(field), "wispDensities").setValue(data.create(wisps)));
    plugOf(nodeNamed(field), "wispChanged").asBool();
    node->getWispPositionsAndNormals(positions, normals, tangents);
    ASSERT_EQ(positions.length(), 2u);
    ASSERT_EQ(normals.length(), 2u);
    ASSERT_EQ(tangents.length(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(positions[i], wisps[i]);
        EXPECT_NEAR(std::fabs(normals[i].z), 1.0, 1e-5) << i;
    }
    EXPECT_GT(tangents[0].x, 0.9) << "on the guide along x";
    EXPECT_GT(tangents[1].y, 0.9) << "on the guide along y";

    const MObject source = m_meshShape.node();
    ASSERT_TRUE(node->buildTempTriangulizedMesh(copyTransform, copy));
    ASSERT_TRUE(copy.isValid());
    EXPECT_TRUE(copy.node().hasFn(MFn::kMesh));
    EXPECT_FALSE(copy.node() == source);
    EXPECT_TRUE(MFnDagNode(copy).parent(0) == copyTransform);
    EXPECT_EQ(copy.inclusiveMatrix()(3, 0), 3.0) << "under a copy of the mesh's transform";
    MFnMesh made(copy), original(m_meshShape);
    EXPECT_EQ(original.numPolygons(), 9) << "the source keeps its quads";
    EXPECT_EQ(made.numPolygons(), 18);
    for (int f = 0; f < made.numPolygons(); ++f) EXPECT_EQ(made.polygonVertexCount(f), 3) << f;
    MPointArray a, b;
    ASSERT_TRUE(made.getPoints(a, MSpace::kWorld));
    ASSERT_TRUE(original.getPoints(b, MSpace::kWorld));
    ASSERT_EQ(a.length(), b.length());
    for (unsigned i = 0; i < a.length(); ++i) EXPECT_EQ(a[i], b[i]) << i;
}

TEST_F(FieldCmdTest, TheSolverTakesTheNextFreeElementOfTheFursChangeArray) {
    // Another tool's connection holds element 0; the solver must not replace it.
    const MObject other = mayasim::createNode(YmMavoFieldNode::typeName);
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(plugOf(other, "furChanged"), plug("furChanged").elementByLogicalIndex(0)));
    ASSERT_TRUE(mod.doIt());
    const std::string field = createSolver();
    MPlugArray sources;
    plug("furChanged").elementByLogicalIndex(0).connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0].node(), other);
    MPlugArray furSide;
    plugOf(nodeNamed(field), "furChanged").destinations(furSide);
    ASSERT_EQ(furSide.length(), 1u);
    EXPECT_EQ(furSide[0].logicalIndex(), 1u);
}

TEST_F(FieldCmdTest, SelectionErrorsAndAMissingFlagFail) {
    expectError("ymMavoField --  please select a Fur node node or a mesh node ! ");
    expectError("ymMavoField --  please select a curve and a field node! ");
    expectError("ymMavoField --  please select a ymMavoFieldNode! ");
    // A line with no operation fails and says so.
    expectError("ymMavoField -- no operation given: use -createFieldSolverNode, -createFieldCurveNode, "
                "-subdivideMesh, -createPaintableMesh or -help.");
    EXPECT_FALSE(mel("select -cl; ymMavoField -createFieldSolverNode"));
    EXPECT_FALSE(mel("select -cl; ymMavoField -createFieldCurveNode"));
    EXPECT_FALSE(mel("ymMavoField -createPaintableMesh FollicleAngle furShape"));
    EXPECT_FALSE(mel("ymMavoField furShape")) << "no operation";
    mayasim::clearMessages();
    EXPECT_TRUE(mel("ymMavoField -help"));
    const std::vector<std::string> info = mayasim::messageTexts(mayasim::MessageKind::Info);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back().substr(0, 13), "ymMavoField\n\n");
    EXPECT_EQ(info.back().substr(info.back().size() - 19), "\"ymMavoFieldSolve1\"");
    // Selecting a fur node for the solver does nothing and succeeds.
    EXPECT_TRUE(mel("ymMavoHarmonicSolver -hfs furShape"));
}

TEST_F(FieldCmdTest, PaintableMapsStartAtOneAndAreResetWhenMadeAgain) {
    const std::string field = createSolver();
    ASSERT_TRUE(mel("ymMavoField -createPaintableMesh FollicleAngle " + field));
    const MObject proxy = proxyOf(field);
    MPlug map = plugOf(proxy, "FollicleAngle");
    ASSERT_FALSE(map.isNull());
    MObject data;
    ASSERT_TRUE(map.getValue(data));
    const MDoubleArray values = MFnDoubleArrayData(data).array();
    EXPECT_EQ(values.length(), 16u);
    for (unsigned i = 0; i < values.length(); ++i) EXPECT_EQ(values[i], 1.0);
    MPlugArray dest;
    map.destinations(dest);
    ASSERT_EQ(dest.length(), 1u);
    EXPECT_EQ(std::string(MFnAttribute(dest[0].attribute()).name().asChar()), "paintedFollicleAngle");
    // Painted values, then the map made again: reset to 1 and connected again.
    MFnDoubleArrayData fn;
    ASSERT_TRUE(map.setValue(fn.create(MDoubleArray(16, 0.25))));
    ASSERT_TRUE(mel("ymMavoField -createPaintableMesh FollicleAngle " + field));
    ASSERT_TRUE(map.getValue(data));
    EXPECT_EQ(MFnDoubleArrayData(data).array()[3], 1.0);
    map.destinations(dest);
    EXPECT_EQ(dest.length(), 1u);
}

TEST_F(FieldCmdTest, SubdivisionDividesOnlyFacesLargerThanTheThreshold) {
    const std::string field = createSolver();
    const MObject proxy = proxyOf(field);
    // Each proxy triangle covers 1/18; below 0.001 nothing changes.
    ASSERT_TRUE(plugOf(nodeNamed(field), "faceArea").setValue(0.0005));
    ASSERT_TRUE(mel("ymMavoField -subdivideMesh " + field));
    EXPECT_EQ(plugOf(proxy, "fieldNode").asInt(), 18);
    // Every face above the threshold: divided, triangulated, the new count on fieldNode.
    ASSERT_TRUE(plugOf(nodeNamed(field), "faceArea").setValue(0.02));
    ASSERT_TRUE(mel("ymMavoField -subdivideMesh " + field));
    const MObject after = proxyOf(field);
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(after, path));
    const int polygons = MFnMesh(path).numPolygons();
    EXPECT_GT(polygons, 18);
    EXPECT_EQ(plugOf(after, "fieldNode").asInt(), polygons);
    // All faces now below a large threshold: refused with the largest face named.
    expectError("No faces met the face area selection criteria of 0.5");
    expectError("The largest face on the mesh is 0.00925926");
    ASSERT_TRUE(plugOf(nodeNamed(field), "faceArea").setValue(0.5));
    EXPECT_FALSE(mel("ymMavoField -subdivideMesh " + field));
    EXPECT_EQ(plugOf(after, "fieldNode").asInt(), polygons);
}
