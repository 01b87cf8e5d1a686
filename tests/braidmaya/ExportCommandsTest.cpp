// Exporting a braid core node's outputs as scene nodes, and its fibers as an Alembic archive.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>
#include <malloc.h>
#include <mavotest/AddressSpaceLimit.h>
#include <mavotest/LimitedChild.h>
#include <mavotest/ReadBackCheck.h>
#include <mavotest/TempDir.h>
#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "BraidSessionTest.h"
#include "MayaMeshUtils.h"
#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/Scalp.h"
#include "core/Strand.h"

namespace {

using braidmayatest::BraidSessionTest;

class ExportCommands : public BraidSessionTest {
protected:
    void SetUp() override {
        BraidSessionTest::SetUp();
        core = makeCore("braidShape");
        node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
    }
    size_t strandCount(unsigned braid) {
        const orvo::trelix::SingleBraidData* data = node->getAllBraids().getBraid(braid);
        return data ? data->finalStrands.size() : 0;
    }
    /// Nodes of the scene whose names begin with `prefix`.
    static std::vector<std::string> NodesNamed(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& name : mayasim::nodeNames())
            if (name.rfind(prefix, 0) == 0) out.push_back(name);
        return out;
    }

    /// Two braids of 40 fibers each, their fibers exported per curve to `path`.
    void exportTwoSmallBraids(const std::string& path) {
        makeCurve("c0");
        makeCurve("c1", 8, 1.2, 0.4);
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
        ASSERT_TRUE(mel("setAttr c0Shape.NumFibers 40; setAttr c1Shape.NumFibers 40"));
        ASSERT_TRUE(mel("ymMavoBraidFibersExport -f \"" + path + "\" braidShape"));
        EXPECT_TRUE(mavotest::readsBackConsistently(
            mavotest::readBackAlembic(path),
            {"/transform/braid0Shape/curve0Shape", "/transform/braid1Shape/curve0Shape"}));
    }

    /// One braid of `fibers` fibers, every one with a tip and a loop fly-away: at ratio 1, about 1.4 guides
    /// a fiber. Its seed is set, so that the counts do not move with the one a new braid draws.
    void flyAwayBraid(int fibers) {
        makeCurve("c0", 10, 1.5, 0.6);
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
        connectScalp(8, core);
        ASSERT_TRUE(
            mel("setAttr c0Shape.RandomSeed 2; setAttr c0Shape.NumFibers " + std::to_string(fibers) +
                "; setAttr c0Shape.FlyAwayTipProbability 1; setAttr c0Shape.FlyAwayLoopProbability 1"));
    }
    /// The guide elements braid `braid` holds once evaluated, as the guide export weighs them.
    unsigned guideElements(unsigned braid) {
        MIntArray held;
        Plug(core, "outBraidFlyAwayGuides")
            .elementByLogicalIndex(braid)
            .child(0)
            .getExistingArrayAttributeIndices(held);
        return held.length();
    }

    MObject core;
    MayaBraidCoreNode* node = nullptr;
};

TEST_F(ExportCommands, StrandCurvesAndMeshesAreFrozenCopiesAndOneUndoRemovesThem) {
    // Inputs 1 and 2 get curves; input 0 is disconnected again, a gap the walk passes over.
    makeCurve("c0");
    MObject c1 = makeCurve("c1", 8, 1.2, 0.4);
    makeCurve("c2", 8, 1.0, 0.3);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1 c2"));
    ASSERT_TRUE(mel("ymMavoDisconnectCurveFromBraid c0"));
    connectScalp(8, core);
    Plug(core, "outUpToDate").asBool();
    const size_t n1 = strandCount(1), n2 = strandCount(2);
    ASSERT_GT(n1, 0u);
    ASSERT_GT(n2, 0u);
    ASSERT_EQ(strandCount(0), 0u);
    (void)c1;

    mayasim::flushUndo();
    const std::vector<std::string> nodesBefore = mayasim::nodeNames();
    ASSERT_TRUE(mel("ymMavoExportBraidCurves braidShape"));
    // One curve per strand (the transforms carry the names), none for the braid without strands.
    EXPECT_EQ(NodesNamed("braidShape_curve_1_").size(), n1);
    EXPECT_EQ(NodesNamed("braidShape_curve_2_").size(), n2);
    EXPECT_TRUE(NodesNamed("braidShape_curve_0_").empty());
    // Each curve holds the strand's fit and is no longer connected.
    for (unsigned s = 0; s < n2; ++s) {
        MObject transform = mayasim::findNode(("braidShape_curve_2_" + std::to_string(s)).c_str());
        ASSERT_FALSE(transform.isNull()) << s;
        MObject shape = MFnDagNode(transform).child(0);
        EXPECT_FALSE(Plug(shape, "create").isConnected());
        MFnNurbsCurve exported(shape);
        MFnNurbsCurve live(Plug(core, "outBraidCurves").elementByLogicalIndex(2).child(0).elementByLogicalIndex(s).asMObject());
        ASSERT_EQ(exported.numCVs(), live.numCVs());
        MPointArray a, b;
        exported.getCVs(a, MSpace::kObject);
        live.getCVs(b, MSpace::kObject);
        for (unsigned k = 0; k < a.length(); ++k) EXPECT_EQ(a[k], b[k]);
    }
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(mayasim::nodeNames(), nodesBefore);

    // One mesh per braid, in the initial shading group; -keepConnection leaves them live.
    ASSERT_TRUE(mel("ymMavoExportBraidMeshes -kc braidShape"));
    for (unsigned b : {1u, 2u}) {
        MObject transform = mayasim::findNode(("braidShape_braid_" + std::to_string(b + 1)).c_str());
        ASSERT_FALSE(transform.isNull()) << b;
        MObject shape = MFnDagNode(transform).child(0);
        EXPECT_TRUE(Plug(shape, "inMesh").isConnected());
        EXPECT_GT(MFnMesh(shape).numPolygons(), 0);
    }
    EXPECT_TRUE(mayasim::findNode("braidShape_braid_1").isNull());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(mayasim::nodeNames(), nodesBefore);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_FALSE(mayasim::findNode("braidShape_braid_3").isNull());
}

/// The curves of braid `braid` in a fiber archive (below).
std::size_t BraidCurves(const std::string& path, unsigned braid);

// One rule for every export of a braid node: a braid the export would leave out (here past the hull
// smoothing bound) is said in a warning naming the command, the node, the braid and why, and the
// command fails, whether or not the node was evaluated before (as a viewport draw does). The scene
// exports make nothing then; the fiber archive is written without the braid and holds no curve of
// it. With the edit undone every export succeeds again.
TEST_F(ExportCommands, EveryExportThatWouldLeaveABraidOutSaysWhyAndFails) {
    mavotest::TempDir dir;
    makeCurve("c0");
    makeCurve("c1", 8, 1.2, 0.4);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    ASSERT_TRUE(mel("setAttr c0Shape.NumFibers 40; setAttr c1Shape.NumFibers 40"));
    mayasim::flushUndo();
    const std::vector<std::string> nodesBefore = mayasim::nodeNames();
    const std::string archive = dir.file("f.abc");
    const std::string fibers = "ymMavoBraidFibersExport -f \"" + archive + "\" braidShape";
    const char* const commands[] = {"ymMavoExportBraidMeshes", "ymMavoExportBraidCurves",
                                    "ymMavoExportBakedBraidDebris", "ymMavoExportBraidFlyAwayGuides",
                                    "ymMavoBraidFibersExport"};
    const auto line = [&](const std::string& command) {
        return command == "ymMavoBraidFibersExport" ? fibers : command + " braidShape";
    };
    ASSERT_TRUE(
        mel("setAttr c1Shape.StrandsSmoothness 20; setAttr c1Shape.SamplingRate 1e4; "
            "setAttr c1Shape.MaxNumSamples 100000"));
    for (const std::string command : commands) {
        // Each braid evaluation of this density takes a moment: the mesh export alone is also run
        // on a braid dirtied again.
        for (const bool evaluated : {true, false}) {
            if (!evaluated && command != "ymMavoExportBraidMeshes") continue;
            SCOPED_TRACE(command + (evaluated ? ", evaluated first" : ", not evaluated"));
            if (evaluated) {
                Plug(core, "outUpToDate").asBool();
                Plug(core, "outBraidMeshes").elementByLogicalIndex(1).asMObject();
            } else {
                // The same value again dirties the braid: the export's pull evaluates it.
                ASSERT_TRUE(mel("setAttr c1Shape.MaxNumSamples 100000"));
            }
            mayasim::clearMessages();
            EXPECT_FALSE(mel(line(command)));
            const std::vector<std::string> said = warnings();
            const std::string start = command + ": braidShape: braid 1: hulls of ";
            const auto w = std::find_if(said.begin(), said.end(),
                                        [&](const std::string& text) { return text.rfind(start, 0) == 0; });
            ASSERT_NE(w, said.end()) << "the command names the node, the braid and why";
            EXPECT_NE(w->find("; its hulls and fibers are left out"), std::string::npos) << *w;
            if (command != "ymMavoBraidFibersExport") {
                EXPECT_EQ(errors(), std::vector<std::string>{
                                        command + ": braidShape: 1 braid was left out of the export; "
                                                  "nothing is exported."});
                EXPECT_EQ(mayasim::nodeNames(), nodesBefore) << "the failed export makes nothing";
            } else {
                EXPECT_EQ(errors(), std::vector<std::string>{"ymMavoBraidFibersExport: '" + archive +
                                                             "' was written without the fibers of 1 braid of "
                                                             "braidShape."});
                EXPECT_GT(BraidCurves(archive, 0), 0u);
                EXPECT_EQ(BraidCurves(archive, 1), 0u) << "no curve of the braid left out";
                EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(archive),
                                                            {"/transform/braid0Shape/curve0Shape"}));
            }
        }
    }
    // The edit and the setAttrs that dirtied the braid again; the failed exports are not kept.
    while (Plug(mayasim::findNode("c1Shape"), "SamplingRate").asDouble() != 4.0) ASSERT_TRUE(mayasim::undo());
    for (const std::string command : commands) {
        SCOPED_TRACE(command);
        mayasim::clearMessages();
        EXPECT_TRUE(mel(line(command)));
        EXPECT_TRUE(errors().empty());
    }
    EXPECT_GT(BraidCurves(archive, 1), 0u);
}

