// Finding braid curves in the scene and building a braid core node for them.
#include <maya/MFnDagNode.h>

#include "BraidSessionTest.h"
#include "MayaBraidUtils.h"

namespace {

using braidmayatest::BraidSessionTest;

class FindAndReconstruct : public BraidSessionTest {
protected:
    std::vector<std::string> find(const std::string& args = "") {
        const MStringArray found = melStrings("ymMavoFindBraidCurves" + args);
        std::vector<std::string> out;
        for (unsigned k = 0; k < found.length(); ++k) out.push_back(found[k].asChar());
        std::sort(out.begin(), out.end());
        return out;
    }
    void enable(const MObject& curve, int value) {
        MObject node = curve;
        ASSERT_TRUE(SetTrelixEnable(node, value, nullptr));
    }
};

TEST_F(FindAndReconstruct, TheSearchReturnsEnabledVisibleCurvesBelowWhatIsGiven) {
    MObject a = makeCurve("a"), b = makeCurve("b"), off = makeCurve("off"), hidden = makeCurve("hidden");
    enable(a, 1);
    enable(b, 1);
    enable(off, 0);
    enable(hidden, 1);
    ASSERT_TRUE(MFnDagNode(hidden).findPlug("intermediateObject", true).setValue(true));
    makeCurve("plain");
    ASSERT_TRUE(mel("select -clear"));
    // The host's selection strings: the shortest unique names.
    EXPECT_EQ(find(), (std::vector<std::string>{"aShape", "bShape"}));
    // Below a group only what it holds; two objects give two walks.
    ASSERT_TRUE(mel("group -n grp a"));
    EXPECT_EQ(find(" grp"), std::vector<std::string>{"aShape"});
    EXPECT_EQ(find(" grp b"), (std::vector<std::string>{"aShape", "bShape"}));
    EXPECT_TRUE(find(" plain").empty());
}

TEST_F(FindAndReconstruct, ReconstructionBuildsOneCoreNodeAndOneUndoRemovesIt) {
    makeCurve("plain");
    ASSERT_TRUE(mel("select -clear"));
    mayasim::flushUndo();
    const std::vector<std::string> empty = mayasim::nodeNames();
    MCommandResult result;
    ASSERT_TRUE(mayasim::executeMel("ymMavoReconstructBraids", result));
    EXPECT_EQ(mayasim::nodeNames(), empty) << "no braid curve: nothing is made";
    EXPECT_EQ(mayasim::undoQueueLength(), 0u);

    MObject a = makeCurve("a"), b = makeCurve("b");
    enable(a, 1);
    enable(b, 1);
    mayasim::flushUndo();
    const braidmayatest::SceneState before = braidmayatest::Capture();
    ASSERT_TRUE(mayasim::executeMel("ymMavoReconstructBraids -lt", result));
    MString path;
    ASSERT_TRUE(result.getResult(path));
    EXPECT_EQ(std::string(path.asChar()), "|ymBraidCore1|ymBraidCoreShape0");
    MObject core = mayasim::findNode("ymBraidCoreShape0");
    ASSERT_FALSE(core.isNull());
    EXPECT_EQ(Plug(core, "LockTopology").asBool(), true);
    for (const MObject& curve : {a, b}) EXPECT_TRUE(Plug(curve, "worldSpace").elementByLogicalIndex(0).isConnected());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(braidmayatest::Capture() == before);
    EXPECT_TRUE(mayasim::findNode("ymBraidCoreShape0").isNull());
    ASSERT_TRUE(mayasim::redo());
    EXPECT_FALSE(mayasim::findNode("ymBraidCoreShape0").isNull());
}

}  // namespace
