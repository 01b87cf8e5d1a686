// ymMavoCurves from MEL: a share of a fur node's strands as cubic curves under a group, through each
// strand's root and tip; the density map read in world space on a moved groom; undo that refuses when
// the groups were changed; the argument rules; the cull of clump curves by selected faces on a moved
// groom, with its undo and redo; CV counts no memory can hold.
#include <gtest/gtest.h>
#include <mavotest/AddressSpaceLimit.h>

#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MItDag.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>

#include <memory>

#include "CommandTestSupport.h"
#include "YMavoFurGrowth.h"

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

// A CV count whose curves this process cannot hold is refused before any node enters the scene: the
// error, the command's failure, and the scene and the undo queue as they were. The second count is the
// least that overflows this machine's memory with one curve per strand of this groom.
TEST_F(CurvesCommandTest, CVCountsNoMemoryCanHoldAreRefusedWithTheSceneUnchanged) {
    const std::string select = "select -r " + transformName() + "; ";
    auto limit = std::make_unique<mavotest::ScopedAddressSpaceLimit>(std::uint64_t(1) << 30);
    ASSERT_TRUE(limit->set());
    const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
    ASSERT_GT(bound, 0u);
    const std::uint64_t least = bound / (groom().numStrands() * (sizeof(MPoint) + sizeof(double))) + 1;
    std::vector<std::string> counts = {"2000000000"};
    if (least <= 2147483647u) counts.push_back(std::to_string(least));
    const std::string before = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    for (const std::string& cvs : counts) {
        SCOPED_TRACE(cvs);
        mayasim::clearMessages();
        // More curves than strands: every strand is chosen.
        EXPECT_FALSE(
            mel(select + "ymMavoCurves -convertUsingCurveCount 100 -numCVs " + cvs + " " + shapeName()));
        EXPECT_NE(errors().find("ymMavoCurves -- " + std::to_string(groom().numStrands()) + " curves of " +
                                cvs + " CVs need at least "),
                  std::string::npos)
            << errors();
        EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty())
            << "no exception reached the host";
        EXPECT_TRUE(curveShapes().empty());
        EXPECT_EQ(sceneText(), before);
        EXPECT_EQ(mayasim::undoQueuePosition(), steps);
    }
    limit.reset();
    ASSERT_TRUE(mel(select + "ymMavoCurves -convertUsingCurveCount 100 -numCVs 1000 " + shapeName()));
    EXPECT_EQ(curveShapes().size(), groom().numStrands());
    for (const MObject& shape : curveShapes()) EXPECT_EQ(MFnNurbsCurve(shape).numCVs(), 1000);
}

TEST_F(CurvesCommandTest, TheCullKeepsTheClumpsWhoseCurveStartsOnASelectedFaceAndUndoGivesThemBack) {
    // The groom in play on a moved mesh: the stored curves are in world space, the groom's surface in
    // its own, so a cull that compared them unconverted would find the wrong faces.
    playMoved();
    const std::string mesh = MFnDagNode(m_meshTransform).name().asChar();
    // One clump on each of the grid's nine faces, rooted at the face's centre in world space, and one
    // clump whose curve has no points.
    std::vector<std::vector<unsigned long>> clumps;
    std::vector<std::vector<Yvec3<float>>> curves;
    for (MItMeshPolygon face(m_meshShape); !face.isDone(); face.next()) {
        const MPoint c = face.center(MSpace::kWorld);
        const unsigned long f = face.index();
        clumps.push_back({f, f + 10});
        curves.push_back({Yvec3<float>(float(c.x), float(c.y), float(c.z)),
                          Yvec3<float>(float(c.x), float(c.y), float(c.z) + 1.0f)});
    }
    ASSERT_EQ(clumps.size(), 9u);
    clumps.push_back({99});
    curves.push_back({});
    ASSERT_TRUE(m_fur->clumps(clumps, MString(), nullptr));
    ASSERT_TRUE(m_fur->clumpCurves(curves, MString(), nullptr));
    ASSERT_TRUE(m_fur->clumps(clumps, MString("front"), nullptr));
    ASSERT_TRUE(m_fur->clumpCurves(curves, MString("front"), nullptr));
    const auto region = [&](const char* name) {
        return std::make_pair(m_fur->clumps(MString(name), nullptr), m_fur->clumpCurves(MString(name), nullptr));
    };
    const auto before = region("");
    // The empty clump curve is read back as one (its count is stored).
    ASSERT_EQ(before.first.size(), 10u);
    const std::string sceneBefore = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("select -r " + mesh + ".f[1] " + mesh + ".f[4:5]; ymMavoCurves -ccf"));
    EXPECT_TRUE(errors().empty()) << errors();
    const auto after = region("");
    ASSERT_EQ(after.first.size(), 3u);
    const std::size_t kept[] = {1, 4, 5};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(after.first[k], clumps[kept[k]]);
        EXPECT_EQ(after.second[k].size(), 2u);
    }
    EXPECT_EQ(region("front"), before) << "another region is left alone";
    const std::string sceneAfter = sceneText();
    // Undo gives the stored clumps back, redo trims them again.
    ASSERT_EQ(mayasim::undoQueuePosition(), steps + 1);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(region(""), before);
    EXPECT_EQ(sceneText(), sceneBefore);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(region(""), after);
    EXPECT_EQ(sceneText(), sceneAfter);
    EXPECT_EQ(errors().find("Cannot"), std::string::npos) << errors();

    // A named region; a conversion flag given with the cull converts nothing.
    ASSERT_TRUE(mel("select -r " + mesh + ".f[0]; ymMavoCurves -ccr 0.5 -ccf -crn \"front\""));
    EXPECT_TRUE(curveShapes().empty());
    ASSERT_EQ(region("front").first.size(), 1u);
    EXPECT_EQ(region("front").first[0], clumps[0]);
    EXPECT_EQ(region(""), after);

    // A whole mesh, a fur node alone, or faces of a mesh that feeds no fur: nothing changes and no
    // undo step is left.
    const std::size_t queued = mayasim::undoQueuePosition();
    const MObject other = makeGrid(2);
    const std::string otherName = MFnDagNode(other).name().asChar();
    const std::string stillWithOther = sceneText();
    for (const std::string& selection : {"select -r " + mesh, "select -r " + transformName(),
                                         "select -r " + otherName + ".f[0:3]"}) {
        SCOPED_TRACE(selection);
        ASSERT_TRUE(mel(selection + "; ymMavoCurves -ccf"));
        EXPECT_EQ(sceneText(), stillWithOther);
        EXPECT_EQ(mayasim::undoQueuePosition(), queued);
    }
    EXPECT_TRUE(errors().empty()) << errors();

    // Clumps and curves that disagree in count are reported and left alone.
    ASSERT_TRUE(m_fur->clumps(clumps, MString("front"), nullptr));
    ASSERT_TRUE(m_fur->clumpCurves(std::vector<std::vector<Yvec3<float>>>(curves.begin(), curves.begin() + 4),
                                   MString("front"), nullptr));
    const auto mismatched = region("front");
    ASSERT_TRUE(mel("select -r " + mesh + ".f[0:8]; ymMavoCurves -ccf -crn \"front\""));
    EXPECT_NE(errors().find("ymMavoCurves -- Fur node has mismatch between number of clumps (10) and number of clump "
                            "curves (4)\n"),
              std::string::npos)
        << errors();
    EXPECT_EQ(region("front"), mismatched);
}

}  // namespace