// An input curve the node cannot read leaves its braid out of every export the same way: a curve
// replaced by one of too few control points, one whose point is past the double range (infinite),
// one whose point is so far out that no strand holds a sample, a sample array of the curve
// disconnected. Each command warns naming the node, the braid and why and
// fails; the fiber export writes the other braid. A curve deleted takes its braid with it (its
// element goes with the connection): the exports hold the other braid and succeed.
TEST_F(ExportCommands, AnInputCurveTheNodeCannotReadLeavesItsBraidOutOfEveryExportWhichSaysWhyAndFails) {
    mavotest::TempDir dir;
    const std::string archive = dir.file("f.abc");
    const char* const commands[] = {"ymMavoExportBraidMeshes", "ymMavoExportBraidCurves",
                                    "ymMavoExportBakedBraidDebris", "ymMavoExportBraidFlyAwayGuides",
                                    "ymMavoBraidFibersExport"};
    const struct {
        const char* edit;
        const char* why;  // empty: nothing is left out
    } cases[] = {
        {"curve -r -d 1 -p 0 0 0 -p 1 0 0 c1", "braid 1: its curve has 2 control points and 2 knots, too few"},
        {"curve -r -d 3 -p 0 0 0 -p 1 0.4 0 -p 2 1e400 0 -p 3 0.4 0 -p 4 0 0 c1",
         "braid 1: control point 2 of its curve is not finite; the braid is left out"},
        {"curve -r -d 3 -p 0 0 0 -p 1 0.4 0 -p 2 1e39 0 -p 3 0.4 0 -p 4 0 0 c1",
         "braid 1: its curve gave strands of no samples (its control points reach 1e+39); the braid is left "
         "out"},
        {"DISCONNECT", "braid 1: its input inNormalValues[1] is not connected; the braid is left out"},
        {"delete c1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        session.resetScene();
        mayasim::flushUndo();
        core = makeCore("braidShape");
        node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
        makeCurve("c0");
        makeCurve("c1", 8, 1.2, 0.4);
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
        ASSERT_TRUE(mel("setAttr c0Shape.NumFibers 40; setAttr c1Shape.NumFibers 40"));
        Plug(core, "outUpToDate").asBool();
        ASSERT_GT(strandCount(1), 0u);
        if (std::string(c.edit) == "DISCONNECT") {
            MPlugArray sources;
            Plug(core, "inNormalValues").elementByLogicalIndex(1).connectedTo(sources, true, false);
            ASSERT_EQ(sources.length(), 1u);
            ASSERT_TRUE(mel("disconnectAttr " + std::string(sources[0].name().asChar()) +
                            " braidShape.inNormalValues[1]"));
        } else {
            ASSERT_TRUE(mel(c.edit));
        }
        for (const std::string command : commands) {
            SCOPED_TRACE(command);
            mayasim::clearMessages();
            const bool fibers = command == "ymMavoBraidFibersExport";
            std::remove(archive.c_str());
            const bool done = mel(fibers ? command + " -f \"" + archive + "\" braidShape" : command + " braidShape");
            if (!*c.why) {
                EXPECT_TRUE(done);
                EXPECT_TRUE(warnings().empty()) << warnings()[0];
                EXPECT_TRUE(errors().empty());
                if (fibers) {
                    EXPECT_GT(BraidCurves(archive, 0), 0u);
                    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(archive),
                                                                {"/transform/braid0Shape/curve0Shape"}));
                }
                continue;
            }
            EXPECT_FALSE(done);
            const std::string start = command + ": braidShape: " + c.why;
            // Not fatal: every row and command shows how it went.
            const std::vector<std::string> said = warnings();
            EXPECT_EQ(said.size(), 1u);
            EXPECT_TRUE(!said.empty() && said[0].rfind(start, 0) == 0) << (said.empty() ? "no warning" : said[0]);
            if (!fibers) {
                EXPECT_EQ(errors(), std::vector<std::string>{command + ": braidShape: 1 braid was left out of the "
                                                                       "export; nothing is exported."});
                continue;
            }
            EXPECT_EQ(errors(), std::vector<std::string>{"ymMavoBraidFibersExport: '" + archive +
                                                         "' was written without the fibers of 1 braid of "
                                                         "braidShape."});
            EXPECT_GT(BraidCurves(archive, 0), 0u);
            EXPECT_EQ(BraidCurves(archive, 1), 0u);
            EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(archive),
                                                        {"/transform/braid0Shape/curve0Shape"}));
        }
    }
}

// The mesh array pulled whole first (a getAttr of the array, a count of its elements, as a reader of every
// output does) leaves each braid's element holding its mesh: the element read after it and the mesh
// export have the braid's faces, not an element without data and an export that leaves nothing.
TEST_F(ExportCommands, TheMeshArrayPulledWholeHoldsEveryBraidsMeshForItsElementsAndTheExport) {
    makeCurve("c0");
    makeCurve("c1", 8, 1.2, 0.4);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    Plug(core, "outBraidMeshes").evaluateNumElements();
    for (unsigned b : {0u, 1u}) {
        const MObject data = Plug(core, "outBraidMeshes").elementByLogicalIndex(b).asMObject();
        ASSERT_FALSE(data.isNull()) << b;
        EXPECT_GT(MFnMesh(data).numPolygons(), 0) << b;
    }
    ASSERT_TRUE(mel("ymMavoExportBraidMeshes braidShape"));
    for (const char* transform : {"braidShape_braid_1", "braidShape_braid_2"}) {
        const MObject node = mayasim::findNode(transform);
        ASSERT_FALSE(node.isNull()) << transform;
        EXPECT_GT(MFnMesh(MFnDagNode(node).child(0)).numPolygons(), 0) << transform;
    }
}

TEST_F(ExportCommands, WithoutACoreNodeTheCommandsFailAndHelpIsShown) {
    makeCurve("c0");
    for (const char* command : {"ymMavoExportBraidCurves", "ymMavoExportBraidMeshes", "ymMavoExportBakedBraidDebris",
                                "ymMavoExportBraidFlyAwayGuides"}) {
        SCOPED_TRACE(command);
        mayasim::clearMessages();
        EXPECT_FALSE(mel(std::string(command) + " c0"));
        EXPECT_EQ(errors(), std::vector<std::string>{"Require a ymBraidCore node"});
        mayasim::clearMessages();
        EXPECT_TRUE(mel(std::string(command) + " -h"));
        ASSERT_EQ(infos().size(), 1u);
        EXPECT_EQ(infos()[0].rfind(std::string(command) + "\n\n", 0), 0u);
    }
}

TEST_F(ExportCommands, FlyAwayGuideExportSetsItsOptionsAndGroupsByBraid) {
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    connectScalp(8, core);
    ASSERT_TRUE(Plug(mayasim::findNode("c0Shape"), "NumFibers").setValue(40));
    ASSERT_TRUE(mel("ymMavoExportBraidFlyAwayGuides -r 0.5 -ni 7 -sl 0.25 braidShape"));
    EXPECT_EQ(Plug(core, "FlyAwayGuideToFiberRatio").asDouble(), 0.5);
    EXPECT_EQ(Plug(core, "FlyAwayGuideNumIterations").asInt(), 7);
    EXPECT_EQ(Plug(core, "FlyAwayGuideSegmentLength").asDouble(), 0.25);
    MObject group = mayasim::findNode("braidShape_guides");
    ASSERT_FALSE(group.isNull());
    MFnDagNode fnGroup(group);
    ASSERT_EQ(fnGroup.childCount(), 1u);
    EXPECT_EQ(std::string(MFnDependencyNode(fnGroup.child(0)).name().asChar()), "braid_0");
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(mayasim::findNode("braidShape_guides").isNull());
    // The three options are set on the node directly and stay.
    EXPECT_EQ(Plug(core, "FlyAwayGuideNumIterations").asInt(), 7);
}

