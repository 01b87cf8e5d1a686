// The field node on a fur node grown on a flat grid (z = 0): one straight guide curve
// gives its direction everywhere, the fur node's tools stage grooms the strands along it, and the
// node survives its fur node's deletion and unreadable curves.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include "FieldTestSupport.h"
#include "FurLifeSupport.h"
#include "YMavoFur.h"
#include "YMavoMesh.h"
#include "YMavoStrand.h"
#include "YmMavoFieldCurveNode.h"
#include "YmMavoFieldNode.h"

#include <cmath>

namespace {

using fieldtest::plugOf;

class FieldNodeTest : public fieldtest::FieldNodeOnFurTest {};

}  // namespace

TEST_F(FieldNodeTest, OneStraightGuideGivesItsDirectionEverywhereAndTheStrandsLeanAlongIt) {
    wireFurAndProxy();
    addGuide(MPoint(0.0, 0.5, 0.0), MPoint(1.0, 0.5, 0.0), 0);
    ASSERT_TRUE(field().solveTangentVectorFields());
    ASSERT_TRUE(field().fieldSolved());
    const YMavoTVF::TVF& tvf = field().tangentField();
    const std::size_t n = const_cast<YMavoTVF::TVF&>(tvf).editMesh().numVertices();
    ASSERT_EQ(n, 16u);
    for (std::size_t v = 0; v < n; ++v) {
        const Yvec3<float> t = tvf.getTangents()[v];
        EXPECT_NEAR(t.x, 1.0f, 1e-4f) << "vertex " << v;
        EXPECT_NEAR(t.y, 0.0f, 1e-4f) << "vertex " << v;
        EXPECT_NEAR(t.z, 0.0f, 1e-4f) << "vertex " << v;
    }

    const YMavoFur& fur = *m_fur->fur(false);
    std::vector<Yvec3<float>> before;
    for (std::size_t k = 0; k < fur.numStrands(); ++k) before.push_back(fur.strand(k)->vertices()[0]);
    // A gentle bend, so that no strand curls past the horizontal.
    ASSERT_TRUE(plugOf(m_field, "bendAngle").setValue(5.0));
    touchSolved();
    pull();
    EXPECT_EQ(field().strandTangentMap().size(), fur.numEnabledStrands());
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* s = fur.strand(k);
        if (!s->isEnabled()) continue;
        const Yvec3<float>* p = s->vertices();
        const Yvec3<float> lean = p[s->numVertices() - 1] - p[0];
        EXPECT_EQ(p[0], before[k]) << "roots stay";
        EXPECT_GT(lean.x, 0.05f * s->length()) << "strand " << k << " leans along +x";
        EXPECT_NEAR(lean.y, 0.0f, 1e-4f) << "strand " << k;
        EXPECT_GT(lean.z * s->rootSubdMatrix().yAxis.z, 0.0f) << "strand " << k << " stays on its normal's side";
    }

    // Grooming again with the same inputs gives the same strands.
    std::vector<Yvec3<float>> groomed;
    for (std::size_t k = 0; k < fur.numStrands(); ++k)
        groomed.insert(groomed.end(), fur.strand(k)->vertices(), fur.strand(k)->vertices() + fur.strand(k)->numVertices());
    touchSolved();
    pull();
    std::size_t at = 0;
    for (std::size_t k = 0; k < fur.numStrands(); ++k)
        for (std::size_t i = 0; i < fur.strand(k)->numVertices(); ++i, ++at)
            EXPECT_LT(y_length(fur.strand(k)->vertices()[i] - groomed[at]), 1e-5f);

    // Clearing lays the strands straight along their normals again.
    ASSERT_TRUE(field().clearFields());
    EXPECT_TRUE(field().strandTangentMap().empty());
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* s = fur.strand(k);
        if (!s->isEnabled()) continue;
        const Yvec3<float> lean = s->vertices()[s->numVertices() - 1] - s->vertices()[0];
        EXPECT_NEAR(lean.x, 0.0f, 1e-5f);
        EXPECT_NEAR(lean.y, 0.0f, 1e-5f);
    }
}

