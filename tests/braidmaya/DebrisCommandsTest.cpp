// The debris node commands: new seeds, finding debris nodes, recording the curves a debris node
// serves as path patterns and reconnecting it from them; the reference pose command; and the
// scene-update callback that re-makes the twist-curve connections.
#include <mavotest/TempDir.h>
#include <maya/MDGMessage.h>
#include <maya/MFileIO.h>
#include <maya/MSceneMessage.h>

#include <fstream>

#include "BraidSeeds.h"
#include "BraidSessionTest.h"
#include "ReconnectDebrisCmd.h"

namespace {

using braidmayatest::BraidSessionTest;
using braidmayatest::Capture;
using braidmayatest::SceneState;

std::uint64_t s_count = 0;
std::uint64_t NextFixedCount() {
    return s_count += 0x1234567890ABCDEFull;
}

std::vector<std::string> Strings(const MStringArray& a) {
    std::vector<std::string> out;
    for (unsigned k = 0; k < a.length(); ++k) out.push_back(a[k].asChar());
    return out;
}

class DebrisCommands : public BraidSessionTest {
protected:
    void TearDown() override {
        SetBraidSeedCounterSource(nullptr);
        BraidSessionTest::TearDown();
    }
    /// A debris node `name` under a transform `parent`.
    void makeDebris(const char* parent, const char* name) {
        ASSERT_TRUE(mel(std::string("createNode transform -n ") + parent + "; createNode ymBraidDebris -n " +
                        name + " -p " + parent));
    }
    std::set<std::pair<std::string, std::string>> debrisConnections() {
        std::set<std::pair<std::string, std::string>> out;
        for (const auto& c : Capture().connections)
            if (c.first.find("DebrisParams") != std::string::npos) out.insert(c);
        return out;
    }
};

TEST_F(DebrisCommands, RandomSeedsStayInRangeAndOneUndoRestoresThemAll) {
    makeDebris("debrisA", "debrisAShape");
    makeDebris("debrisB", "debrisBShape");
    makeCurve("c0");
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoRandomizeBraidDebris -h"));
    EXPECT_EQ(infos(), std::vector<std::string>{"ymMavoRandomizeBraidDebris\n\n"
                                                "    Randomize the input seed of a debris node.\n\n"
                                                "    Use with selected debris nodes.\n\n"
                                                "Options:\n\n    -help/-h\n    Shows this help.\n\n"});
    mayasim::clearMessages();
    ASSERT_TRUE(mel("select -r c0"));
    EXPECT_FALSE(mel("ymMavoRandomizeBraidDebris"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Require at least a debris node."});

    ASSERT_TRUE(mel("setAttr debrisAShape.inDebrisRandomSeed 5; setAttr debrisBShape.inDebrisRandomSeed 6"));
    SetBraidSeedCounterSource(NextFixedCount);
    s_count = 0;
    // The transforms are given: each is extended to its debris shape.
    ASSERT_TRUE(mel("ymMavoRandomizeBraidDebris debrisA debrisB"));
    const auto seedOf = [&](const char* node) {
        return Plug(mayasim::findNode(node), "inDebrisRandomSeed").asInt();
    };
    // (c x 0x5851F42D4C957F2D mod 2^64) >> 38 for the first two counts.
    const std::uint64_t c1 = 0x1234567890ABCDEFull, c2 = 2 * c1;
    EXPECT_EQ(seedOf("debrisAShape"), int((c1 * 0x5851F42D4C957F2Dull) >> 38));
    EXPECT_EQ(seedOf("debrisBShape"), int((c2 * 0x5851F42D4C957F2Dull) >> 38));
    EXPECT_EQ(seedOf("debrisAShape"), 52512988);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(seedOf("debrisAShape"), 5);
    EXPECT_EQ(seedOf("debrisBShape"), 6);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(seedOf("debrisAShape"), 52512988) << "a redo gives back the seeds drawn, not new ones";

    // From the clock: they differ from call to call and stay within 26 bits.
    SetBraidSeedCounterSource(nullptr);
    ASSERT_TRUE(mel("ymMavoRandomizeBraidDebris debrisAShape debrisBShape"));
    const int a = seedOf("debrisAShape"), b = seedOf("debrisBShape");
    EXPECT_NE(a, b);
    for (int seed : {a, b}) {
        EXPECT_GE(seed, 0);
        EXPECT_LE(seed, 67108863);
    }
}

TEST_F(DebrisCommands, FindingListsTheDebrisNodesOfTheSceneOrBelowTheGivenObjects) {
    ASSERT_TRUE(mel("createNode transform -n group"));
    ASSERT_TRUE(
        mel("createNode transform -n inner -p group; createNode ymBraidDebris -n innerShape -p inner"));
    makeDebris("outer", "outerShape");
    ASSERT_TRUE(
        mel("createNode transform -n hidden; createNode ymBraidDebris -n hiddenShape -p hidden;"
            "setAttr hiddenShape.intermediateObject 1"));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoFindBraidDebrisNodes -h"));
    EXPECT_EQ(infos(), std::vector<std::string>{"ymMavoFindBraidDebrisNodes\n\n"
                                                "    Search the DAG for braid debris nodes.\n\n"
                                                "Options:\n\n    -help/-h\n    Shows this help.\n\n"});
    ASSERT_TRUE(mel("select -cl"));
    std::vector<std::string> all = Strings(melStrings("ymMavoFindBraidDebrisNodes"));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"innerShape", "outerShape"}));
    EXPECT_EQ(Strings(melStrings("ymMavoFindBraidDebrisNodes group")),
              std::vector<std::string>{"innerShape"});
    ASSERT_TRUE(mel("select -r outer"));
    EXPECT_EQ(Strings(melStrings("ymMavoFindBraidDebrisNodes")), std::vector<std::string>{"outerShape"});
}