TEST_F(ExportCommands, FlyAwayGuideOptionsTheNodeCannotHoldAreRefusedByTheirFlagAndNothingIsMade) {
    // The options go onto the node's attributes: a share of the fly-aways from 0 to 1, a count of
    // passes of at least 1 and a segment of at least the attribute's shortest. A value past them, or
    // NaN, fails the command with an error naming the flag, and neither the node nor the scene changes;
    // the limits themselves are taken.
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    connectScalp(8, core);
    ASSERT_TRUE(Plug(mayasim::findNode("c0Shape"), "NumFibers").setValue(40));
    const std::string share = ": the value must be a finite number from 0 to 1.";
    const std::string segment = ": the value must be a finite number of at least 0.1.";
    const struct {
        const char* flags;
        std::string error;  // empty: taken
    } cases[] = {
        {"-r nan", "-r nan" + share},
        {"-r -0.5", "-r -0.5" + share},
        {"-r 1.5", "-r 1.5" + share},
        {"-sl nan", "-sl nan" + segment},
        {"-sl 0", "-sl 0" + segment},
        {"-sl -1", "-sl -1" + segment},
        {"-sl 0.05", "-sl 0.05" + segment},
        {"-ni 0", "-ni 0: the value must be a finite number of at least 1."},
        {"-ni -1", "-ni -1: the value must be a finite number of at least 1."},
        {"-r 0.5 -sl nan -ni 3", "-sl nan" + segment},
        {"-r 1 -sl 0.1 -ni 1", ""},
        {"-r 0 -sl 2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        const double ratio = Plug(core, "FlyAwayGuideToFiberRatio").asDouble();
        const double length = Plug(core, "FlyAwayGuideSegmentLength").asDouble();
        const int passes = Plug(core, "FlyAwayGuideNumIterations").asInt();
        mayasim::clearMessages();
        const bool ran = mel(std::string("ymMavoExportBraidFlyAwayGuides ") + c.flags + " braidShape");
        if (c.error.empty()) {
            EXPECT_TRUE(ran) << ::testing::PrintToString(errors());
            EXPECT_FALSE(mayasim::findNode("braidShape_guides").isNull());
            ASSERT_TRUE(mayasim::undo());
            continue;
        }
        EXPECT_FALSE(ran);
        EXPECT_EQ(errors(), std::vector<std::string>{"ymMavoExportBraidFlyAwayGuides -- " + c.error});
        EXPECT_TRUE(mayasim::findNode("braidShape_guides").isNull());
        EXPECT_EQ(Plug(core, "FlyAwayGuideToFiberRatio").asDouble(), ratio);
        EXPECT_EQ(Plug(core, "FlyAwayGuideSegmentLength").asDouble(), length);
        EXPECT_EQ(Plug(core, "FlyAwayGuideNumIterations").asInt(), passes);
    }
}

TEST_F(ExportCommands, FlyAwayGuidesAfterOneTooShortToKeepAreExportedAsTheNodeHoldsThem) {
    makeCurve("c0", 10, 1.5, 0.6);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    connectScalp(8, core);
    ASSERT_TRUE(Plug(mayasim::findNode("c0Shape"), "NumFibers").setValue(60));
    // A new braid draws a fresh seed; this one is pinned so that the guides are the same every run.
    ASSERT_TRUE(mel("setAttr c0Shape.RandomSeed 2"));
    // Unit segments leave one of these guides under four points, which gives no element.
    ASSERT_TRUE(mel("ymMavoExportBraidFlyAwayGuides -r 0.6 -ni 5 -sl 1 braidShape"));
    MPlug elements = Plug(core, "outBraidFlyAwayGuides").elementByLogicalIndex(0).child(0);
    MIntArray held;
    elements.getExistingArrayAttributeIndices(held);
    ASSERT_GT(held.length(), 2u);
    ASSERT_NE(unsigned(held[held.length() - 1]), held.length() - 1) << "the guides hold a gap";
    MObject group = mayasim::findNode("braid_0");
    ASSERT_FALSE(group.isNull());
    MFnDagNode fnGroup(group);
    ASSERT_EQ(fnGroup.childCount(), held.length());
    for (unsigned k = 0; k < held.length(); ++k) {
        const std::string name = "curve_" + std::to_string(held[k]);
        MObject transform = mayasim::findNode(name.c_str());
        ASSERT_FALSE(transform.isNull()) << name;
        MFnNurbsCurve exported(MFnDagNode(transform).child(0));
        MFnNurbsCurve live(elements.elementByLogicalIndex(unsigned(held[k])).asMObject());
        MPointArray a, b;
        exported.getCVs(a, MSpace::kObject);
        live.getCVs(b, MSpace::kObject);
        ASSERT_EQ(a.length(), b.length()) << name;
        ASSERT_GE(a.length(), 4u) << name;
        for (unsigned i = 0; i < a.length(); ++i) EXPECT_EQ(a[i], b[i]) << name << " " << i;
        // A cubic clamped at both ends with evenly spaced inner knots from 0 to 1.
        MDoubleArray knots;
        exported.getKnots(knots);
        const unsigned c = a.length();
        ASSERT_EQ(knots.length(), c + 2) << name;
        for (unsigned i = 0; i < knots.length(); ++i) {
            const double want = i < 3 ? 0.0 : (i >= c - 1 ? 1.0 : double(i - 2) / double(c - 3));
            EXPECT_DOUBLE_EQ(knots[i], want) << name << " knot " << i;
        }
    }
}

TEST_F(ExportCommands, AGuideTooShortOnTheNextPassLeavesNoStaleElement) {
    makeCurve("c0", 10, 1.5, 0.6);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    connectScalp(8, core);
    ASSERT_TRUE(Plug(mayasim::findNode("c0Shape"), "NumFibers").setValue(60));
    auto heldAfterExport = [&](int seed) {
        EXPECT_TRUE(mel("setAttr c0Shape.RandomSeed " + std::to_string(seed)));
        EXPECT_TRUE(mel("ymMavoExportBraidFlyAwayGuides -r 0.6 -ni 5 -sl 1 braidShape"));
        MIntArray held;
        Plug(core, "outBraidFlyAwayGuides").elementByLogicalIndex(0).child(0).getExistingArrayAttributeIndices(held);
        return std::vector<int>(&held[0], &held[0] + held.length());
    };
    // Seed 2 leaves a gap where seed 1 makes a guide; going back to 2 must bring the gap back.
    const std::vector<int> first = heldAfterExport(2);
    const std::vector<int> other = heldAfterExport(1);
    ASSERT_FALSE(first.empty());
    ASSERT_NE(unsigned(first.back()), first.size() - 1) << "the guides hold a gap";
    EXPECT_NE(other, first);
    EXPECT_EQ(heldAfterExport(2), first);
}

TEST_F(ExportCommands, BakedDebrisAfterASlotWithoutInstancesIsExportedToo) {
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    // Slot 0 places nothing; slots 1 and 2 place instances and must arrive after the gap.
    ASSERT_TRUE(
        mel("createNode transform -n d0; createNode ymBraidDebris -n d0Shape -p d0; setAttr d0Shape.inDebrisDensity 0;"
            "createNode transform -n d1; createNode ymBraidDebris -n d1Shape -p d1; setAttr d1Shape.inDebrisDensity 3;"
            "createNode transform -n d2; createNode ymBraidDebris -n d2Shape -p d2; setAttr d2Shape.inDebrisDensity 2"));
    for (const char* debris : {"d0Shape", "d1Shape", "d2Shape"})
        ASSERT_TRUE(mel(std::string("ymMavoConnectBraidDebrisToCurve ") + debris + " c0"));
    ASSERT_TRUE(Plug(mayasim::findNode("c0Shape"), "DebrisParams2").isConnected());
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoExportBakedBraidDebris braidShape"));
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(mayasim::findNode("braidShape_curve_0_debris_0").isNull()) << "a slot without instances";
    for (const char* name : {"braidShape_curve_0_debris_1", "braidShape_curve_0_debris_2"}) {
        MObject transform = mayasim::findNode(name);
        ASSERT_FALSE(transform.isNull()) << name;
        EXPECT_GT(MFnMesh(MFnDagNode(transform).child(0)).numPolygons(), 0) << name;
    }
    // Baked debris keeps out of the strand meshes' shading group.
    EXPECT_EQ(melStrings("sets -q initialShadingGroup").length(), 0u);
}

// A typed debris density is weighed in bytes before anything is placed or baked: a million an
// area unit asks for hundreds of millions of instances, 3e5 for tens of millions (the placement's
// records refused), 5e4 for a few million whose placement fits but whose baked mesh does not. Each
// is refused with a warning naming the debris node's plug, the value and the bytes, and bakes no
// mesh; one undo of the setAttr brings back the mesh the slot baked before.
TEST_F(ExportCommands, ADebrisDensityPastTheByteBoundIsRefusedWithAWarningAndUndoBringsItBack) {
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    ASSERT_TRUE(mel("createNode transform -n d0; createNode ymBraidDebris -n d0Shape -p d0;"
                    "setAttr d0Shape.inDebrisDensity 3; ymMavoConnectBraidDebrisToCurve d0Shape c0"));
    const auto baked = [] {
        const MObject transform = mayasim::findNode("braidShape_curve_0_debris_0");
        return transform.isNull() ? -1 : MFnMesh(MFnDagNode(transform).child(0)).numPolygons();
    };
    ASSERT_TRUE(mel("ymMavoExportBakedBraidDebris braidShape"));
    const int before = baked();
    ASSERT_GT(before, 0);
    ASSERT_EQ(strandCount(0), 3u);
    ASSERT_TRUE(mayasim::undo());
    mayasim::flushUndo();
    struct Case {
        const char* value;
        const char* what;
        const char* items;  // the placement's records, or the baked mesh
    };
    for (const Case& c : {Case{"1e6", "1000000 asks braid 0, slot 0 for ", " instances ("},
                          Case{"3e5", "300000 asks braid 0, slot 0 for ", " instances ("},
                          Case{"5e4", "50000 asks braid 0, slot 0 for ", " baked instances ("}}) {
        SCOPED_TRACE(c.value);
        mayasim::clearMessages();
        ASSERT_TRUE(mel(std::string("setAttr d0Shape.inDebrisDensity ") + c.value));
        // The slot left out fails the export, which makes nothing: the node's warning as it evaluates,
        // the command's naming the node and the slot, and its error.
        EXPECT_FALSE(mel("ymMavoExportBakedBraidDebris braidShape"));
        EXPECT_EQ(baked(), -1) << "nothing is baked for the refused slot";
        const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
        ASSERT_EQ(warnings.size(), 2u);
        for (const std::string& start : {std::string("ymBraidCore: braidShape (curve c0Shape): "),
                                         std::string("ymMavoExportBakedBraidDebris: braidShape: ")}) {
            const auto w = std::find_if(warnings.begin(), warnings.end(),
                                        [&](const std::string& text) { return text.rfind(start, 0) == 0; });
            ASSERT_NE(w, warnings.end()) << start;
            EXPECT_EQ(w->rfind(start + "d0Shape.inDebrisDensity " + c.what, 0), 0u) << *w;
            EXPECT_NE(w->find(" bytes), more than the "), std::string::npos) << *w;
            EXPECT_EQ(w->find(" baked instances (") != std::string::npos,
                      std::string(c.items) != " instances (")
                << *w;
            EXPECT_NE(w->find("it is left out"), std::string::npos) << *w;
        }
        EXPECT_EQ(errors(),
                  std::vector<std::string>{"ymMavoExportBakedBraidDebris: braidShape: 1 braid was left "
                                           "out of the export; nothing is exported."});
        ASSERT_TRUE(mayasim::undo());  // the setAttr; the failed export is not kept
        EXPECT_EQ(Plug(mayasim::findNode("d0Shape"), "inDebrisDensity").asDouble(), 3.0);
        ASSERT_TRUE(mel("ymMavoExportBakedBraidDebris braidShape"));
        EXPECT_EQ(baked(), before) << "the slot bakes as before";
        ASSERT_TRUE(mayasim::undo());
    }
}

// Typed debris settings are held by the same rule as the braid's: a tilt, spin or scale of NaN bakes
// the points of the setting's default, the largest double as a scale bakes those of 1e9, and every
// baked point is finite. Each setAttr is undone before the next case.
TEST_F(ExportCommands, TypedDebrisSettingsAreHeldBeforeTheyArePlaced) {
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    ASSERT_TRUE(mel("createNode transform -n d0; createNode ymBraidDebris -n d0Shape -p d0;"
                    "setAttr d0Shape.inDebrisDensity 3; ymMavoConnectBraidDebrisToCurve d0Shape c0"));
    const auto baked = [&] {
        std::vector<MPoint> out;
        EXPECT_TRUE(mel("ymMavoExportBakedBraidDebris braidShape"));
        const MObject transform = mayasim::findNode("braidShape_curve_0_debris_0");
        if (transform.isNull()) return out;
        MPointArray points;
        MFnMesh(MFnDagNode(transform).child(0)).getPoints(points);
        for (unsigned k = 0; k < points.length(); ++k) out.push_back(points[k]);
        EXPECT_TRUE(mayasim::undo());
        return out;
    };
    const auto bakedWith = [&](const std::string& attr, const char* value) {
        EXPECT_TRUE(mel("setAttr d0Shape." + attr + " " + value));
        const std::vector<MPoint> out = baked();
        EXPECT_TRUE(mayasim::undo());
        return out;
    };
    const std::vector<MPoint> defaults = baked();
    ASSERT_FALSE(defaults.empty());
    struct Case {
        const char* attr;
        const char* value;
        const char* same;  // the value whose bake it equals
    };
    const char* const most = "1.7976931348623157e308";
    for (const Case& c : {Case{"inDebrisTiltAngle", "nan", "0"}, Case{"inDebrisSpinAngle", "nan", "0"},
                          Case{"inDebrisScaleMin", "nan", "1"}, Case{"inDebrisScaleMin", most, "1e9"},
                          Case{"inDebrisScaleMax", "nan", "1"}, Case{"inDebrisScaleMax", most, "1e9"}}) {
        SCOPED_TRACE(std::string(c.attr) + " " + c.value);
        const std::vector<MPoint> points = bakedWith(c.attr, c.value);
        ASSERT_EQ(points.size(), defaults.size());
        std::size_t notFinite = 0;
        for (const MPoint& p : points) notFinite += !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_EQ(notFinite, 0u) << "points that are not finite";
        EXPECT_EQ(points, bakedWith(c.attr, c.same));
        const double typed = std::string(c.attr).find("Scale") != std::string::npos ? 1.0 : 0.0;
        EXPECT_EQ(Plug(mayasim::findNode("d0Shape"), c.attr).asDouble(), typed)
            << "the undo brings the default back";
    }
    EXPECT_EQ(bakedWith("inDebrisTiltAngle", "0"), defaults);
}

TEST_F(ExportCommands, ADebrisSlotEmptiedBeforeTheNextBakeLeavesNoStaleMesh) {
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    ASSERT_TRUE(mel("createNode transform -n d0; createNode ymBraidDebris -n d0Shape -p d0;"
                    "setAttr d0Shape.inDebrisDensity 3;"
                    "createNode transform -n d1; createNode ymBraidDebris -n d1Shape -p d1;"
                    "setAttr d1Shape.inDebrisDensity 2"));
    for (const char* debris : {"d0Shape", "d1Shape"})
        ASSERT_TRUE(mel(std::string("ymMavoConnectBraidDebrisToCurve ") + debris + " c0"));
    const auto held = [&] {
        MIntArray indices;
        Plug(core, "outBakedDebris").elementByLogicalIndex(0).child(0).getExistingArrayAttributeIndices(indices);
        return std::vector<int>(indices.begin(), indices.end());
    };
    ASSERT_TRUE(mel("ymMavoExportBakedBraidDebris braidShape"));
    ASSERT_EQ(held(), (std::vector<int>{0, 1}));
    ASSERT_TRUE(mel("delete braidShape_curve_0_debris_0 braidShape_curve_0_debris_1"));
    // The groomer empties slot 0; the next bake must not hand out the mesh slot 0 had before.
    ASSERT_TRUE(mel("setAttr d0Shape.inDebrisDensity 0"));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoExportBakedBraidDebris braidShape"));
    EXPECT_TRUE(errors().empty());
    // The export's pull of element 0 makes that element exist, as a host makes a pulled element; it
    // must hold no mesh.
    const MObject emptied =
        Plug(core, "outBakedDebris").elementByLogicalIndex(0).child(0).elementByLogicalIndex(0).asMObject();
    EXPECT_TRUE(emptied.isNull() || MFnMesh(emptied).numPolygons() == 0);
    EXPECT_EQ(held().back(), 1);
    EXPECT_TRUE(mayasim::findNode("braidShape_curve_0_debris_0").isNull()) << "a slot emptied since the last bake";
    const MObject kept = mayasim::findNode("braidShape_curve_0_debris_1");
    ASSERT_FALSE(kept.isNull());
    EXPECT_GT(MFnMesh(MFnDagNode(kept).child(0)).numPolygons(), 0);
}

TEST_F(ExportCommands, EveryMeshExportPutsItsOwnMeshesInTheInitialShadingGroup) {
    makeCurve("c0");
    makeCurve("c1", 8, 1.2, 0.4);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    for (const char* c : {"c0Shape", "c1Shape"}) ASSERT_TRUE(Plug(mayasim::findNode(c), "NumFibers").setValue(40));
    // The second export's nodes cannot take the names the first export's nodes still hold.
    for (int round = 0; round < 2; ++round) ASSERT_TRUE(mel("ymMavoExportBraidMeshes braidShape"));
    const std::vector<std::string> exported = NodesNamed("braidShape_braid_");
    ASSERT_EQ(exported.size(), 4u);
    const MStringArray members = melStrings("sets -q initialShadingGroup");
    std::set<std::string> shaded;
    for (unsigned k = 0; k < members.length(); ++k) shaded.insert(members[k].asChar());
    for (const std::string& name : exported)
        EXPECT_EQ(shaded.count(FullPath(MFnDagNode(mayasim::findNode(name.c_str())).child(0))), 1u) << name;
}

TEST_F(ExportCommands, FiberExportChecksItsFileAndNodesBeforeWriting) {
    mavotest::TempDir dir;
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    ASSERT_TRUE(Plug(mayasim::findNode("c0Shape"), "NumFibers").setValue(40));
    connectScalp(8, core);
    makeCore("otherShape");

    struct Case {
        std::string args;
        std::vector<std::string> errors;
    };
    const std::string bake = dir.file("braids.bake"), ycf = dir.file("braids.ycf"), odd = dir.file("braids.aBc");
    const std::string none = dir.file("braids");
    const Case cases[] = {
        {"", {"Option '-file' must be provided."}},
        {" -f \"" + odd + "\" braidShape", {"Unknown file extension '" + odd + "'."}},
        {" -f \"" + none + "\" braidShape", {"Unknown file extension '" + none + "'."}},
        {" -f \"" + bake + "\" braidShape",
         {"Cannot export '" + bake +
          "': bake and ycf files are not written by this build; use an Alembic file (.abc)."}},
        {" -f \"" + ycf + "\" braidShape",
         {"Cannot export '" + ycf +
          "': bake and ycf files are not written by this build; use an Alembic file (.abc)."}},
        {" -f \"" + dir.file("a.abc") + "\" c0", {"A braid node must be provided."}},
        {" -f \"" + dir.file("a.abc") + "\" braidShape otherShape", {"Must run on a single braid node."}},
        {" -f \"" + dir.file("a.abc") + "\" braidShape braid", {"Must run on a single braid node."}},
        // The writer's reason is said with the file (the Alembic layer's wording).
        {" -f \"" + dir.file("missing/a.abc") + "\" braidShape",
         {"Could not write the braid fibers to '" + dir.file("missing/a.abc") + "': Could not open file " +
          dir.file("missing/a.abc") + " for writing."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        mayasim::clearMessages();
        EXPECT_FALSE(mel("ymMavoBraidFibersExport" + c.args));
        EXPECT_EQ(errors(), c.errors);
    }
    for (const std::string& path : {bake, ycf, dir.file("a.abc")}) EXPECT_FALSE(std::ifstream(path).good()) << path;

    // Written, and read back through the Alembic layer: one transform carrying the braid.
    for (const char* name : {"braids.ABC", "a.b.abc"}) {
        const std::string path = dir.file(name);
        mayasim::clearMessages();
        ASSERT_TRUE(mel("ymMavoBraidFibersExport -asBasisCurves -f \"" + path + "\" braidShape")) << name;
        EXPECT_TRUE(errors().empty());
        Alembic::Abc::IArchive archive(Alembic::AbcCoreOgawa::ReadArchive(), path,
                                       Alembic::Abc::ErrorHandler::kQuietNoopPolicy);
        ASSERT_TRUE(archive.valid());
        Alembic::Abc::IObject transform = archive.getTop().getChild("transform");
        ASSERT_TRUE(transform.valid());
        ASSERT_GE(transform.getNumChildren(), 1u);
    }
}

}  // namespace

namespace {

// The curves of a fiber archive read back in file order: each curves object's point counts and
// positions, and whether it carries the groom's per-curve group ids.
struct ArchiveCurves {
    std::vector<int> counts;
    std::vector<Alembic::Abc::V3f> points;
    std::size_t objects = 0, grouped = 0;
};

void ReadCurves(const Alembic::Abc::IObject& object, ArchiveCurves& out) {
    namespace AG = Alembic::AbcGeom;
    for (std::size_t k = 0; k < object.getNumChildren(); ++k) {
        const Alembic::Abc::IObject child = object.getChild(k);
        if (AG::ICurvesSchema::matches(child.getMetaData())) {
            AG::ICurves curves(child, Alembic::Abc::kWrapExisting);
            AG::ICurvesSchema::Sample sample;
            curves.getSchema().get(sample);
            const auto counts = sample.getCurvesNumVertices();
            const auto points = sample.getPositions();
            out.counts.insert(out.counts.end(), counts->get(), counts->get() + counts->size());
            out.points.insert(out.points.end(), points->get(), points->get() + points->size());
            ++out.objects;
            if (curves.getSchema().getArbGeomParams().getPropertyHeader("groom_group_id")) ++out.grouped;
        }
        ReadCurves(child, out);
    }
}

ArchiveCurves ReadArchiveCurves(const std::string& path) {
    Alembic::Abc::IArchive archive(Alembic::AbcCoreOgawa::ReadArchive(), path,
                                   Alembic::Abc::ErrorHandler::kQuietNoopPolicy);
    ArchiveCurves out;
    if (archive.valid()) ReadCurves(archive.getTop(), out);
    return out;
}

// -asBasisCurves speaks to the bake files this build does not write: an Alembic file written with it
// holds what one written without it holds, object for object and point for point, in the per-curve
// layout and in the packed one with the groom's group ids.
TEST_F(ExportCommands, FiberExportWithAndWithoutBasisCurvesHoldsTheSameCurves) {
    mavotest::TempDir dir;
    makeCurve("c0");
    makeCurve("c1", 8, 1.2, 0.4);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    for (const char* c : {"c0Shape", "c1Shape"}) {
        ASSERT_TRUE(Plug(mayasim::findNode(c), "NumFibers").setValue(20));
        ASSERT_TRUE(Plug(mayasim::findNode(c), "RandomSeed").setValue(3));
    }
    connectScalp(8, core);
    struct Case {
        const char* flags;
        bool packed;
    };
    for (const Case& c : {Case{"", false}, Case{"-usePackedCurves -forUnrealEngine ", true}}) {
        SCOPED_TRACE(c.flags);
        const std::string without = dir.file("without.abc"), with = dir.file("with.abc");
        ASSERT_TRUE(mel(std::string("ymMavoBraidFibersExport ") + c.flags + "-f \"" + without + "\" braidShape"));
        ASSERT_TRUE(
            mel(std::string("ymMavoBraidFibersExport ") + c.flags + "-asBasisCurves -f \"" + with + "\" braidShape"));
        const ArchiveCurves a = ReadArchiveCurves(without), b = ReadArchiveCurves(with);
        ASSERT_GT(a.counts.size(), 2u);
        EXPECT_EQ(a.objects, c.packed ? 2u : a.counts.size());
        EXPECT_EQ(a.grouped, c.packed ? a.objects : 0u);
        EXPECT_EQ(b.objects, a.objects);
        EXPECT_EQ(b.grouped, a.grouped);
        EXPECT_EQ(b.counts, a.counts);
        EXPECT_EQ(b.points, a.points);
    }
}

/// The curves of one braid's group of a fiber archive ("braid<k>Shape"): one curves object of them
/// all (packed) or one object a curve.
std::size_t BraidCurves(const std::string& path, unsigned braid) {
    namespace AG = Alembic::AbcGeom;
    Alembic::Abc::IArchive archive(Alembic::AbcCoreOgawa::ReadArchive(), path,
                                   Alembic::Abc::ErrorHandler::kQuietNoopPolicy);
    if (!archive.valid()) return 0;
    const Alembic::Abc::IObject group =
        archive.getTop().getChild("transform").getChild("braid" + std::to_string(braid) + "Shape");
    if (!group.valid()) return 0;
    if (!AG::ICurvesSchema::matches(group.getMetaData())) return group.getNumChildren();
    AG::ICurves curves(group, Alembic::Abc::kWrapExisting);
    AG::ICurvesSchema::Sample sample;
    curves.getSchema().get(sample);
    return sample.getCurvesNumVertices() ? sample.getCurvesNumVertices()->size() : 0;
}

/// The first number in `text` after `after`, or 0.
double NumberAfter(const std::string& text, const std::string& after) {
    const std::size_t at = text.find(after);
    return at == std::string::npos ? 0.0 : std::strtod(text.c_str() + at + after.size(), nullptr);
}

// A braid whose fibers the export refuses (past a braid's bound; its ring's per-fiber scratch past it
// although its bundle is not) is written without its fibers, the other braid as before: the
// command warns naming the node, the braid, its attributes and the bytes, and fails with an error.
// Setting the values back exports both again.
TEST_F(ExportCommands, FiberExportOfARefusedBraidWarnsAndFails) {
    mavotest::TempDir dir;
    const std::string both = dir.file("both.abc");
    ASSERT_NO_FATAL_FAILURE(exportTwoSmallBraids(both));
    const std::size_t kept = BraidCurves(both, 0);
    ASSERT_GT(kept, 0u);
    ASSERT_GT(BraidCurves(both, 1), 0u);
    struct Case {
        const char* edit;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"setAttr c1Shape.NumFibers 2000000000",
         {"braid 1: 2000000000 fibers would take", "NumFibers 2000000000", "a braid's fibers may take"}},
        {"setAttr c1Shape.SamplingRate 0; setAttr c1Shape.NumRadialDiv 256; setAttr c1Shape.NumFibers "
         "9500000; "
         "setAttr c1Shape.RenderMode 2",
         {"braid 1: 9500000 fibers would take", "NumFibers 9500000", "NumRadialDiv 256", "SamplingRate 0",
          "a braid's fibers may take"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        ASSERT_TRUE(mel(c.edit));
        mayasim::clearMessages();
        const std::string path = dir.file("one.abc");
        EXPECT_FALSE(mel("ymMavoBraidFibersExport -f \"" + path + "\" braidShape"));
        const std::vector<std::string> said = warnings();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].rfind("ymMavoBraidFibersExport: braidShape: ", 0), 0u) << said[0];
        for (const std::string& part : c.said) EXPECT_NE(said[0].find(part), std::string::npos) << said[0];
        // The bytes asked pass the bound the warning names.
        EXPECT_GT(NumberAfter(said[0], "fibers would take "), double(orvo::trelix::FiberBundle::kMaxBytes))
            << said[0];
        EXPECT_EQ(errors(),
                  std::vector<std::string>{"ymMavoBraidFibersExport: '" + path +
                                           "' was written without the fibers of 1 braid of braidShape."});
        EXPECT_EQ(BraidCurves(path, 0), kept) << "the other braid is written as before";
        EXPECT_EQ(BraidCurves(path, 1), 0u);
    }
    ASSERT_TRUE(
        mel("setAttr c1Shape.SamplingRate 4; setAttr c1Shape.NumRadialDiv 16; setAttr c1Shape.NumFibers 40"));
    mayasim::clearMessages();
    const std::string again = dir.file("again.abc");
    ASSERT_TRUE(mel("ymMavoBraidFibersExport -f \"" + again + "\" braidShape"));
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(BraidCurves(again, 0), kept);
    EXPECT_EQ(BraidCurves(again, 1), BraidCurves(both, 1));
}

// A fiber export writes a curves object a fiber unless it packs them: a braid of 400,000 fibers would
// hold the session for longer than one export may take (about 11 s of one core with the Alembic
// writer), so the export weighs its braids' writing before it makes any fiber and leaves that braid
// out with a warning naming the node, the braid, its attributes and the work, the other braid written
// as before. Packed, the same braid is one object and is written.
TEST_F(ExportCommands, APerCurveFiberExportPastTheWorkBoundLeavesTheBraidOut) {
    mavotest::TempDir dir;
    const std::string both = dir.file("both.abc");
    ASSERT_NO_FATAL_FAILURE(exportTwoSmallBraids(both));
    const std::size_t kept = BraidCurves(both, 0);
    ASSERT_GT(kept, 0u);

    ASSERT_TRUE(mel("setAttr c1Shape.NumFibers 400000"));
    mayasim::clearMessages();
    const std::string path = dir.file("one.abc");
    EXPECT_FALSE(mel("ymMavoBraidFibersExport -f \"" + path + "\" braidShape"));
    const std::vector<std::string> said = warnings();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(
        said[0].rfind("ymMavoBraidFibersExport: braidShape: braid 1: writing its 400000 fibers would take "
                      "the export ",
                      0),
        0u)
        << said[0];
    EXPECT_NE(said[0].find(" ns of one core (NumFibers 400000, SamplingRate 4, MaxNumSamples 5000), past the "
                           "10000000000 ns one export may take with the "),
              std::string::npos)
        << said[0];
    EXPECT_GT(NumberAfter(said[0], "would take the export "), 1e10) << said[0];
    EXPECT_EQ(errors(),
              std::vector<std::string>{"ymMavoBraidFibersExport: '" + path +
                                       "' was written without the fibers of 1 braid of braidShape."});
    EXPECT_EQ(BraidCurves(path, 0), kept) << "the other braid is written as before";
    EXPECT_EQ(BraidCurves(path, 1), 0u);

    mayasim::clearMessages();
    const std::string packed = dir.file("packed.abc");
    ASSERT_TRUE(mel("ymMavoBraidFibersExport -usePackedCurves -f \"" + packed + "\" braidShape"));
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(BraidCurves(packed, 0), kept);
    EXPECT_GT(BraidCurves(packed, 1), 300000u) << "packed, the braid is one object and is written";
}

// Under an address-space limit the export weighs its braids together before making any fiber: two
// braids that each fit what the process may still take, but not both, give the first braid's
// fibers and leave the second out with a warning naming the braids together; the process lives on.
TEST_F(ExportCommands, FiberExportWeighsItsBraidsTogetherAgainstWhatTheProcessMayTake) {
    mavotest::TempDir dir;
    makeCurve("c0");
    makeCurve("c1");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    ASSERT_TRUE(mel("setAttr c0Shape.NumFibers 150000; setAttr c1Shape.NumFibers 150000"));
    Plug(core, "outUpToDate").asBool();
    orvo::trelix::FibersGenerator probe;
    const orvo::trelix::FibersGenerator::Estimate one = node->getAllBraids().estimateBraidFibers(probe, 0, 0);
    ASSERT_GT(one.bundleBytes, std::uint64_t(50) << 20);
    const std::string path = dir.file("fibers.abc");
    const auto child = [&] {
        // Room for one braid's update and its packed copy (16 of the bundle's 28 bytes a vertex) with
        // some to spare, not for both braids' bundles and copies beside the scratch.
        if (!mavotest::limitAddressSpace(one.peakBytes() + one.bundleBytes)) std::_Exit(4);
        mayasim::clearMessages();
        if (mel("ymMavoBraidFibersExport -usePackedCurves -f \"" + path + "\" braidShape")) std::_Exit(5);
        const std::vector<std::string> said = warnings();
        if (said.size() != 1 || said[0].find("braid 1: 150000 fibers would take") == std::string::npos ||
            said[0].find("for the export's braids together") == std::string::npos) {
            for (const std::string& w : said) std::fprintf(stderr, "%s\n", w.c_str());
            std::_Exit(6);
        }
        if (BraidCurves(path, 0) == 0 || BraidCurves(path, 1) != 0) std::_Exit(7);
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

// The viewport's fibers (RenderMode 2) keep a buffer of 32 bytes or more a vertex beside the bundle they
// are made from, and the upload's scratch: both are weighed together against what the process may still
// take. Under an address-space limit half that buffer above what the bundle's update holds, the braid
// whose bundle alone would fit is left out of the view with a warning naming the node, the curve, the
// braid and its fibers, and the process lives on; with the limit lifted, its fibers are made again.
TEST_F(ExportCommands, TheViewportsFiberBuffersAreWeighedWithTheBundle) {
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    ASSERT_TRUE(mel("setAttr c0Shape.NumFibers 300000"));
    Plug(core, "outUpToDate").asBool();
    node->checkAndUpdateBraids();
    orvo::trelix::FibersGenerator probe;
    const orvo::trelix::FibersGenerator::Estimate bundle =
        node->getAllBraids().estimateBraidFibers(probe, 0, 0);
    ASSERT_GT(bundle.vertices, std::uint64_t(2) << 20);
    const std::uint64_t halfTheBuffer = 16 * bundle.vertices;
    const auto child = [&] {
        if (!mavotest::limitAddressSpace(bundle.peakBytes() + halfTheBuffer)) std::_Exit(4);
        mayasim::clearMessages();
        if (!mel("setAttr c0Shape.RenderMode 2")) std::_Exit(5);
        Plug(core, "outUpToDate").asBool();
        node->checkAndUpdateBraids();
        const std::vector<std::string> said = warnings();
        if (said.size() != 1 ||
            said[0].rfind("ymBraidCore: braidShape (curve c0Shape): braid 0: 300000 fibers would take ", 0) !=
                0 ||
            said[0].find("this process may still take; its fibers are left out") == std::string::npos) {
            for (const std::string& w : said) std::fprintf(stderr, "%s\n", w.c_str());
            std::_Exit(6);
        }
        if (!mavotest::liftAddressSpaceLimit()) std::_Exit(7);
        mayasim::clearMessages();
        if (!mel("setAttr c0Shape.NumFibers 299999")) std::_Exit(8);
        Plug(core, "outUpToDate").asBool();
        node->checkAndUpdateBraids();
        if (!warnings().empty()) std::_Exit(9);
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

}  // namespace

// A braid whose fibers would take more than a braid may: the bake of its fiber debris would leave it
// out, so the command warns naming the node, the braid, its count and the bytes, fails and makes
// nothing, whether or not the node was evaluated before.
TEST_F(ExportCommands, TheFiberDebrisOfABraidPastTheMemoryBoundFailsTheBakeWhichMakesNothing) {
    makeCurve("c0");
    makeCurve("c1", 8, 1.2, 0.4);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    ASSERT_TRUE(
        mel("setAttr c0Shape.RenderMode 2; setAttr c1Shape.RenderMode 2;"
            "setAttr c0Shape.NumFibers 40; setAttr c1Shape.NumFibers 40;"
            "createNode transform -n d0; createNode ymBraidDebris -n d0Shape -p d0; setAttr "
            "d0Shape.inDebrisDensity 3;"
            "createNode transform -n d1; createNode ymBraidDebris -n d1Shape -p d1; setAttr "
            "d1Shape.inDebrisDensity 3"));
    ASSERT_TRUE(mel("ymMavoConnectBraidDebrisToCurve d0Shape c0"));
    ASSERT_TRUE(mel("ymMavoConnectBraidDebrisToCurve d1Shape c1"));
    // Evaluated first (as a viewport draw does) or not, the export says the braid's debris left out
    // and fails, making nothing.
    for (const bool evaluated : {true, false}) {
        SCOPED_TRACE(evaluated ? "evaluated first" : "not evaluated");
        ASSERT_TRUE(mel("setAttr c1Shape.NumFibers 2000000000"));
        if (evaluated)
            Plug(core, "outBakedDebris")
                .elementByLogicalIndex(1)
                .child(0)
                .elementByLogicalIndex(0)
                .asMObject();
        mayasim::clearMessages();
        EXPECT_FALSE(mel("ymMavoExportBakedBraidDebris braidShape"));
        EXPECT_TRUE(mayasim::findNode("braidShape_curve_0_debris_0").isNull())
            << "the failed export makes nothing";
        EXPECT_TRUE(mayasim::findNode("braidShape_curve_1_debris_0").isNull());
        const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
            const std::string start =
                "ymMavoExportBakedBraidDebris: braidShape: braid 1: 2000000000 fibers would take";
            return w.rfind(start, 0) == 0 && w.find("bytes") != std::string::npos &&
                   w.find("; its fiber debris is left out") != std::string::npos;
        })) << "the command names the node, the braid and why";
        EXPECT_EQ(errors(),
                  std::vector<std::string>{"ymMavoExportBakedBraidDebris: braidShape: 1 braid was left "
                                           "out of the export; nothing is exported."});
        ASSERT_TRUE(mayasim::undo());  // the setAttr
    }
    // With the braid's fibers back, both braids' debris is baked.
    ASSERT_TRUE(mel("ymMavoExportBakedBraidDebris braidShape"));
    const MObject kept = mayasim::findNode("braidShape_curve_0_debris_0");
    ASSERT_FALSE(kept.isNull());
    EXPECT_GT(MFnMesh(MFnDagNode(kept).child(0)).numPolygons(), 0);
    EXPECT_FALSE(mayasim::findNode("braidShape_curve_1_debris_0").isNull());
}

namespace {

using braidmayatest::BraidSessionTest;

/// The points of an exported braid mesh.
std::vector<MPoint> MeshPoints(const char* transform) {
    const MObject node = mayasim::findNode(transform);
    if (node.isNull()) return {};
    MPointArray points;
    MFnMesh(MFnDagNode(node).child(0)).getPoints(points, MSpace::kObject);
    return std::vector<MPoint>(&points[0], &points[0] + points.length());
}

// A guide export that would make more curve nodes than one operation may take is weighed before it makes
// any: at ratio 1 a dense braid gives one guide per fly-away run (over 8,000 here), which the host takes
// more than ten seconds of processor time to make. The refusal names the braid, its guides and their CVs,
// and nothing is made.
TEST_F(ExportCommands, AGuideExportPastTheWorkBoundIsRefusedBeforeItMakesANode) {
    flyAwayBraid(6000);
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoExportBraidFlyAwayGuides -r 1 -ni 1 braidShape"));
    const unsigned held = guideElements(0);
    ASSERT_GT(held, 7500u) << "the braid's guides, evaluated to be weighed";
    const std::vector<std::string> said = errors();
    ASSERT_EQ(said.size(), 1u);
    const std::string prefix = "ymMavoExportBraidFlyAwayGuides -ratio 1.000000: braidShape: braid 0: its " +
                               std::to_string(held) + " guide curves (";
    EXPECT_EQ(said[0].substr(0, prefix.size()), prefix) << said[0];
    EXPECT_NE(said[0].find(" ns one operation may take; nothing is exported."), std::string::npos) << said[0];
    EXPECT_TRUE(mayasim::findNode("braidShape_guides").isNull());
    EXPECT_TRUE(mayasim::findNode("braid_0").isNull());
    EXPECT_TRUE(mayasim::findNode("curve_0").isNull());
}

// A guide export the host makes well within the operation's bound is made whole: about 2,500 guides (5,000
// nodes), which the host makes in about a second, past the 2,200 guides the weighing once admitted when
// each node cost more the more nodes the scene held.
TEST_F(ExportCommands, AGuideExportTheHostMakesWithinTheWorkBoundIsMadeWhole) {
    flyAwayBraid(1800);
    mayasim::clearMessages();
    EXPECT_TRUE(mel("ymMavoExportBraidFlyAwayGuides -r 1 -ni 1 braidShape"));
    EXPECT_TRUE(errors().empty()) << errors().front();
    const unsigned held = guideElements(0);
    ASSERT_GT(held, 2400u);
    const MObject group = mayasim::findNode("braid_0");
    ASSERT_FALSE(group.isNull());
    // Every guide but one that comes out empty, which the export passes over.
    EXPECT_GE(MFnDagNode(group).childCount() + 1, held);
}

#ifndef MAVOTEST_UNDER_ASAN
// The guide export weighs the memory its nodes and their curves would hold against what the process may
// still take, before it makes any. What they hold is measured here over one export with no limit (the
// bytes allocated and kept); under an address-space limit half that above what the process holds, the
// export is refused with an error naming the braid, its guides and the bytes, and nothing is made; under
// one half as much again above it, every guide is exported, so the weighing is within 1.5 times the need.
TEST_F(ExportCommands, AGuideExportPastWhatTheProcessMayTakeIsRefusedBeforeItMakesANode) {
    flyAwayBraid(800);
    const std::string command = "ymMavoExportBraidFlyAwayGuides -r 1 -ni 1 braidShape";
    const auto guides = [] {
        const MObject group = mayasim::findNode("braid_0");
        return group.isNull() ? 0u : MFnDagNode(group).childCount();
    };
    // The first export evaluates the guides; the second is measured, once the first's undone nodes are
    // gone from the queue.
    ASSERT_TRUE(mel(command));
    ASSERT_TRUE(mayasim::undo());
    mayasim::flushUndo();
    malloc_trim(0);
    const struct mallinfo2 start = mallinfo2();
    ASSERT_TRUE(mel(command));
    const struct mallinfo2 end = mallinfo2();
    const unsigned made = guides();
    ASSERT_GT(made, 800u);
    ASSERT_TRUE(mayasim::undo());
    ASSERT_EQ(guides(), 0u);
    const std::uint64_t held = (end.uordblks + end.hblkhd) - (start.uordblks + start.hblkhd);
    ASSERT_GT(held, std::uint64_t(made) * 10000u) << "the nodes' attributes and curves, kept";

    const auto child = [&](std::uint64_t margin, bool refused) {
        if (!mavotest::limitAddressSpace(margin)) std::_Exit(4);
        mayasim::clearMessages();
        const bool exported = mel(command);
        const std::vector<std::string> said = errors();
        // The braid's guide elements as weighed (the export passes over one that comes out empty).
        const std::string prefix =
            "ymMavoExportBraidFlyAwayGuides -ratio 1.000000: braidShape: braid 0: its " +
            std::to_string(guideElements(0)) + " guide curves (";
        const bool named =
            said.size() == 1 && said[0].rfind(prefix, 0) == 0 &&
            said[0].find(" bytes this process may still take; nothing is exported.") != std::string::npos;
        const bool ok = refused ? !exported && named && mayasim::findNode("braidShape_guides").isNull()
                                : exported && said.empty() && guides() == made;
        if (ok) std::_Exit(0);
        std::fprintf(stderr, "margin %llu: exported %d, %u guides of %u, %zu errors\n",
                     (unsigned long long)margin, int(exported), guides(), made, said.size());
        for (const std::string& e : said) std::fprintf(stderr, "%s\n", e.c_str());
        std::_Exit(5);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(held / 2, true), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(child(held + held / 2, false), testing::ExitedWithCode(0), "");
}
#endif

// The guide options a later export types make its guides again: before, the guides the first export
// evaluated stayed, since the options dirtied nothing, and a new -ratio, -numIterations or -segmentLength
// exported the old guides.
TEST_F(ExportCommands, AGuideExportWithOtherOptionsExportsTheGuidesOfThoseOptions) {
    makeCurve("c0", 10, 1.5, 0.6);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    connectScalp(8, core);
    MObject shape = mayasim::findNode("c0Shape");
    ASSERT_TRUE(Plug(shape, "NumFibers").setValue(200));
    ASSERT_TRUE(Plug(shape, "FlyAwayTipProbability").setValue(1.0));
    ASSERT_TRUE(mel("setAttr c0Shape.RandomSeed 2"));
    const auto exported = [&](const std::string& flags) {
        EXPECT_TRUE(mel("ymMavoExportBraidFlyAwayGuides " + flags + " braidShape")) << flags;
        MObject group = mayasim::findNode("braid_0");
        std::vector<unsigned> cvs;
        for (unsigned i = 0; !group.isNull() && i < MFnDagNode(group).childCount(); ++i)
            cvs.push_back(MFnNurbsCurve(MFnDagNode(MFnDagNode(group).child(i)).child(0)).numCVs());
        EXPECT_TRUE(mayasim::undo()) << flags;
        return cvs;
    };
    const std::vector<unsigned> few = exported("-r 0.01 -sl 0.5");
    const std::vector<unsigned> many = exported("-r 1 -sl 0.5");
    const std::vector<unsigned> coarse = exported("-r 1 -sl 2");
    ASSERT_FALSE(few.empty());
    EXPECT_GT(many.size(), 2 * few.size());
    EXPECT_NE(coarse, many);
    EXPECT_EQ(exported("-r 0.01 -sl 0.5"), few);
}

}  // namespace

// A densely sampled braid at the largest smoothness the attribute takes asks for hundreds of
// thousands of hull smoothing passes along each of its strands: the braid is refused before they
// run, with a warning naming it, the passes and the work; the mesh export, which would leave its
// hulls out, says so, fails and makes nothing. Undoing the setAttr brings the braid back as it was.
TEST_F(ExportCommands, ABraidPastTheSmoothingBoundFailsTheMeshExportAndUndoBringsItBack) {
    makeCurve("c0");
    makeCurve("c1", 8, 1.2, 0.4);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    ASSERT_TRUE(mel("ymMavoExportBraidMeshes braidShape"));
    const std::vector<MPoint> kept = MeshPoints("braidShape_braid_1"),
                              refused = MeshPoints("braidShape_braid_2");
    ASSERT_FALSE(kept.empty());
    ASSERT_FALSE(refused.empty());
    ASSERT_TRUE(mayasim::undo());
    mayasim::flushUndo();

    // The smoothing; the rays of a densely sampled strand with no smoothing (they grow with the
    // square of the samples); the rays at a reach of a million radii, where every ray meets every
    // segment of the neighbours.
    // Each with the attributes and values the warning names.
    const struct {
        const char* edit;
        const char* typed;
    } cases[] = {
        {"setAttr c1Shape.StrandsSmoothness 20; setAttr c1Shape.SamplingRate 1e4; setAttr "
         "c1Shape.MaxNumSamples 100000",
         "(StrandsSmoothness 20, FlyAwayLoopOffset 2, SamplingRate 10000, MaxNumSamples 100000, NumRadialDiv "
         "16)"},
        {"setAttr c1Shape.StrandsSmoothness 0; setAttr c1Shape.SamplingRate 1e6; setAttr "
         "c1Shape.MaxNumSamples 162000",
         "(StrandsSmoothness 0, FlyAwayLoopOffset 2, SamplingRate 1e+06, MaxNumSamples 162000, NumRadialDiv "
         "16)"},
        {"setAttr c1Shape.FlyAwayLoopOffset 1e6; setAttr c1Shape.SamplingRate 1e6",
         "(StrandsSmoothness 1, FlyAwayLoopOffset 1e+06, SamplingRate 1e+06, MaxNumSamples 5000, "
         "NumRadialDiv 16)"},
    };
    for (const auto& c : cases) {
        const char* edit = c.edit;
        SCOPED_TRACE(edit);
        mayasim::clearMessages();
        ASSERT_TRUE(mel(edit));
        Plug(core, "outUpToDate").asBool();
        EXPECT_FALSE(mel("ymMavoExportBraidMeshes braidShape"));
        EXPECT_TRUE(mayasim::findNode("braidShape_braid_1").isNull()) << "the failed export makes nothing";
        EXPECT_TRUE(mayasim::findNode("braidShape_braid_2").isNull()) << "the refused braid exports no hulls";
        EXPECT_EQ(strandCount(1), 0u);
        const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
            return w.rfind("ymBraidCore: braidShape (curve c1Shape): braid 1: hulls of ", 0) == 0 &&
                   w.find("passes") != std::string::npos &&
                   w.find("ray-segment meetings") != std::string::npos &&
                   w.find(std::string(" ns one evaluation of the braids' hulls may take ") + c.typed +
                          "; its hulls and fibers are left out") != std::string::npos;
        })) << "the warning names the node, the curve, the braid, the passes, the work and what was typed";
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
            return w.rfind("ymMavoExportBraidMeshes: braidShape: braid 1: hulls of ", 0) == 0 &&
                   w.find("; its hulls and fibers are left out") != std::string::npos;
        })) << "the command says the braid it leaves out";
        EXPECT_EQ(errors(),
                  std::vector<std::string>{"ymMavoExportBraidMeshes: braidShape: 1 braid was left out "
                                           "of the export; nothing is exported."});

        ASSERT_TRUE(mayasim::undo());  // the setAttrs, one undo step; the failed export is not kept
        EXPECT_EQ(Plug(mayasim::findNode("c1Shape"), "SamplingRate").asDouble(), 4.0);
        ASSERT_TRUE(mel("ymMavoExportBraidMeshes braidShape"));
        EXPECT_EQ(MeshPoints("braidShape_braid_1"), kept);
        EXPECT_EQ(MeshPoints("braidShape_braid_2"), refused) << "the braid is back as it was";
        ASSERT_TRUE(mayasim::undo());
    }
}

