// The wind-motion node: its creation callbacks, its wind output, its curve velocities, the connect
// commands and the removal of what it added to curves when it is deleted.
#include <maya/MAnimControl.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MTime.h>
#include <maya/MVectorArray.h>

#include "BraidSeeds.h"
#include "BraidSessionTest.h"
#include "MayaBraidWindMotionNode.h"

namespace {

using braidmayatest::BraidSessionTest;
using braidmayatest::Capture;
using braidmayatest::SceneState;

std::uint64_t FixedCount() {
    return 0x1234567890ABCDEFull;
}

class WindMotionNode : public BraidSessionTest {
protected:
    void TearDown() override {
        SetBraidSeedCounterSource(nullptr);
        BraidSessionTest::TearDown();
    }
    MObject makeWind(const char* name = "windShape") {
        MStatus status;
        MObject node = mayasim::createNode("ymBraidWindMotion", name, &status);
        EXPECT_TRUE(status);
        return node;
    }
    static std::vector<double> WindParams(const MObject& wind) {
        MPlug params = Plug(wind, "WindMotionParams");
        std::vector<double> out;
        for (unsigned k = 0; k < params.numChildren(); ++k) out.push_back(params.child(k).asDouble());
        return out;
    }
};

TEST_F(WindMotionNode, ANewNodeFollowsTheSceneTimeWithAFreshSeedOutsideTheUndoQueue) {
    SetBraidSeedCounterSource(FixedCount);
    mayasim::flushUndo();
    MObject wind = makeWind();
    EXPECT_EQ(mayasim::undoQueueLength(), 0u);
    MPlugArray sources;
    Plug(wind, "inMayaTime").connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(std::string(sources[0].name().asChar()), "time1.outTime");
    // ((c | 1) x 0x5851F42D4C957F2D mod 2^64) >> 33 for the fixed count.
    EXPECT_EQ(Plug(wind, "inWindRandomSeed").asInt(), 1680415629);

    // Seeds from the clock differ from node to node and stay in range.
    SetBraidSeedCounterSource(nullptr);
    const int a = Plug(makeWind("windA"), "inWindRandomSeed").asInt();
    const int b = Plug(makeWind("windB"), "inWindRandomSeed").asInt();
    EXPECT_NE(a, b);
    for (int seed : {a, b}) {
        EXPECT_GE(seed, 0);
        EXPECT_LE(seed, 2147483647);
    }

    // A node a file read creates keeps what the file says: no connection, no seed.
    mayasim::postSceneMessage(MSceneMessage::kBeforeFileRead);
    MObject read = makeWind("windRead");
    mayasim::postSceneMessage(MSceneMessage::kAfterFileRead);
    EXPECT_FALSE(Plug(read, "inMayaTime").isConnected());
    EXPECT_EQ(Plug(read, "inWindRandomSeed").asInt(), 0);
    EXPECT_TRUE(Plug(makeWind("windAfter"), "inMayaTime").isConnected());
}

std::uint64_t gCount = 0;
std::uint64_t CountingCount() {
    return ++gCount * 0x9E3779B97F4A7C15ull;
}

// Only a new node draws a seed: the node an undone deletion brings back (and a redone deletion undone again)
// is the node it was. A new node still draws a fresh one, so a fresh draw at the undo would show.
TEST_F(WindMotionNode, UndoingADeletionKeepsTheNodesSeed) {
    SetBraidSeedCounterSource(CountingCount);
    MObject wind = makeWind();
    const int seed = Plug(wind, "inWindRandomSeed").asInt();
    ASSERT_NE(Plug(makeWind("windOther"), "inWindRandomSeed").asInt(), seed);
    ASSERT_TRUE(Plug(wind, "inMayaTime").isConnected());
    mayasim::flushUndo();

    ASSERT_TRUE(mel("delete windShape"));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(Plug(wind, "inWindRandomSeed").asInt(), seed);
    EXPECT_TRUE(Plug(wind, "inMayaTime").isConnected());
    ASSERT_TRUE(mayasim::redo());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(Plug(wind, "inWindRandomSeed").asInt(), seed);
    EXPECT_TRUE(Plug(wind, "inMayaTime").isConnected());
}

TEST_F(WindMotionNode, TheWindOutputCarriesTheInputsAndTheTimeInSeconds) {
    MObject wind = makeWind();
    // The creation drew a seed; the defaults otherwise.
    ASSERT_TRUE(mel("setAttr windShape.inWindRandomSeed 0"));
    ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(48.0, MTime::kFilm)));
    const std::vector<double> expected = {1, 0, 0, 2, 1, 0, 0, 0, 0, 10, 0, 0, 0, 1, 0.9, 0, 1, 0.75};
    std::vector<double> params = WindParams(wind);
    ASSERT_EQ(params.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_DOUBLE_EQ(params[k], expected[k]) << k;
    // The direction is neither normalised nor clamped; the motion time input changes nothing.
    ASSERT_TRUE(mel("setAttr windShape.inWindDirection 0 2 0; setAttr windShape.inWindMotionTime 7;"
                    "setAttr windShape.inWindRandomSeed 99"));
    params = WindParams(wind);
    EXPECT_EQ(params[0], 0.0);
    EXPECT_EQ(params[1], 2.0);
    EXPECT_EQ(params[2], 0.0);
    EXPECT_EQ(params[3], 2.0);
    EXPECT_EQ(params[5], 99.0);
}

