// ymMavoCurves from MEL: a share of a fur node's strands as cubic curves under a group, through each
// strand's root and tip; the density map read in world space on a moved groom; undo that refuses when
// the groups were changed; the argument rules.
#include <gtest/gtest.h>

#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MItDag.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>

#include "CommandTestSupport.h"

namespace {

class CurvesCommandTest : public commandtest::CommandTest {
protected:
    std::vector<MObject> curveShapes() {
        std::vector<MObject> out;
        for (MItDag it(MItDag::kDepthFirst, MFn::kNurbsCurve); !it.isDone(); it.next()) out.push_back(it.currentItem());
        return out;
    }
    bool exists(const std::string& name) {
        MCommandResult r;
        int yes = 0;
        return mayasim::executeMel("objExists " + name, r) && r.getResult(yes) && yes == 1;
    }
};

TEST_F(CurvesCommandTest, AShareOfTheStrandsBecomesCurvesThroughTheirRootsAndTips) {
    const std::size_t n = groom().numStrands();
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("select -r " + transformName() + " " + shapeName() + "; ymMavoCurves -ccr 0.5"));
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    std::vector<std::size_t> expected;
    for (const YMavoStrand* s : groom().strands())
        if (s->isEnabled() && s->index() < std::size_t(0.5f * float(n))) expected.push_back(s->index());
    ASSERT_FALSE(expected.empty());
    const std::string base = transformName();
    ASSERT_TRUE(exists(base + "_group"));
    MSelectionList groups;
    ASSERT_TRUE(groups.add(MString((base + "_group").c_str())));
    MObject group;
    ASSERT_TRUE(groups.getDependNode(0, group));
    for (const MObject& shape : curveShapes()) EXPECT_EQ(MFnDagNode(MFnDagNode(shape).parent(0)).parent(0), group);
    const std::vector<MObject> shapes = curveShapes();
    ASSERT_EQ(shapes.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const std::string name = base + "_curveShape" + std::to_string(k + 1);
        ASSERT_TRUE(exists(name)) << name;
        MSelectionList list;
        list.add(MString(name.c_str()));
        MObject shape;
        ASSERT_TRUE(list.getDependNode(0, shape));
        MFnNurbsCurve curve(shape);
        EXPECT_EQ(curve.degree(), 3);
        const YMavoStrand& strand = *groom().strand(expected[k]);
        EXPECT_EQ(std::size_t(curve.numCVs()), strand.numVertices());
        MPoint start, end;
        double t0 = 0, t1 = 0;
        ASSERT_TRUE(curve.getKnotDomain(t0, t1));
        ASSERT_TRUE(curve.getPointAtParam(t0, start));
        ASSERT_TRUE(curve.getPointAtParam(t1, end));
        const Yvec3<float> root = strand.vertices()[0], tip = strand.vertices()[strand.numVertices() - 1];
        EXPECT_LT(start.distanceTo(MPoint(root.x, root.y, root.z)), 1e-5);
        EXPECT_LT(end.distanceTo(MPoint(tip.x, tip.y, tip.z)), 1e-5);
    }
    // Undo removes the groups and curves; redo brings them back.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(curveShapes().empty());
    EXPECT_FALSE(exists(base + "_group"));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(curveShapes().size(), expected.size());
    // A transform parented under the group afterwards: undo refuses and leaves everything.
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n extra -p " + base + "_group", false));
    mavotest::MessageCapture capture;
    EXPECT_FALSE(mayasim::undo());
    EXPECT_EQ(capture.errors(), "ymMavoCurves -- Cannot undo this operation.\n");
    EXPECT_EQ(curveShapes().size(), expected.size());
}

TEST_F(CurvesCommandTest, TheDensityMapIsReadAtTheVertexNearestEachRootInWorldSpace) {
    playMoved();
    // Weight 0 on every vertex of the left half of the grid (x < 0.5 in the mesh's own space), 1 elsewhere.
    MFnMesh mesh(m_meshShape);
    MPointArray local;
    mesh.getPoints(local, MSpace::kObject);
    MDoubleArray weights;
    for (unsigned v = 0; v < local.length(); ++v) weights.append(local[v].x < 0.5 ? 0.0 : 1.0);
    weights.remove(weights.length() - 1);  // one short: the last vertex has no weight
    MFnTypedAttribute typed;
    MFnDependencyNode meshNode(m_meshShape.node());
    ASSERT_TRUE(meshNode.addAttribute(typed.create("CurveDensityMap", "cdm", MFnData::kDoubleArray)));
    MFnDoubleArrayData data;
    ASSERT_TRUE(meshNode.findPlug("CurveDensityMap", true).setValue(data.create(weights)));
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoCurves -ccr 1"));
    // Brute force over the mesh's world-space vertices: a strand is left out when the vertex nearest its
    // world-space root has weight 0; the last vertex, past the map's end, has no weight and keeps its
    // strands.
    MPointArray world;
    mesh.getPoints(world, MSpace::kWorld);
    std::size_t expected = 0;
    for (const YMavoStrand* s : groom().strands()) {
        if (!s->isEnabled()) continue;
        const Yvec3<float> r = s->getVertexWorld(0).position;
        unsigned best = 0;
        double bestDistance = 1e300;
        for (unsigned v = 0; v < world.length(); ++v) {
            const double d = MPoint(r.x, r.y, r.z).distanceTo(world[v]);
            if (d < bestDistance) bestDistance = d, best = v;
        }
        if (best >= weights.length() || weights[best] > 0.5) ++expected;
    }
    const std::vector<MObject> shapes = curveShapes();
    EXPECT_EQ(shapes.size(), expected);
    EXPECT_GT(expected, 0u);
    EXPECT_LT(expected, groom().numStrands());
}

TEST_F(CurvesCommandTest, ArgumentRules) {
    const std::string select = "select -r " + transformName() + "; ";
    mayasim::clearMessages();
    EXPECT_FALSE(mel(select + "ymMavoCurves -ccr 0.2 -ccc 10"));
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
              std::vector<std::string>{"Only one operation can be executed at a time."});
    mayasim::clearMessages();
    EXPECT_FALSE(mel(select + "ymMavoCurves -ncv 6"));
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
              std::vector<std::string>{"The -numCVs option must be used with -convertUsingCurveRatio, "
                                       "-convertUsingCurveDensity, or -convertUsingCurveCount."});
    mayasim::clearMessages();
    EXPECT_TRUE(mel(select + "ymMavoCurves"));
    ASSERT_EQ(hostInfos().size(), 1u);
    EXPECT_EQ(hostInfos()[0].substr(0, 14), "ymMavoCurves\n\n");
    EXPECT_TRUE(curveShapes().empty());
    // -ncv 6 gives six control points whatever the strands hold; a zero density on a groom of any
    // density chooses nothing but still makes the group.
    ASSERT_TRUE(mel(select + "ymMavoCurves -ccc 3 -ncv 6"));
    for (const MObject& shape : curveShapes()) EXPECT_EQ(MFnNurbsCurve(shape).numCVs(), 6);
    EXPECT_FALSE(curveShapes().empty());
}

}  // namespace