// On the scalp the patches and colliders of each braid are weighed before the scalp's intersection
// pass: a braid whose pieces ask for more hull work than a braid may take is said so, naming it,
// the passes and the work, is left off the scalp and keeps its own hulls, while the other braid
// stays on the scalp. The bound is lowered here to between what these small braids ask for: braid
// 1 sampled ten times as densely asks for about 2.2 ms of one core, braid 0 for 0.3 ms. Sampled
// as before, braid 1 is back on the scalp.
TEST_F(ExportCommands, ABraidWhoseScalpPiecesPassTheSmoothingBoundIsSaidSoAndLeftOffTheScalp) {
    ASSERT_NO_FATAL_FAILURE(makeTwoScalpBraids(core));
    node->checkAndUpdateBraids();
    const orvo::trelix::BraidSet& braids = node->getAllBraids();
    ASSERT_TRUE(braids.getScalp().hasValidStrandPatches());
    const std::vector<std::uint64_t> both = {0, 1};
    ASSERT_EQ(braids.getScalpIndex(), both);
    const_cast<orvo::trelix::BraidSet&>(braids).editScalp().setMaxSmoothingWork(
        orvo::trelix::HullGenerator::kMaxSmoothingWork / 10000);

    mayasim::clearMessages();
    ASSERT_TRUE(mel("setAttr c1Shape.SamplingRate 40"));
    node->checkAndUpdateBraids();
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    const std::string& w = warnings[0];
    EXPECT_EQ(w.rfind("ymBraidCore: braidShape (curve c1Shape): braid 1: hulls of ", 0), 0u) << w;
    EXPECT_NE(w.find(" ns of one core, more than the 1000000 ns "), std::string::npos) << w;
    EXPECT_NE(w.find("its scalp hulls are left out"), std::string::npos) << w;
    EXPECT_EQ(braids.getScalpIndex(), (std::vector<std::uint64_t>{0, orvo::trelix::BraidSet::kNoScalpIndex}));
    ASSERT_TRUE(braids.getScalp().hasValidStrandPatches());
    for (const auto& s : braids.getBraid(0)->finalStrands) EXPECT_EQ(s->hullTypes, 3u) << "on the scalp";
    for (const auto& s : braids.getBraid(1)->finalStrands) EXPECT_EQ(s->hullTypes, 1u) << "its own hulls";

    mayasim::clearMessages();
    ASSERT_TRUE(mel("setAttr c1Shape.SamplingRate 4"));
    node->checkAndUpdateBraids();
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Warning).empty());
    EXPECT_EQ(braids.getScalpIndex(), both);
    for (const auto& s : braids.getBraid(1)->finalStrands) EXPECT_EQ(s->hullTypes, 3u) << "back on the scalp";
}