TEST_F(DebrisCommands, PathPatternsRecordTheServedCurvesAndReconnectingRestoresTheConnections) {
    makeCore("braidShape");
    for (const char* name : {"c0", "c1", "c2"}) makeCurve(name);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1 c2"));
    makeDebris("debrisA", "debrisAShape");
    makeDebris("debrisB", "debrisBShape");
    makeDebris("idle", "idleShape");
    ASSERT_TRUE(mel(
        "ymMavoConnectBraidDebrisToCurve debrisAShape c0 c1; ymMavoConnectBraidDebrisToCurve debrisBShape c2;"
        "setAttr -type \"string\" debrisBShape.inDebrisCurvesPath \"|old*\";"
        "setAttr -type \"string\" idleShape.inDebrisCurvesPath \"|keep\""));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoSetBraidDebrisPath -h"));
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos()[0].rfind("ymMavoSetBraidDebrisPath\n\n    Initialise the 'Curves Path' attribute", 0),
              0u);
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoSetBraidDebrisPath c0"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Require at least a debris node."});

    mayasim::clearMessages();
    mayasim::flushUndo();
    const SceneState before = Capture();
    const std::vector<std::string> changed =
        Strings(melStrings("ymMavoSetBraidDebrisPath debrisAShape debrisBShape idleShape"));
    // Only the node whose non-empty value changed is listed, and the warning comes once.
    EXPECT_EQ(changed, std::vector<std::string>{"|debrisB|debrisBShape"});
    EXPECT_EQ(warnings(),
              std::vector<std::string>{"Non empty curves paths have been updated on some debris nodes."});
    const auto pathOf = [&](const char* node) {
        return std::string(Plug(mayasim::findNode(node), "inDebrisCurvesPath").asString().asChar());
    };
    const std::string a = pathOf("debrisAShape");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(pathOf("debrisBShape"), "|c2|c2Shape");
    EXPECT_EQ(pathOf("idleShape"), "|keep") << "a node that serves no curve keeps its value";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(pathOf("debrisBShape"), "|old*");
    EXPECT_EQ(pathOf("debrisAShape"), "");
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(pathOf("debrisAShape"), a);
    EXPECT_EQ(pathOf("debrisBShape"), "|c2|c2Shape");

    // Without its connections the node is wired again to the same curves.
    const auto wired = debrisConnections();
    ASSERT_TRUE(mel("ymMavoDisconnectBraidDebrisFromCurve debrisAShape debrisBShape"));
    EXPECT_TRUE(debrisConnections().empty());
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoReconnectBraidDebrisNodes -h"));
    EXPECT_EQ(infos(),
              std::vector<std::string>{"ymMavoReconnectBraidDebrisNodes\n\n"
                                       "    Reconnect the braid debris nodes according to their 'curves "
                                       "path' attribute.\n\n"
                                       "Options:\n\n    -help/-h\n    Shows this help.\n\n"});
    ASSERT_TRUE(mel("select -cl"));
    const SceneState loose = Capture();
    ASSERT_TRUE(mel("ymMavoReconnectBraidDebrisNodes"));
    EXPECT_EQ(debrisConnections(), wired);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(Capture() == loose);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(debrisConnections(), wired);
}

