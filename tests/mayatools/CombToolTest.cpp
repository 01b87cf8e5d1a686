// The comb: its per-element maths, and its tool command on an orthographic view where one pixel is 0.01
// units, on the bent groom and on a 5-CV curve.
#include "StrokeSupport.h"

#include <maya/MCommandResult.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MItCurveCV.h>
#include <maya/MObjectArray.h>
#include <maya/MPointArray.h>

#include <omp.h>

#include "YGLMavoFur.h"
#include "YMavoStrandCombing.h"

namespace tooltest {
namespace {

using namespace YMavoStrandCombing;

TEST(CombMath, ElementWeightsByBrushPullAndElementMode) {
    struct Case {
        const char* what;
        float radius, fallOff;
        int pull, element;
        double dx, dy;  // element minus cursor, pixels
        float deltaX;   // stroke direction along x
        bool use;
        float g;
    };
    const Case cases[] = {
        {"inside, no band", 10, 0, Both, 0, 6, 0, 1, true, 1.0f},
        {"outside, no band", 10, 0, Both, 0, 11, 0, 1, false, 0.0f},
        {"inner radius of the band", 10, 10, Both, 0, 10, 0, 1, true, 1.0f},
        {"middle of the band", 10, 10, Both, 0, 15, 0, 1, true, 0.5f},
        {"beyond the band", 10, 10, Both, 0, 20.5, 0, 1, false, 0.0f},
        {"front skips behind", 10, 0, Front, 0, -3, 0, 1, false, 0.0f},
        {"back skips ahead", 10, 0, Back, 0, 3, 0, 1, false, 0.0f},
        {"front combs dot 0", 10, 0, Front, 0, 0, 3, 1, true, 1.0f},
        {"back combs dot 0", 10, 0, Back, 0, 0, 3, 1, true, 1.0f},
        {"element mode 1 ignores the pull", 10, 0, Front, 1, -3, 0, 1, true, 1.0f},
        {"element mode 1 ignores the radius", 10, 0, Both, 1, 500, 0, 1, true, 1.0f},
        {"strands take only mode 1", 10, 0, Both, 2, 500, 0, 1, false, 0.0f},
    };
    for (const Case& c : cases) {
        Brush b;
        b.radius = c.radius;
        b.fallOff = c.fallOff;
        b.pullMode = c.pull;
        b.elementMode = c.element;
        const ElementWeight w = elementWeight(b, Yvec2<double>(c.dx, c.dy), Yvec2<float>(c.deltaX, 0.0f));
        EXPECT_EQ(w.use, c.use) << c.what;
        if (c.use) {
            EXPECT_NEAR(w.g, c.g, 1e-6f) << c.what;
        }
    }
}

TEST(CombMath, StrengthCurveAlongCurveWeightAndMessOffsets) {
    EXPECT_FLOAT_EQ(strengthCurve(1.0f), 0.1f);
    EXPECT_FLOAT_EQ(strengthCurve(2.0f), 1.0f);
    EXPECT_FLOAT_EQ(actionWeight(Gel, 1.0f, 1.0f, 1.0f), 0.1f);
    EXPECT_FLOAT_EQ(actionWeight(Spread, 2.0f, 1.0f, 0.5f), -0.5f);
    EXPECT_FLOAT_EQ(alongCurveFactor(0, 12, 0.05f), 0.0f) << "the root weighs nothing";
    EXPECT_FLOAT_EQ(alongCurveFactor(11, 12, 0.05f), 1.0f) << "the tip weighs fully";
    EXPECT_FLOAT_EQ(alongCurveFactor(0, 12, -2.0f), 1.0f);
    EXPECT_FLOAT_EQ(alongCurveFactor(5, 12, 0.0f), 1.0f);
    for (std::uint64_t s = 0; s < 200; ++s) {
        const Yvec2<double> o = messOffset(s, s % 12, 3, 40.0f);
        EXPECT_LE(std::hypot(o.x, o.y), 40.0) << "inside the outer disc";
        const Yvec2<double> again = messOffset(s, s % 12, 3, 40.0f);
        EXPECT_EQ(o.x, again.x) << "keyed, not drawn from a shared sequence";
    }
    EXPECT_NE(messOffset(1, 2, 3, 40.0f).x, messOffset(1, 2, 4, 40.0f).x);
}

class CombCommandTest : public StrokeTest {
protected:
    std::unique_ptr<YmMavoCombToolCommand> command(int action, float radius = 15.0f, float fallOff = 15.0f) {
        auto c = std::make_unique<YmMavoCombToolCommand>();
        c->setView(M3dView::active3dView());
        MObjectArray nodes;
        nodes.append(m_node);
        c->setTargetFurNodes(nodes);
        c->setActionMode(YmMavoCombManip::ActionMode(action));
        c->setRadius(radius);
        c->setFallOff(fallOff);
        c->setReactivity(0.5f);
        c->setAlongCurveStrength(0.05f);
        c->setPreserveLength(true);
        return c;
    }
    // A stroke of the command itself: press then each further point.
    std::vector<Yvec3<float>> stroke(YmMavoCombToolCommand& c, const std::vector<std::pair<short, short>>& path) {
        c.addPointToPath(path[0].first, path[0].second);
        for (std::size_t i = 1; i < path.size(); ++i) {
            c.addPointToPathAndExecute(path[i].first, path[i].second);
            mayasim::Image image;
            mayasim::renderView(0, image);
        }
        return positions();
    }
    const std::vector<std::pair<short, short>> m_path = {{90, 90}, {96, 92}, {103, 95}, {110, 97}};
};

// One step with delta (0, 0): Pinch and Spread have no plane and move nothing; Comb only pulls each vertex
// onto the ray through its own pixel's centre (at most half a pixel diagonal, 0.0071 units here); Gel acts.
TEST_F(CombCommandTest, PressOnlyStrokesMoveOnlyWithTheActionsThatNeedNoDirection) {
    for (int action : {Comb, Gel, Pinch, Spread}) {
        const std::vector<Yvec3<float>> before = positions();
        auto c = command(action);
        c->setPreserveLength(false);
        const std::vector<Yvec3<float>> after = stroke(*c, {{100, 100}, {100, 100}});
        float largest = 0.0f;
        for (std::size_t i = 0; i < after.size(); ++i) largest = std::max(largest, (after[i] - before[i]).length());
        if (action == Gel) {
            EXPECT_GT(largest, 0.0072f);
        } else if (action == Comb) {
            EXPECT_LE(largest, 0.0071f);
        } else {
            EXPECT_TRUE(bitEqual(after, before)) << action;
        }
        c->undoIt();
    }
}

TEST_F(CombCommandTest, ReactivityZeroKeepsTheFirstDeltaAndUndoRedoExchangeBitForBit) {
    auto c = command(Comb);
    c->setReactivity(0.0f);
    const std::vector<Yvec3<float>> before = positions();
    const std::vector<Yvec3<float>> after = stroke(*c, m_path);
    ASSERT_EQ(c->smoothedDeltas().size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(c->smoothedDeltas()[i].dx, 6.0f);
        EXPECT_EQ(c->smoothedDeltas()[i].dy, 2.0f);
    }
    EXPECT_FALSE(bitEqual(after, before));
    c->undoIt();
    EXPECT_TRUE(bitEqual(positions(), before)) << "strands changed in several steps go back to before the stroke";
    c->redoIt();
    EXPECT_TRUE(bitEqual(positions(), after));
    c->undoIt();
    c->undoIt();
    EXPECT_TRUE(bitEqual(positions(), after)) << "two undos equal one redo";
    EXPECT_GT(c->undoBytes(), 0u);
}

// A step handed the strands its own screen search finds (the benchmark's way of timing the step apart from
// the search) moves them exactly as the step that searches, with the same undo; handed none it moves nothing.
TEST_F(CombCommandTest, AStepOnTheStrandsItsSearchFindsEqualsTheStepThatSearches) {
    for (int action : {Comb, Gel, Mess}) {
        const std::vector<Yvec3<float>> before = positions();
        auto searching = command(action);
        searching->addPointToPath(90, 90);
        searching->addPointToPathAndExecute(96, 92);
        const std::vector<Yvec3<float>> after = positions();
        const std::size_t bytes = searching->undoBytes();
        searching->undoIt();
        ASSERT_TRUE(bitEqual(positions(), before));
        ASSERT_FALSE(bitEqual(after, before)) << action;

        std::vector<YMavoStrand*> found;
        m_fur->furGpi()->searchForSelectedStrandsIn2DScreenRectangle(90.0f, 90.0f, 60.0f, 60.0f, found,
                                                                     YMavoSelectMode(2));
        auto handed = command(action);
        handed->addPointToPath(90, 90);
        handed->addPointToPathAndExecuteOn(96, 92, found);
        EXPECT_TRUE(bitEqual(positions(), after)) << action;
        EXPECT_EQ(handed->undoBytes(), bytes);
        handed->undoIt();
        EXPECT_TRUE(bitEqual(positions(), before)) << action;

        auto none = command(action);
        none->addPointToPath(90, 90);
        none->addPointToPathAndExecuteOn(96, 92, {});
        EXPECT_TRUE(bitEqual(positions(), before)) << action;
        EXPECT_EQ(none->undoBytes(), 0u);
    }
}

TEST_F(CombCommandTest, FloodingCombsEveryDisplayedStrand) {
    auto c = command(Gel, 1.0f, 0.0f);
    c->setFlooding(true);
    c->setRootLocked(true);
    const std::vector<Yvec3<float>> before = positions();
    const std::vector<Yvec3<float>> after = stroke(*c, {{100, 100}, {101, 100}});
    const std::size_t n = groom().numVerticesPerStrand();
    std::size_t moved = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        moved += std::memcmp(&before[s * n], &after[s * n], n * sizeof(Yvec3<float>)) != 0;
        EXPECT_EQ(std::memcmp(&before[s * n], &after[s * n], sizeof(Yvec3<float>)), 0) << "locked root " << s;
    }
    EXPECT_EQ(moved, groom().numStrands());
}

TEST_F(CombCommandTest, EveryActionGivesTheSameStrandsOnOneAndSixteenThreads) {
    for (int action = Comb; action <= Spread; ++action) {
        std::vector<Yvec3<float>> results[2];
        const int threads[2] = {1, 16};
        for (int k = 0; k < 2; ++k) {
            omp_set_num_threads(threads[k]);
            auto c = command(action);
            c->setStrength(1.5f);
            results[k] = stroke(*c, m_path);
            c->undoIt();
        }
        omp_set_num_threads(omp_get_num_procs());
        EXPECT_TRUE(bitEqual(results[0], results[1])) << "action " << action;
    }
}

TEST_F(CombCommandTest, CurvesComeBeforeFurNodesAndKeepARootLockedCV) {
    MCommandResult result;
    ASSERT_TRUE(mayasim::executeMel("curve -d 3 -p 0.9 0.9 0 -p 0.95 0.92 0 -p 1.0 0.94 0 -p 1.05 0.96 0 -p 1.1 0.98 0",
                                    result));
    MString name;
    result.getResult(name);
    MSelectionList list;
    list.add(name);
    MDagPath curvePath;
    ASSERT_TRUE(list.getDagPath(0, curvePath));
    curvePath.extendToShape();
    MFnNurbsCurve fn(curvePath);
    ASSERT_EQ(fn.numCVs(), 5);
    MPointArray start;
    fn.getCVs(start, MSpace::kWorld);
    auto c = command(Gel, 30.0f, 0.0f);
    c->setRootLocked(true);
    c->setStrength(2.0f);
    MDagPathArray curves;
    curves.append(curvePath);
    MObjectArray components;
    components.append(MObject::kNullObj);
    c->setTargetCurves(curves, components);
    const std::vector<Yvec3<float>> before = positions();
    stroke(*c, {{145, 145}, {146, 145}});
    EXPECT_TRUE(bitEqual(positions(), before)) << "the fur nodes are only surfaces while curves are combed";
    MPointArray combed;
    fn.getCVs(combed, MSpace::kWorld);
    EXPECT_EQ(combed[0], start[0]) << "root locked";
    EXPECT_NE(combed[4], start[4]);
    c->undoIt();
    MPointArray undone;
    fn.getCVs(undone, MSpace::kWorld);
    for (unsigned int i = 0; i < 5; ++i) EXPECT_EQ(undone[i], start[i]) << i;
    c->redoIt();
    MPointArray redone;
    fn.getCVs(redone, MSpace::kWorld);
    for (unsigned int i = 0; i < 5; ++i) EXPECT_EQ(redone[i], combed[i]) << i;
}

// Puff pushes a curve's CVs away from the nearest point of the fur nodes' surface; with no surface left to
// search (the only fur node deleted during the stroke) none is found and the CVs stay where they are.
TEST_F(CombCommandTest, PuffPushesCurveCVsOffTheSurfaceAndWithoutOneMovesNone) {
    ASSERT_TRUE(mayasim::executeMel("curve -d 3 -n puffed -p 0.9 0.9 0.3 -p 0.95 0.92 0.3 -p 1.0 0.94 0.3 -p 1.05 0.96 0.3 "
                                    "-p 1.1 0.98 0.3"));
    MSelectionList list;
    list.add("puffed");
    MDagPath curvePath;
    ASSERT_TRUE(list.getDagPath(0, curvePath));
    curvePath.extendToShape();
    MPointArray start;
    MFnNurbsCurve(curvePath).getCVs(start, MSpace::kWorld);
    for (bool surface : {true, false}) {
        SCOPED_TRACE(surface);
        auto c = command(Puff, 30.0f, 0.0f);
        c->setRootLocked(false);
        MDagPathArray curves;
        curves.append(curvePath);
        MObjectArray components;
        components.append(MObject::kNullObj);
        c->setTargetCurves(curves, components);
        if (!surface) {
            ASSERT_TRUE(MGlobal::deleteNode(m_node));
            m_fur = nullptr;
        }
        c->addPointToPath(145, 145);
        c->addPointToPathAndExecute(146, 145);
        MPoint nearest;
        EXPECT_EQ(c->closestPointOnAFurNode(start[2], nearest), surface);
        const MPoint expected = surface ? MPoint(start[2].x, start[2].y, 0.0) : start[2];
        EXPECT_LT(nearest.distanceTo(expected), 1e-6) << "the grid's point under the CV, or the CV itself";
        MPointArray puffed;
        MFnNurbsCurve(curvePath).getCVs(puffed, MSpace::kWorld);
        std::size_t moved = 0;
        for (unsigned int i = 0; i < start.length(); ++i) moved += !(puffed[i] == start[i]);
        if (surface) {
            EXPECT_EQ(moved, start.length()) << "every CV puffed off the groom's surface";
            for (unsigned int i = 0; i < start.length(); ++i) EXPECT_GT(puffed[i].z, start[i].z) << i;
            c->undoIt();
        } else {
            EXPECT_EQ(moved, 0u) << "no surface point, no push";
        }
    }
}

TEST_F(CombCommandTest, UndoAfterTheFurNodeWasDeletedDoesNothingWithAMessage) {
    auto c = command(Gel);
    stroke(*c, m_path);
    ASSERT_TRUE(MGlobal::deleteNode(m_node));
    m_fur = nullptr;
    expectError("YmMavoCombToolCommand::undoIt() - a fur node of this stroke no longer exists");
    EXPECT_TRUE(c->undoIt());
}

TEST_F(CombCommandTest, DoItFromAScriptChangesNothing) {
    const std::vector<Yvec3<float>> before = positions();
    YmMavoCombToolCommand c;
    EXPECT_TRUE(c.doIt(MArgList()));
    EXPECT_TRUE(bitEqual(positions(), before));
}

}  // namespace
}  // namespace tooltest