// With the topology locked one edit of a braid hulls it twice, its reference pose and then its
// current pose, and on a scalp a third time: the passes share the edit's bound. The bound is lowered
// here to between what the denser braid's larger pass asks for and what its two passes ask for
// together: each pass alone would pass, the edit does not. The braid is refused with a warning
// naming the node, the curve, the attributes typed and their values, the work and what the other
// pass took of the bound; the other braid is unchanged; one undo brings the braid back.
TEST_F(ExportCommands, TheHullPassesOfOneBraidEditShareOneBound) {
    makeCurve("c0");
    makeCurve("c1", 8, 1.2, 0.4);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    ASSERT_TRUE(mel("ymMavoSetBraidRefPose braidShape; setAttr braidShape.LockTopology 1"));
    node->checkAndUpdateBraids();
    auto& braids = const_cast<orvo::trelix::BraidSet&>(node->getAllBraids());
    const orvo::trelix::SingleBraidData* b0 = braids.getBraid(0);
    ASSERT_NE(b0, nullptr);
    ASSERT_FALSE(b0->refFinalStrands.empty()) << "the reference pose is built";
    const std::uint64_t other = b0->refHullWork + b0->hullWork;
    const std::size_t otherStrands = strandCount(0);
    const std::size_t before = strandCount(1);
    ASSERT_GT(before, 0u);

    // What the edit asks for under the full bound.
    ASSERT_TRUE(mel("setAttr c1Shape.SamplingRate 40"));
    node->checkAndUpdateBraids();
    const orvo::trelix::SingleBraidData* b1 = braids.getBraid(1);
    ASSERT_NE(b1, nullptr);
    const std::uint64_t ref = b1->refHullWork, current = b1->hullWork;
    ASSERT_GT(ref, 0u);
    ASSERT_GT(current, 0u);
    ASSERT_TRUE(mayasim::undo());
    node->checkAndUpdateBraids();
    const std::uint64_t bound = std::max(ref, current) + std::min(ref, current) / 2;
    ASSERT_LT(other, bound) << "the other braid's edit stays within the lowered bound";
    braids.setMaxHullWork(bound);

    mayasim::clearMessages();
    ASSERT_TRUE(mel("setAttr c1Shape.SamplingRate 40"));
    node->checkAndUpdateBraids();
    EXPECT_EQ(strandCount(1), 0u) << "nothing is made for the braid";
    EXPECT_EQ(strandCount(0), otherStrands) << "the other braid is unchanged";
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    const std::string& w = warnings[0];
    EXPECT_EQ(w.rfind("ymBraidCore: braidShape (curve c1Shape): braid 1: hulls of ", 0), 0u) << w;
    EXPECT_NE(
        w.find("ns one evaluation of the braids' hulls may take (" + std::to_string(ref / 1000u) +
               " ns of it taken by the hull passes before it) (StrandsSmoothness 1, FlyAwayLoopOffset 2, "
               "SamplingRate 40, MaxNumSamples 5000, NumRadialDiv 16); its hulls and fibers are left out"),
        std::string::npos)
        << w;

    ASSERT_TRUE(mayasim::undo());
    node->checkAndUpdateBraids();
    EXPECT_EQ(strandCount(1), before) << "one undo brings the braid back";
    EXPECT_EQ(braids.getBraid(1)->refusedSmoothing.work, 0u);
}