TEST_F(FieldNodeTest, ACurveThatCannotBeReadAddsNoConstraint) {
    wireFurAndProxy();
    const MObject empty = addCurveNode(0);
    std::vector<Yvec3<float>> points(3, Yvec3<float>(1, 2, 3));
    EXPECT_FALSE(dynamic_cast<YmMavoFieldCurveNode*>(MFnDependencyNode(empty).userNode())->sampleCurve(points, 100));
    EXPECT_TRUE(points.empty());
    // The solve goes on unconstrained.
    EXPECT_TRUE(field().solveTangentVectorFields());
    // A readable curve samples its ends exactly.
    const MObject guide = addGuide(MPoint(0.0, 0.0, 0.0), MPoint(3.0, 0.0, 0.0), 1);
    auto* node = dynamic_cast<YmMavoFieldCurveNode*>(MFnDependencyNode(guide).userNode());
    ASSERT_TRUE(node->sampleCurve(points, 2));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], Yvec3<float>(0, 0, 0));
    EXPECT_EQ(points[1], Yvec3<float>(3, 0, 0));
    EXPECT_FALSE(node->sampleCurve(points, 1));
    // curveChanged flips at every evaluation.
    const bool first = plugOf(guide, "curveChanged").asBool();
    ASSERT_TRUE(plugOf(guide, "tangentAngle").setValue(10.0));
    EXPECT_NE(plugOf(guide, "curveChanged").asBool(), first);
}

TEST_F(FieldNodeTest, DeletingTheFurNodeLeavesTheFieldNodeWithoutAFur) {
    wireFurAndProxy();
    addGuide(MPoint(0.0, 0.5, 0.0), MPoint(1.0, 0.5, 0.0), 0);
    ASSERT_TRUE(field().solveTangentVectorFields());
    touchSolved();
    pull();
    ASSERT_NE(field().findFurByConnection(), nullptr);
    MDGModifier mod;
    ASSERT_TRUE(mod.deleteNode(m_node));
    ASSERT_TRUE(mod.doIt());
    m_fur = nullptr;
    EXPECT_EQ(field().findFurByConnection(), nullptr);
    // Evaluating the grooming output and solving touch no fur.
    MStatus status;
    plugOf(m_field, "furChanged").asBool(&status);
    EXPECT_TRUE(status) << "not connected: nothing to groom";
    EXPECT_EQ(field().clearFields(), MStatus::kSuccess);
    EXPECT_NE(field().solveTangentVectorFields(), MStatus::kSuccess) << "no fur to solve for";
}

TEST_F(FieldNodeTest, TheMeshOnlyModePublishesNoUnsolvedField) {
    // No fur connected: the solve cannot run, so no tangents are published.
    connect(plugOf(m_meshShape.node(), "worldMesh").elementByLogicalIndex(0), plugOf(m_field, "originalMesh"));
    addGuide(MPoint(0.0, 0.5, 0.0), MPoint(1.0, 0.5, 0.0), 0);
    const MObject data = plugOf(m_field, "vertexTangentArray").asMObject();
    EXPECT_TRUE(field().tangentField().hasMesh()) << "the proxy is built from the original mesh";
    EXPECT_FALSE(field().fieldSolved());
    EXPECT_TRUE(data.isNull() || MFnVectorArrayData(data).length() == 0u) << "tangents of an unsolved field";
}

TEST_F(FieldNodeTest, ADensityChangedAfterTheSolveRefusesToGroom) {
    wireFurAndProxy();
    addGuide(MPoint(0.0, 0.5, 0.0), MPoint(1.0, 0.5, 0.0), 0);
    ASSERT_TRUE(field().solveTangentVectorFields());
    m_fur->fur(false)->density() += 1.0f;
    MStatus status;
    touchSolved();
    plugOf(m_field, "furChanged").asBool(&status);
    EXPECT_FALSE(status);
    m_fur->fur(false)->density() -= 1.0f;
}