TEST_F(WindMotionNode, ConnectingCurvesWiresTheWindIntoTheCoreNodeAndDeletingTheNodeTakesItBack) {
    makeCore("braidShape");
    MObject curve = makeCurve("c0");
    MObject loose = makeCurve("plain");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    makeWind();
    mayasim::clearMessages();
    // Without a braid curve the command only shows its help.
    ASSERT_TRUE(mel("ymMavoConnectBraidWindMotionNode windShape plain"));
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos()[0].rfind("ymMavoConnectBraidWindMotionNode\n\n", 0), 0u);
    EXPECT_FALSE(MFnDependencyNode(loose).hasAttribute("WindMotionParams"));
    EXPECT_FALSE(mel("ymMavoConnectBraidWindMotionNode c0"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Require at least a wind motion node."});
    makeWind("windTwo");
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoConnectBraidWindMotionNode windShape windTwo c0"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Can only connect a single wind motion node at a time."});

    mayasim::flushUndo();
    const SceneState before = Capture();
    ASSERT_TRUE(mel("ymMavoConnectBraidWindMotionNode windShape c0"));
    EXPECT_TRUE(Plug(curve, "WindMotionParams").isConnected());
    EXPECT_TRUE(Plug(curve, "CurveVelocities").isConnected());
    MObject core = mayasim::findNode("braidShape");
    MPlug element = Plug(core, "AllMotionParams").elementByLogicalIndex(0);
    bool fed = false;
    for (unsigned k = 0; k < element.numChildren(); ++k) fed = fed || element.child(k).isConnected();
    EXPECT_TRUE(fed) << "the curve's wind reaches the core node's input of its braid";
    const SceneState connected = Capture();
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(Capture() == before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(Capture() == connected);

    // Deleting the node removes what it added to the curve, within the deletion's own undo step.
    ASSERT_TRUE(mel("delete windShape"));
    EXPECT_FALSE(MFnDependencyNode(curve).hasAttribute("WindMotionParams"));
    EXPECT_FALSE(MFnDependencyNode(curve).hasAttribute("CurveVelocities"));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(Capture() == connected);

    // The disconnect command does the same, undoably.
    ASSERT_TRUE(mel("ymMavoDisconnectBraidWindMotionNode windShape"));
    EXPECT_FALSE(MFnDependencyNode(curve).hasAttribute("WindMotionParams"));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(Capture() == connected);
}

TEST_F(WindMotionNode, AWorldMotionOverOneFrameGivesItsVelocityPerSecond) {
    MObject curve = makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid c0 " + std::string(MFnDependencyNode(makeCore()).name().asChar())));
    MObject wind = makeWind();
    ASSERT_TRUE(mel("ymMavoConnectBraidWindMotionNode windShape c0"));
    ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(1.0, MTime::kFilm)));
    MPlug velocities = Plug(wind, "outVelocities").elementByLogicalIndex(0);
    velocities.asMObject();
    MPointArray cvs;
    MFnNurbsCurve fn(curve);
    fn.getCVs(cvs);
    for (unsigned k = 0; k < cvs.length(); ++k) cvs[k].y += 0.5;
    ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(2.0, MTime::kFilm)));
    fn.setCVs(cvs);
    const MVectorArray v = MFnVectorArrayData(velocities.asMObject()).array();
    ASSERT_EQ(v.length(), cvs.length());
    for (unsigned k = 0; k < v.length(); ++k) {
        EXPECT_NEAR(v[k].x, 0.0, 1e-9);
        EXPECT_NEAR(v[k].y, 12.0, 1e-9);
        EXPECT_NEAR(v[k].z, 0.0, 1e-9);
    }
    // The curve's own attribute carries the same vectors.
    const MVectorArray onCurve = MFnVectorArrayData(Plug(curve, "CurveVelocities").asMObject()).array();
    ASSERT_EQ(onCurve.length(), v.length());
    EXPECT_EQ(onCurve[0], v[0]);
}