// On a scalp the braids' scalp pieces take, braid by braid, what the evaluation's strand passes
// left of its bound: an edit of braid 1 rebuilds its strands and then hulls both braids' pieces.
// With the bound lowered to what braid 1's strands, braid 0's pieces and half of braid 1's pieces
// ask for together (each within it alone), braid 0 stays on the scalp and braid 1 is left off it
// with its own hulls, the warning naming it and what the passes before it took.
TEST_F(ExportCommands, TheScalpPassTakesWhatTheStrandsLeftOfTheEvaluationsBound) {
    ASSERT_NO_FATAL_FAILURE(makeTwoScalpBraids(core));
    node->checkAndUpdateBraids();
    auto& braids = const_cast<orvo::trelix::BraidSet&>(node->getAllBraids());
    const std::vector<std::uint64_t> both = {0, 1};
    ASSERT_EQ(braids.getScalpIndex(), both);
    // What the edit asks for: braid 1's strands, then (with nothing left for them) each braid's
    // pieces, weighed and refused.
    ASSERT_TRUE(mel("setAttr c1Shape.SamplingRate 40"));
    node->checkAndUpdateBraids();
    const std::uint64_t strands = braids.getBraid(1)->hullWork;
    ASSERT_GT(strands, 0u);
    ASSERT_TRUE(mayasim::undo());
    node->checkAndUpdateBraids();
    braids.setMaxHullWork(strands);
    ASSERT_TRUE(mel("setAttr c1Shape.SamplingRate 40"));
    node->checkAndUpdateBraids();
    EXPECT_EQ(braids.getScalpIndex(), (std::vector<std::uint64_t>{orvo::trelix::BraidSet::kNoScalpIndex,
                                                                  orvo::trelix::BraidSet::kNoScalpIndex}));
    const std::uint64_t pieces0 = braids.getBraid(0)->refusedScalpSmoothing.work;
    const std::uint64_t pieces1 = braids.getBraid(1)->refusedScalpSmoothing.work;
    ASSERT_GT(pieces0, 0u);
    ASSERT_GT(pieces1, 0u);
    ASSERT_TRUE(mayasim::undo());
    braids.setMaxHullWork(orvo::trelix::HullGenerator::kMaxSmoothingWork);
    node->checkAndUpdateBraids();
    ASSERT_EQ(braids.getScalpIndex(), both);

    const std::uint64_t bound = strands + pieces0 + pieces1 / 2;
    ASSERT_LT(std::max({strands, pieces0, pieces1}), bound) << "each pass alone is within the bound";
    braids.setMaxHullWork(bound);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("setAttr c1Shape.SamplingRate 40"));
    node->checkAndUpdateBraids();
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? std::string() : warnings[0]);
    EXPECT_EQ(warnings[0].rfind("ymBraidCore: braidShape (curve c1Shape): braid 1: hulls of ", 0), 0u)
        << warnings[0];
    EXPECT_NE(warnings[0].find(" ns one evaluation of the braids' hulls may take (" +
                               std::to_string((strands + pieces0) / 1000u) +
                               " ns of it taken by the hull passes before it) (StrandsSmoothness 1, "
                               "FlyAwayLoopOffset 2, SamplingRate 40, MaxNumSamples 5000, NumRadialDiv 16); "
                               "its scalp hulls are left out"),
              std::string::npos)
        << warnings[0];
    EXPECT_EQ(braids.getScalpIndex(), (std::vector<std::uint64_t>{0, orvo::trelix::BraidSet::kNoScalpIndex}));
    for (const auto& s : braids.getBraid(0)->finalStrands) EXPECT_EQ(s->hullTypes, 3u) << "on the scalp";
    for (const auto& s : braids.getBraid(1)->finalStrands) EXPECT_EQ(s->hullTypes, 1u) << "its own hulls";
}