TEST_F(FieldNodeTest, WispCurvesAreLaidAlongTheNormalAndTiltedTowardTheField) {
    wireFurAndProxy();
    addGuide(MPoint(0.0, 0.5, 0.0), MPoint(1.0, 0.5, 0.0), 0);
    // A wisp curve of three CVs starting on the grid, bent.
    MPointArray cvs;
    cvs.append(MPoint(0.5, 0.5, 0.0));
    cvs.append(MPoint(0.7, 0.5, 0.3));
    cvs.append(MPoint(0.6, 0.9, 0.5));
    MDoubleArray knots;
    for (double k : {0.0, 1.0, 2.0}) knots.append(k);
    MFnNurbsCurve fn;
    const MObject wisp = MFnDagNode(fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false)).child(0);
    // The node reaches the curve through any attribute its wispCurves element drives.
    MFnNumericAttribute numeric;
    ASSERT_TRUE(MFnDependencyNode(wisp).addAttribute(numeric.create("fieldWisp", "fwp", MFnNumericData::kInt, 0.0)));
    connect(plugOf(m_field, "wispCurves").elementByLogicalIndex(0), plugOf(wisp, "fieldWisp"));
    // Without a solve no wisp is known and re-laying does nothing.
    field().setWispCurveLength(2.5);
    MPointArray now;
    ASSERT_TRUE(MFnNurbsCurve(wisp).getCVs(now));
    EXPECT_EQ(now[2], cvs[2]);
    ASSERT_TRUE(field().solveTangentVectorFields());
    ASSERT_TRUE(field().updateGuideCurves());
    ASSERT_EQ(field().wispGuideCurves().size(), 1u);
    const MVector normal = field().wispGuideCurves()[0].meshNormal;
    EXPECT_NEAR(std::fabs(normal.z), 1.0, 1e-5);
    field().setWispCurveLength(2.5);
    ASSERT_TRUE(MFnNurbsCurve(wisp).getCVs(now));
    ASSERT_EQ(now.length(), 3u);
    EXPECT_EQ(now[0], cvs[0]) << "the first control point stays";
    EXPECT_NEAR((now[2] - now[0]).length(), 2.5, 1e-9);
    EXPECT_NEAR(((now[2] - now[0]).normal() - normal).length(), 0.0, 1e-9);
    // Tilted by 30 degrees toward the field (+x), keeping the length.
    field().setWispCurveFollicalAngle(30.0);
    ASSERT_TRUE(MFnNurbsCurve(wisp).getCVs(now));
    const MVector d = (now[2] - now[0]).normal();
    EXPECT_NEAR(d * normal, std::cos(30.0 * M_PI / 180.0), 1e-5);
    EXPECT_NEAR(d.x, std::sin(30.0 * M_PI / 180.0), 1e-5) << "toward the field direction";
    EXPECT_NEAR((now[2] - now[0]).length(), 2.5, 1e-3);
}