namespace tooltest {
namespace {

// The host's CV iterator over a whole curve and over a CV component, as the comb walks them.
TEST(CurveCVIterator, WalksTheCurveOrItsComponentAndMovesCVs) {
    mayasim::Session session;
    ASSERT_TRUE(mayasim::executeMel("curve -d 3 -n crv -p 0 0 0 -p 1 0 0 -p 2 1 0 -p 3 1 0 -p 4 0 0"));
    ASSERT_TRUE(mayasim::executeMel("select -r crv.cv[1:2]"));
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    MDagPath path;
    MObject component;
    ASSERT_TRUE(selection.getDagPath(0, path, component));
    path.extendToShape();
    std::vector<int> all, some;
    MStatus status;
    for (MItCurveCV it(path, MObject::kNullObj, &status); !it.isDone(); it.next()) all.push_back(it.index());
    ASSERT_TRUE(status);
    MItCurveCV it(path, component);
    for (; !it.isDone(); it.next()) some.push_back(it.index());
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(some, (std::vector<int>{1, 2}));
    it.reset();
    EXPECT_EQ(it.position(MSpace::kWorld), MPoint(1, 0, 0));
    ASSERT_TRUE(it.setPosition(MPoint(1, 5, 0), MSpace::kWorld));
    it.next();
    ASSERT_TRUE(it.translateBy(MVector(0, 0, 2), MSpace::kWorld));
    EXPECT_FALSE(it.currentItem().isNull());
    ASSERT_TRUE(it.updateCurve());
    MPointArray cvs;
    MFnNurbsCurve(path).getCVs(cvs, MSpace::kWorld);
    EXPECT_EQ(cvs[1], MPoint(1, 5, 0));
    EXPECT_EQ(cvs[2], MPoint(2, 1, 2));
    EXPECT_FALSE(it.hasHistoryOnCreate());
}

}  // namespace
}  // namespace tooltest