TEST_F(DebrisCommands, PatternsSplitAtSemicolonsAndBlanksAndReconnectingDropsEarlierConnections) {
    makeCore("braidShape");
    for (const char* name : {"c0", "c1", "c2"}) makeCurve(name);
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1 c2"));
    makeDebris("debris", "debrisShape");
    ASSERT_TRUE(
        mel("ymMavoConnectBraidDebrisToCurve debrisShape c1;"
            "setAttr -type \"string\" debrisShape.inDebrisCurvesPath \" |c0|c0Shape ;\\t|c2* \""));
    const size_t undoBefore = mayasim::undoQueueLength();
    ASSERT_TRUE(mel("ymMavoReconnectBraidDebrisNodes debris"));
    EXPECT_EQ(mayasim::undoQueueLength(), undoBefore + 1);
    const std::set<std::pair<std::string, std::string>> expected = {
        {"debrisShape.DebrisParams", "c0Shape.DebrisParams0"},
        {"debrisShape.DebrisParams", "c2Shape.DebrisParams0"}};
    std::set<std::pair<std::string, std::string>> toCurves;
    for (const auto& c : debrisConnections())
        if (c.first == "debrisShape.DebrisParams") toCurves.insert(c);
    EXPECT_EQ(toCurves, expected);
    EXPECT_FALSE(MFnDependencyNode(mayasim::findNode("c1Shape")).hasAttribute("DebrisParams0"));

    // Nothing found: nothing changes, nothing goes on the undo queue.
    ASSERT_TRUE(mel("select -r c0"));
    const size_t queued = mayasim::undoQueueLength();
    const SceneState state = Capture();
    ASSERT_TRUE(mel("ymMavoReconnectBraidDebrisNodes"));
    EXPECT_TRUE(Capture() == state);
    EXPECT_EQ(mayasim::undoQueueLength(), queued);

    // The text queued for each node quotes every name.
    EXPECT_EQ(std::string(ConnectDebrisToCurvesMel("debrisShape", {"|c0|c0Shape", "|c2|c2Shape"}).asChar()),
              "ymMavoConnectBraidDebrisToCurve \"debrisShape\" \"|c0|c0Shape\" \"|c2|c2Shape\"");
    EXPECT_EQ(std::string(ConnectDebrisToCurvesMel("d\"; delete -all; \"", {}).asChar()),
              "ymMavoConnectBraidDebrisToCurve \"d\\\"; delete -all; \\\"\"");
}