// A wisp curve under a transform of its own (turned a quarter about x and moved): its root is looked up on
// the proxy where it stands in the scene, and it is re-laid along the proxy's normal there, in the scene.
TEST_F(FieldNodeTest, AWispCurveUnderATransformStandsAlongTheNormalWhereItIsInTheScene) {
    wireFurAndProxy();
    addGuide(MPoint(0.0, 0.5, 0.0), MPoint(1.0, 0.5, 0.0), 0);
    // World = (x + 5, -z, y): raw points (-4.5, 0, -0.5) start at (0.5, 0.5, 0) on the grid.
    MPointArray cvs;
    cvs.append(MPoint(-4.5, 0.0, -0.5));
    cvs.append(MPoint(-4.3, 0.3, -0.5));
    cvs.append(MPoint(-4.4, 0.5, -0.9));
    MDoubleArray knots;
    for (double k : {0.0, 1.0, 2.0}) knots.append(k);
    MFnNurbsCurve fn;
    const MObject transform = fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false);
    const double turned[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {5, 0, 0, 1}};
    setTransform(transform, turned);
    const MObject wisp = MFnDagNode(transform).child(0);
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(wisp, path));
    MPointArray world;
    ASSERT_TRUE(MFnNurbsCurve(path).getCVs(world, MSpace::kWorld));
    ASSERT_LT((world[0] - MPoint(0.5, 0.5, 0.0)).length(), 1e-12);
    MFnNumericAttribute numeric;
    ASSERT_TRUE(MFnDependencyNode(wisp).addAttribute(numeric.create("fieldWisp", "fwp", MFnNumericData::kInt, 0.0)));
    connect(plugOf(m_field, "wispCurves").elementByLogicalIndex(0), plugOf(wisp, "fieldWisp"));
    ASSERT_TRUE(field().solveTangentVectorFields());
    ASSERT_TRUE(field().updateGuideCurves());
    ASSERT_EQ(field().wispGuideCurves().size(), 1u);
    field().setWispCurveLength(2.0);
    ASSERT_TRUE(MFnNurbsCurve(path).getCVs(world, MSpace::kWorld));
    ASSERT_EQ(world.length(), 3u);
    EXPECT_LT((world[0] - MPoint(0.5, 0.5, 0.0)).length(), 1e-9) << "the first control point stays";
    const MVector up = world[2] - world[0];
    EXPECT_NEAR(up.length(), 2.0, 1e-6);
    EXPECT_NEAR(std::fabs(up.z), 2.0, 1e-5) << "along the grid's normal in the scene";
    // Tilted by 30 degrees toward the field, +x in the scene.
    field().setWispCurveFollicalAngle(30.0);
    ASSERT_TRUE(MFnNurbsCurve(path).getCVs(world, MSpace::kWorld));
    const MVector d = (world[2] - world[0]).normal();
    EXPECT_NEAR(d.x, std::sin(30.0 * M_PI / 180.0), 1e-5);
    EXPECT_NEAR(std::fabs(d.z), std::cos(30.0 * M_PI / 180.0), 1e-5);
}

TEST_F(FieldNodeTest, SavedStrandTangentsReadBackWithinTheFursStrands) {
    wireFurAndProxy();
    addGuide(MPoint(0.0, 0.5, 0.0), MPoint(1.0, 0.5, 0.0), 0);
    ASSERT_TRUE(field().solveTangentVectorFields());
    touchSolved();
    pull();
    const auto groomed = field().strandTangentMap();
    ASSERT_FALSE(groomed.empty());
    ASSERT_TRUE(field().writeStrandTangentMap());
    ASSERT_TRUE(field().readStrandTangentMap());
    EXPECT_EQ(field().strandTangentMap(), groomed);
    // An index past the strands, a negative one and a repeat add nothing.
    const std::size_t count = m_fur->fur(false)->numStrands();
    MIntArray indices;
    for (int i : {int(count), -1, 0, 0}) indices.append(i);
    MVectorArray tangents;
    for (int i = 0; i < 4; ++i) tangents.append(MVector(double(i), 0.0, 0.0));
    MFnIntArrayData ints;
    ASSERT_TRUE(plugOf(m_field, "strandIndex").setValue(ints.create(indices)));
    MFnVectorArrayData vectors;
    ASSERT_TRUE(plugOf(m_field, "strandTangent").setValue(vectors.create(tangents)));
    ASSERT_TRUE(field().readStrandTangentMap());
    ASSERT_EQ(field().strandTangentMap().size(), 1u);
    EXPECT_EQ(field().strandTangentMap().at(0).x, 2.0) << "the first entry for a strand wins";
}
