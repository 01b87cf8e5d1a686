// Connecting braid curves to a braid core node and disconnecting them, through MEL.
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlugArray.h>

#include <map>
#include <set>

#include "BraidSessionTest.h"

namespace {

using braidmayatest::BraidSessionTest;
using braidmayatest::Capture;
using braidmayatest::SceneState;

const char* const kConnectHelpStart = "ymMavoConnectCurveToBraid\n\n    Connect some curves to a braid node.\n";

// Each test drives the connect and disconnect commands through `mel()`, then reads the result from
// the scene, mostly as the index `inputOf` returns, and from the message lists. Those lists are
// compared whole, including their length, so a step calls `mayasim::clearMessages()` before the
// next one whose messages matter.
class ConnectCurveCommands : public BraidSessionTest {
protected:
    /// The input-curve index the curve feeds, or -1.
    int inputOf(const MObject& curve) {
        // Only element 0 of the `worldSpace` array is followed, and the flags ask for the plugs it
        // feeds, not for its source. The first match wins, and the result does not tell which core
        // node owns the input.
        MPlugArray destinations;
        Plug(curve, "worldSpace").elementByLogicalIndex(0).connectedTo(destinations, false, true);
        for (unsigned k = 0; k < destinations.length(); ++k)
            if (destinations[k].isElement() &&
                destinations[k].array() == MayaBraidCoreNode::GetAllBraidAttributes().getInputCurvesAttr())
                return int(destinations[k].logicalIndex());
        return -1;
    }
};

TEST_F(ConnectCurveCommands, HelpAndMissingObjectsAnswerAsDocumented) {
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid -help"));
    ASSERT_EQ(infos().size(), 1u);
    // With a start position of 0, `rfind` can match only at the beginning, so this is a prefix
    // test.
    EXPECT_EQ(infos()[0].rfind(kConnectHelpStart, 0), 0u);
    const std::string tail = "Options:\n\n    -help/-h\n    Shows this help.\n\n";
    // Guards the subtraction below: both sizes are unsigned, so a shorter text would wrap round
    // and make `substr` throw.
    ASSERT_GT(infos()[0].size(), tail.size());
    EXPECT_EQ(infos()[0].substr(infos()[0].size() - tail.size()), tail);
    mayasim::clearMessages();

    // Nothing given and nothing selected.
    ASSERT_TRUE(mel("select -clear"));
    EXPECT_FALSE(mel("ymMavoConnectCurveToBraid"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Require at least a nurbs curve."});
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoDisconnectCurveFromBraid"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Require at least a nurbs curve."});
    mayasim::clearMessages();

    // Curves without a core node fail after gathering.
    makeCurve("c0");
    EXPECT_FALSE(mel("ymMavoConnectCurveToBraid c0"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Require a valid ymBraidCore node."});
    mayasim::clearMessages();

    // Two different core nodes: refused even by the disconnect command, which needs none.
    makeCore("coreA");
    makeCore("coreB");
    EXPECT_FALSE(mel("ymMavoDisconnectCurveFromBraid c0 coreA coreB"));
    EXPECT_EQ(errors(), std::vector<std::string>{"More than one ymBraidCore has been given."});
    mayasim::clearMessages();
    // The same core node twice is one core node.
    EXPECT_TRUE(mel("ymMavoConnectCurveToBraid coreA c0 coreA"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ConnectCurveCommands, FreeInputsAreTakenInOrderAndNewerCurvesAreSkipped) {
    MObject core = makeCore("core");
    MObject used0 = makeCurve("used0"), used2 = makeCurve("used2");
    // The only curve given takes input 0, which stays occupied for the rest of the test.
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid core used0"));
    // Occupy input 2 and free input 1.
    MObject spare = makeCurve("spare");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid core spare used2"));
    ASSERT_EQ(inputOf(spare), 1);
    ASSERT_EQ(inputOf(used2), 2);
    // Leaves inputs 0 and 2 occupied with a gap at 1, the layout the later connect has to fill.
    ASSERT_TRUE(mel("ymMavoDisconnectCurveFromBraid spare"));
    ASSERT_EQ(inputOf(spare), -1);
    EXPECT_EQ(Plug(spare, "TrelixEnable").asInt(), 1) << "a disconnected curve keeps its braid attributes";

    MObject a = makeCurve("a"), newer = makeCurve("newer"), b = makeCurve("b"), c = makeCurve("c");
    // A curve authored by a later version.
    MFnNumericAttribute fnAttr;
    MObject versionAttr = fnAttr.create("BraidAttribVersion", "", MFnNumericData::kInt, 0);
    // The version is added by hand because a plain curve has no braid attributes yet. It stays the
    // only one set here, so the `TrelixEnable` check below shows that the command added nothing to
    // a skipped curve.
    ASSERT_TRUE(MFnDependencyNode(newer).addAttribute(versionAttr));
    ASSERT_TRUE(Plug(newer, "BraidAttribVersion").setValue(3));
    mayasim::clearMessages();
    // The core node may stand anywhere among the arguments. With 0 and 2 taken, `a` fills 1, `b`
    // passes over 2 to 3 and `c` gets 4; `newer` uses up no index, and skipping it is a warning,
    // so the command still succeeds.
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid a newer b core c"));
    EXPECT_EQ(inputOf(a), 1);
    EXPECT_EQ(inputOf(b), 3);
    EXPECT_EQ(inputOf(c), 4);
    EXPECT_EQ(inputOf(newer), -1);
    EXPECT_FALSE(MFnDependencyNode(newer).hasAttribute("TrelixEnable"));
    EXPECT_EQ(warnings(), std::vector<std::string>{"Could not connect curve '|newer|newerShape' as it was authored "
                                                   "with a newer version of Trelix."});
    for (const MObject& curve : {a, b, c}) {
        EXPECT_EQ(Plug(curve, "TrelixEnable").asInt(), 1);
        EXPECT_EQ(Plug(curve, "BraidAttribVersion").asInt(), 2);
    }
    (void)core;
}

TEST_F(ConnectCurveCommands, AnOlderCurveIsUpgradedOnTheWayWithItsValuesKept) {
    makeCore("core");
    MObject old = makeCurve("old");
    // A version-1 braid curve: braid attributes present, its version stored as 1.
    MObject mine = makeCurve("mine");
    // Connecting and disconnecting once gives `old` its braid attributes, so that the version and
    // a recognisable `RenderMode` can be written to it.
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid core old"));
    ASSERT_TRUE(mel("ymMavoDisconnectCurveFromBraid old"));
    ASSERT_TRUE(Plug(old, "BraidAttribVersion").setValue(1));
    ASSERT_TRUE(Plug(old, "RenderMode").setValue(2));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid core old mine"));
    EXPECT_EQ(warnings(), std::vector<std::string>{"Updated braid attributes on curve '|old|oldShape' as it was "
                                                   "authored with a older version of Trelix."})
        << "a curve without braid attributes is upgraded silently";
    EXPECT_EQ(Plug(old, "BraidAttribVersion").asInt(), 2);
    EXPECT_EQ(Plug(old, "RenderMode").asInt(), 2) << "the upgrade keeps the stored values";
    // The disconnect freed input 0, so `old` gets it again and `mine` takes the next.
    EXPECT_EQ(inputOf(old), 0);
    EXPECT_EQ(inputOf(mine), 1);
    EXPECT_FALSE(MFnDependencyNode(old).hasAttribute("SerializedAttr"));
}

TEST_F(ConnectCurveCommands, OneUndoRestoresTheSceneAndRedoRedoesIt) {
    makeCore("core");
    makeCurve("c0");
    makeCurve("c1");
    // Drops whatever the setup queued, leaving the connect command as the step to undo.
    mayasim::flushUndo();
    const SceneState before = Capture();
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid core c0 c1"));
    const SceneState connected = Capture();
    // Without this check, a command that changed nothing would pass the undo and redo comparisons
    // below.
    ASSERT_FALSE(connected == before);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(Capture() == before);
    ASSERT_TRUE(mayasim::redo()) << ::testing::PrintToString(errors());
    EXPECT_TRUE(Capture() == connected);

    // Starts from the redone state, so this also shows that connections restored by redo can be
    // disconnected, and that undoing the disconnect returns to `connected`, not to `before`.
    ASSERT_TRUE(mel("ymMavoDisconnectCurveFromBraid c1"));
    const SceneState disconnected = Capture();
    EXPECT_FALSE(disconnected == connected);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(Capture() == connected);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(Capture() == disconnected);
}

}  // namespace