// The braid takes wind only from an input a curve feeds: an element set by hand gives it none. Undoing
// the connection, disconnecting the wind node and deleting it each take away the core node's element
// with its connections, in their own undo step; undoing the disconnection or the deletion brings the
// element back fed, and the wind with it.
TEST_F(WindMotionNode, AnInputElementNoCurveFeedsGivesTheBraidNoWind) {
    MObject core = makeCore("braidShape");
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    makeWind();
    const auto& braids = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode())->getAllBraids();
    auto windy = [&] {
        Plug(core, "outUpToDate").asBool();
        const auto* braid = braids.getBraid(0);
        EXPECT_NE(braid, nullptr);
        return braid && braid->windMotion != nullptr;
    };
    auto elements = [&] {
        MIntArray present;
        Plug(core, "AllMotionParams").getExistingArrayAttributeIndices(present);
        return present.length();
    };
    const std::string edit = "setAttr braidShape.AllMotionParams[0].WindMotionParams.WindSpeedMax 5";
    EXPECT_FALSE(windy());
    EXPECT_EQ(elements(), 0u);
    ASSERT_TRUE(mel("ymMavoConnectBraidWindMotionNode windShape c0"));
    EXPECT_TRUE(windy());
    EXPECT_EQ(elements(), 1u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_FALSE(windy());
    EXPECT_EQ(elements(), 0u) << "the undo takes back the element the connection made";
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(windy());
    EXPECT_EQ(elements(), 1u);
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mel(edit));
    EXPECT_EQ(elements(), 1u);
    EXPECT_FALSE(windy()) << "an element no curve feeds";
    ASSERT_TRUE(mel("ymMavoConnectBraidWindMotionNode windShape c0"));
    EXPECT_TRUE(windy());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(elements(), 1u) << "an element that was there before the connection stays";
    ASSERT_TRUE(mayasim::redo());
    ASSERT_TRUE(mel("ymMavoDisconnectBraidWindMotionNode windShape"));
    EXPECT_FALSE(windy());
    EXPECT_EQ(elements(), 0u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(windy());
    EXPECT_EQ(elements(), 1u);
    ASSERT_TRUE(Plug(core, "AllMotionParams").elementByLogicalIndex(0).child(0).isConnected());
    ASSERT_TRUE(mel("delete windShape"));
    EXPECT_FALSE(windy());
    EXPECT_EQ(elements(), 0u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(windy());
    EXPECT_EQ(elements(), 1u);
    ASSERT_TRUE(mayasim::redo()) << "the redo of the deletion deletes again";
    EXPECT_FALSE(windy());
    EXPECT_EQ(elements(), 0u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(windy());
    EXPECT_EQ(elements(), 1u);
}

TEST_F(WindMotionNode, AWindDrivenBraidIsReconstructedAfterItsCoreNodeIsDeleted) {
    makeCore("braidShape");
    MObject curve = makeCurve("c0");
    MObject other = makeCurve("c1");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    makeWind();
    ASSERT_TRUE(mel("ymMavoConnectBraidWindMotionNode windShape c0"));
    ASSERT_TRUE(mel("delete braidShape"));
    // The wind node still reads c0's world-space output; anything else feeding from it still
    // keeps a curve out.
    MPlugArray fed;
    Plug(curve, "worldSpace").elementByLogicalIndex(0).connectedTo(fed, false, true);
    ASSERT_EQ(fed.length(), 1u);
    MObject blocker = makeCurve("blocker");
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(Plug(other, "worldSpace").elementByLogicalIndex(0), Plug(blocker, "create")));
    ASSERT_TRUE(mod.doIt());
    mayasim::clearMessages();
    MCommandResult result;
    ASSERT_TRUE(mayasim::executeMel("ymMavoReconstructBraids", result));
    MString path;
    ASSERT_TRUE(result.getResult(path));
    MObject core = mayasim::findNode("ymBraidCoreShape0");
    ASSERT_FALSE(core.isNull()) << path.asChar();
    MPlugArray into;
    Plug(core, "inCurve").elementByLogicalIndex(0).connectedTo(into, true, false);
    ASSERT_EQ(into.length(), 1u) << "the wind-driven curve rejoined";
    EXPECT_EQ(into[0].node(), curve);
    unsigned joined = 0;
    MIntArray indices;
    Plug(core, "inCurve").getExistingArrayAttributeIndices(indices);
    for (unsigned k = 0; k < indices.length(); ++k)
        joined += Plug(core, "inCurve").elementByLogicalIndex(unsigned(indices[k])).isConnected();
    EXPECT_EQ(joined, 1u) << "the curve whose output feeds another node stays out";
    // The wind still reaches the braid through the rebuilt core node.
    EXPECT_TRUE(Plug(mayasim::findNode("windShape"), "inMayaTime").isConnected());
}

}  // namespace