// The braids one evaluation builds share its hull bound, in slot order: three braids connected at
// once, each asking for the same work w, under a bound of 1.5 w (each within it alone, as they are
// under the default bound at 5,000 samples, where ten would hold the session for most of a minute).
// Braid 0 is built; braids 1 and 2 are left out, each with a warning naming the node, its curve and
// the braid, and what the passes before it took of the bound. Undone and connected again under the
// default bound, all three are built.
TEST_F(ExportCommands, TheBraidsOfOneEvaluationShareOneHullBound) {
    for (const char* name : {"c0", "c1", "c2"}) makeCurve(name);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1 c2"));
    node->checkAndUpdateBraids();
    auto& braids = const_cast<orvo::trelix::BraidSet&>(node->getAllBraids());
    std::uint64_t work[3];
    for (unsigned k = 0; k < 3; ++k) {
        ASSERT_NE(braids.getBraid(k), nullptr);
        ASSERT_GT(strandCount(k), 0u) << k;
        work[k] = braids.getBraid(k)->hullWork;
    }
    ASSERT_GT(work[0], 0u);
    ASSERT_EQ(work[1], work[0]) << "the same curves ask for the same work";
    ASSERT_EQ(work[2], work[0]);
    ASSERT_TRUE(mayasim::undo());
    node->checkAndUpdateBraids();

    const std::uint64_t bound = work[0] + work[0] / 2;
    braids.setMaxHullWork(bound);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1 c2"));
    node->checkAndUpdateBraids();
    EXPECT_GT(strandCount(0), 0u) << "the first braid is built";
    EXPECT_EQ(strandCount(1), 0u);
    EXPECT_EQ(strandCount(2), 0u);
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    for (unsigned k = 1; k < 3; ++k) {
        const std::string& w = warnings[k - 1];
        EXPECT_EQ(w.rfind("ymBraidCore: braidShape (curve c" + std::to_string(k) + "Shape): braid " +
                              std::to_string(k) + ": hulls of ",
                          0),
                  0u)
            << w;
        EXPECT_NE(w.find(" ns of one core, more than the " + std::to_string(bound / 1000u) +
                         " ns one evaluation of the braids' hulls may take (" +
                         std::to_string(work[0] / 1000u) + " ns of it taken by the hull passes before it)"),
                  std::string::npos)
            << w;
        EXPECT_NE(w.find("; its hulls and fibers are left out"), std::string::npos) << w;
    }

    ASSERT_TRUE(mayasim::undo());
    braids.setMaxHullWork(orvo::trelix::HullGenerator::kMaxSmoothingWork);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1 c2"));
    node->checkAndUpdateBraids();
    for (unsigned k = 0; k < 3; ++k) EXPECT_GT(strandCount(k), 0u) << k;
}