TEST_F(DebrisCommands, TheReferencePoseIsSetOrCheckedForCurvesAndCoreNodes) {
    MObject core = makeCore("braidShape");
    makeCurve("c0");
    makeCurve("c1");
    makeCurve("c2");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1 c2"));
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoSetBraidRefPose -ceo c0"));
    EXPECT_EQ(errors(),
              std::vector<std::string>{"Option -checkExistenceOnly/-ceo can only be used with -check/-c."});
    ASSERT_EQ(infos().size(), 1u) << "the help comes with the error";
    EXPECT_EQ(infos()[0].rfind("ymMavoSetBraidRefPose\n\n    Initialize the reference pose", 0), 0u);
    mayasim::clearMessages();
    makeCurve("plain");
    EXPECT_FALSE(mel("ymMavoSetBraidRefPose plain"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Requires a ymBraidCore node or a valid braid curve."});

    // No stored pose yet: both check modes list every curve, curves first, in the order given.
    EXPECT_EQ(Strings(melStrings("ymMavoSetBraidRefPose -c -ceo braidShape c1 c0")),
              (std::vector<std::string>{"|c1|c1Shape", "|c0|c0Shape"}));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoSetBraidRefPose c0 c1 c2"));
    EXPECT_EQ(infos(), std::vector<std::string>{"3 braid curve(s) updated"});
    EXPECT_TRUE(Strings(melStrings("ymMavoSetBraidRefPose -c c0 c1 c2")).empty());
    // Two curves and a core node that writes its three: 5.
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoSetBraidRefPose c0 c1 braidShape"));
    EXPECT_EQ(infos(), std::vector<std::string>{"5 braid curve(s) updated"});
    ASSERT_TRUE(mel("ymMavoSetBraidRefPose c0 c1 c2"));
    // Moving a transform puts its curve out of date, not its existence.
    ASSERT_TRUE(mel("setAttr c1.translateX 2"));
    EXPECT_EQ(Strings(melStrings("ymMavoSetBraidRefPose -c c0 c1")), std::vector<std::string>{"|c1|c1Shape"});
    EXPECT_TRUE(Strings(melStrings("ymMavoSetBraidRefPose -c -ceo c0 c1")).empty());
    // A stored pose of three control points is no pose.
    ASSERT_TRUE(Plug(mayasim::findNode("c2Shape"), "RefCurveCVs")
                    .setValue(MFnDoubleArrayData().create(MDoubleArray(12, 1.0))));
    EXPECT_EQ(Strings(melStrings("ymMavoSetBraidRefPose -c -ceo c2")),
              std::vector<std::string>{"|c2|c2Shape"});
    // A locked topology keeps the core node from updating and says so; the command goes on.
    ASSERT_TRUE(mel("setAttr braidShape.LockTopology 1"));
    (void)Plug(core, "outUpToDate").asBool();  // the lock reaches the braids at the next evaluation
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoSetBraidRefPose c0 braidShape"));
    EXPECT_EQ(errors(),
              std::vector<std::string>{"Could not update ref. pose. Make sure 'lock topology' is disabled."});
    EXPECT_EQ(infos(), std::vector<std::string>{"1 braid curve(s) updated"});
    (void)core;
}

// The core node and the per-curve path write one and the same reference, from the curves as they are
// now: edits the core node has not evaluated yet are in it. Whichever wrote the pose, both checks find
// every curve up to date, and moving one puts it out of date for both.
TEST_F(DebrisCommands, AReferencePoseWrittenByTheCoreNodeIsUpToDateForEveryCheck) {
    MObject core = makeCore("braidShape");
    makeCurve("c0");
    makeCurve("c1");
    ASSERT_TRUE(mel("setAttr c1.translateY 3; setAttr c1.rotateZ 30; setAttr braid.translateZ 1.5;"
                    "setAttr braid.rotateX 20"));
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    (void)Plug(core, "outUpToDate").asBool();
    // Samples and a move after the last evaluation.
    ASSERT_TRUE(mel("setAttr c0Shape.RadiusParams -type doubleArray 2 0.5 2.5;"
                    "setAttr c0Shape.RadiusValues -type doubleArray 2 1 2;"
                    "setAttr c1Shape.NormalParams -type doubleArray 2 0.5 2.5;"
                    "setAttr c1Shape.NormalValues -type vectorArray 2 0 1 0 0 0 1; setAttr c0.translateX -1"));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoSetBraidRefPose braidShape"));
    EXPECT_EQ(infos(), std::vector<std::string>{"2 braid curve(s) updated"});
    EXPECT_TRUE(Strings(melStrings("ymMavoSetBraidRefPose -c c0 c1")).empty());
    EXPECT_TRUE(Strings(melStrings("ymMavoSetBraidRefPose -c braidShape")).empty());

    // Written curve by curve after another edit, the core node checks the pose the curves now store.
    ASSERT_TRUE(mel("setAttr c0Shape.RadiusValues -type doubleArray 2 1 3"));
    EXPECT_EQ(Strings(melStrings("ymMavoSetBraidRefPose -c braidShape c0 c1")),
              (std::vector<std::string>{"|c0|c0Shape", "|braid|braidShape"}));
    ASSERT_TRUE(mel("ymMavoSetBraidRefPose c0 c1"));
    EXPECT_TRUE(Strings(melStrings("ymMavoSetBraidRefPose -c braidShape c0 c1")).empty());
    ASSERT_TRUE(mel("setAttr c1.translateX 2"));
    EXPECT_EQ(Strings(melStrings("ymMavoSetBraidRefPose -c braidShape c0 c1")),
              (std::vector<std::string>{"|c1|c1Shape", "|braid|braidShape"}));
}

TEST_F(DebrisCommands, EverySceneUpdateMakesTheTwistCurveConnectionsAgainOnce) {
    MObject core = makeCore("braidShape");
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    const MStringArray twist = melStrings("ymMavoMakeTwistCurvesFromBraid c0Shape");
    ASSERT_EQ(twist.length(), 1u);
    ASSERT_TRUE(mel("ymMavoConnectTwistCurvesToBraid braidShape " + std::string(twist[0].asChar())));
    ASSERT_TRUE(Plug(core, "inTwistCurves").elementByLogicalIndex(0).isConnected());
    // Count the connections broken and made by the callback.
    struct Counts {
        int made = 0, broken = 0;
    } counts;
    const MCallbackId id = MDGMessage::addConnectionCallback(
        +[](MPlug&, MPlug&, bool made, void* clientData) {
            auto* c = static_cast<Counts*>(clientData);
            (made ? c->made : c->broken) += 1;
        },
        &counts);
    const SceneState before = Capture();
    const size_t queued = mayasim::undoQueueLength();
    mayasim::postSceneMessage(MSceneMessage::kSceneUpdate);
    MMessage::removeCallback(id);
    EXPECT_TRUE(Capture() == before);
    EXPECT_EQ(mayasim::undoQueueLength(), queued);
    // The twist curve's input and the two normal outputs, each broken and made once.
    EXPECT_EQ(counts.broken, 3);
    EXPECT_EQ(counts.made, 3);
}

}  // namespace
