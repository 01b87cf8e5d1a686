// The commands that wire other nodes to curves and fur nodes, run from MEL: ymMavoBraid builds braid
// set-ups on curves, ymMavoCoil connects curves to coil nodes at free inputs and takes them off again,
// ymMavoCollide wires intersector and selector meshes and fields to a fur node. Undo and redo give back
// the scene as Maya ASCII text, and every refusal leaves it as it was.
#include <gtest/gtest.h>

#include <maya/MFnDagNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <sstream>

#include "CommandTestSupport.h"
#include "YmMavoBraidCmd.h"
#include "YmMavoBraidNode.h"
#include "YmMavoCoilCmd.h"
#include "YmMavoCoilNode.h"
#include "YmMavoCollideCmd.h"

namespace {

const MString kBraidClassification("drawdb/geometry/ymFurBraidNode");

class WiringCommandTest : public commandtest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode(YmMavoBraidNode::typeName, YmMavoBraidNode::id, YmMavoBraidNode::creator,
                                          YmMavoBraidNode::initialize, MPxNode::kLocatorNode, &kBraidClassification));
        ASSERT_TRUE(mayasim::registerNode(YmMavoCoilNode::typeName, YmMavoCoilNode::getTypeId(),
                                          YmMavoCoilNode::creator, YmMavoCoilNode::initialize, MPxNode::kLocatorNode,
                                          &YmMavoCoilNode::drawClassification));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoBraidCmd::cmdString, YmMavoBraidCmd::creator,
                                             YmMavoBraidCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoCoilCmd::cmdString, YmMavoCoilCmd::creator,
                                             YmMavoCoilCmd::syntaxCreator));
        ASSERT_TRUE(mayasim::registerCommand(YmMavoCollideCmd::cmdString, YmMavoCollideCmd::creator,
                                             YmMavoCollideCmd::syntaxCreator));
    }
    // A four-CV curve under its own transform, offset along y.
    void makeCurve(const std::string& name, double y) {
        const std::string p = [&] {
            std::string s;
            for (int k = 0; k < 4; ++k)
                s += " -p " + std::to_string(3.0 * k) + " " + std::to_string(y + (k % 2)) + " 0";
            return s;
        }();
        ASSERT_TRUE(mayasim::executeMel("createNode transform -n " + name + "; createNode nurbsCurve -n " + name +
                                            "Shape -p " + name + "; curve -r -d 3" + p + " " + name + "Shape;",
                                        false));
    }
    static MObject node(const std::string& name) {
        MSelectionList list;
        MObject out;
        if (list.add(MString(name.c_str())) && list.getDependNode(0, out)) return out;
        return MObject();
    }
    static MPlug plugOf(const std::string& name) {
        MSelectionList list;
        MPlug out;
        if (list.add(MString(name.c_str()))) list.getPlug(0, out);
        return out;
    }
    // The plugs feeding `name`, by name.
    static std::vector<std::string> sources(const std::string& name) {
        MPlugArray connected;
        plugOf(name).connectedTo(connected, true, false);
        std::vector<std::string> out;
        for (unsigned i = 0; i < connected.length(); ++i) out.push_back(connected[i].name().asChar());
        return out;
    }
    static std::vector<std::string> one(const std::string& s) { return {s}; }
    static std::string sortedLines(const std::string& text) {
        std::vector<std::string> lines;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& l : lines) out += l + "\n";
        return out;
    }
    static std::string parentName(const std::string& name) {
        MFnDagNode fn(node(name));
        return fn.parentCount() ? MFnDependencyNode(fn.parent(0)).name().asChar() : "";
    }
    // The sources of every connected element of the default shading group's members.
    static std::vector<std::string> shadedMembers() {
        std::vector<std::string> out;
        const MObject group = node(":initialShadingGroup");
        if (group.isNull()) return out;
        MPlug members = MFnDependencyNode(group).findPlug(MString("dagSetMembers"), true);
        for (unsigned i = 0; i < members.numElements(); ++i) {
            MPlugArray connected;
            members.elementByPhysicalIndex(i).connectedTo(connected, true, false);
            for (unsigned k = 0; k < connected.length(); ++k) out.push_back(connected[k].name().asChar());
        }
        return out;
    }
    // Runs a call that must change nothing, with its result and the error it must write.
    void expectRefused(const std::string& text, bool succeeds, const std::string& message) {
        SCOPED_TRACE(text);
        const std::string before = sceneText();
        const std::size_t steps = mayasim::undoQueuePosition();
        mayasim::clearMessages();
        EXPECT_EQ(bool(mel(text)), succeeds);
        const std::vector<std::string> hostErrors = mayasim::messageTexts(mayasim::MessageKind::Error);
        const std::string all = errors() + (hostErrors.empty() ? std::string() : hostErrors.back());
        EXPECT_NE(all.find(message), std::string::npos) << all;
        EXPECT_EQ(sceneText(), before);
        if (!succeeds) EXPECT_EQ(mayasim::undoQueuePosition(), steps);
    }
};

// ---- ymMavoBraid ----

TEST_F(WiringCommandTest, BraidOnTwoCurvesBuildsTwoWiredNamedAndShadedSetUpsThatUndoAndRedo) {
    makeCurve("curveA", 0.0);
    makeCurve("curveB", 5.0);
    const std::vector<std::string> membersBefore = shadedMembers();
    const std::string before = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    // The mesh's transform and the fur node are no curves and are skipped without a message.
    MCommandResult result;
    ASSERT_TRUE(mel("ymMavoBraid curveA " + transformName() + " curveBShape", result)) << errors();
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    EXPECT_EQ(result.resultType(), MCommandResult::kInvalid);

    for (const auto& [curve, n] : {std::pair<std::string, std::string>{"curveAShape", "ymMavoBraid"},
                                   std::pair<std::string, std::string>{"curveBShape", "ymMavoBraid1"}}) {
        SCOPED_TRACE(n);
        const MObject braid = node(n + "Shape");
        ASSERT_FALSE(braid.isNull());
        EXPECT_EQ(MFnDependencyNode(braid).typeName(), YmMavoBraidNode::typeName);
        EXPECT_EQ(parentName(n + "Shape"), n);
        EXPECT_EQ(MFnDagNode(node(n)).parentCount(), 1u);
        EXPECT_EQ(MFnDagNode(MFnDagNode(node(n)).parent(0)).typeName(), MString("world"));
        EXPECT_FALSE(plugOf(n + ".inheritsTransform").asBool());
        EXPECT_EQ(sources(n + "Shape.inCurve"), one(curve + ".worldSpace[0]"));
        EXPECT_EQ(parentName(n + "_HullShape"), n + "_Hull");
        EXPECT_EQ(parentName(n + "_Hull"), n);
        EXPECT_EQ(sources(n + "_Hull.visibility"), one(n + "Shape.showHull"));
        EXPECT_EQ(sources(n + "_HullShape.inMesh"), one(n + "Shape.outHull"));
        for (int k = 1; k <= 3; ++k) {
            const std::string s = n + "_Strand" + std::to_string(k);
            EXPECT_EQ(parentName(s + "Shape"), s);
            EXPECT_EQ(parentName(s), n);
            EXPECT_EQ(sources(s + ".visibility"), one(n + "Shape.showStrands"));
            EXPECT_EQ(sources(s + "Shape.create"), one(n + "Shape.outStrand" + std::to_string(k)));
        }
        // Ten children: the hull, three strands, three paths and three profiles.
        EXPECT_EQ(MFnDagNode(node(n)).childCount(), 11u);  // and the braid node itself
        // Path and profile curves carry fixed names, made unique by the host for the second braid.
        unsigned paths = 0, profiles = 0;
        MFnDagNode top(node(n));
        for (unsigned c = 0; c < top.childCount(); ++c) {
            const std::string child = MFnDependencyNode(top.child(c)).name().asChar();
            paths += child.rfind("Path", 0) == 0;
            profiles += child.rfind("Profile", 0) == 0;
        }
        EXPECT_EQ(paths, 3u);
        EXPECT_EQ(profiles, 3u);
    }
    // Both braids' paths and profiles share their short names, under their own transforms.
    for (const std::string n : {"ymMavoBraid", "ymMavoBraid1"})
        for (int k = 1; k <= 3; ++k) {
            const std::string number = std::to_string(k);
            EXPECT_EQ(sources(n + "|Path" + number + "|Path" + number + "Shape.create"),
                      one(n + "Shape.outPath" + number));
            EXPECT_EQ(sources(n + "|Profile" + number + "|Profile" + number + "Shape.create"),
                      one(n + "Shape.outProfile" + number));
        }
    // The braid node computes through the wiring: the first path follows the curve.
    EXPECT_GT(MFnNurbsCurve(node("ymMavoBraid|Path1|Path1Shape")).numCVs(), 4);
    // Hull and strands of both braids are members of the default shading group, each at its own element.
    std::vector<std::string> added = shadedMembers();
    ASSERT_EQ(added.size(), membersBefore.size() + 8);
    added.erase(added.begin(), added.begin() + long(membersBefore.size()));
    const std::vector<std::string> expected = {
        "ymMavoBraid_HullShape.instObjGroups[0]",  "ymMavoBraid_Strand1Shape.instObjGroups[0]",
        "ymMavoBraid_Strand2Shape.instObjGroups[0]", "ymMavoBraid_Strand3Shape.instObjGroups[0]",
        "ymMavoBraid1_HullShape.instObjGroups[0]", "ymMavoBraid1_Strand1Shape.instObjGroups[0]",
        "ymMavoBraid1_Strand2Shape.instObjGroups[0]", "ymMavoBraid1_Strand3Shape.instObjGroups[0]"};
    EXPECT_EQ(added, expected);

    const std::string after = sceneText();
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sceneText(), before);
    EXPECT_EQ(shadedMembers(), membersBefore);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sceneText(), after);
}

TEST_F(WiringCommandTest, BraidWithoutTheDefaultShadingGroupLeavesItsSurfacesUnshaded) {
    makeCurve("curveA", 0.0);
    ASSERT_TRUE(mayasim::executeMel("rename initialShadingGroup otherGroup", false));
    ASSERT_TRUE(node(":initialShadingGroup").isNull());
    MPlug members = MFnDependencyNode(node("otherGroup")).findPlug(MString("dagSetMembers"), true);
    const unsigned count = members.numElements();
    ASSERT_TRUE(mel("select -r curveA; ymMavoBraid")) << errors();
    EXPECT_FALSE(node("ymMavoBraidShape").isNull());
    EXPECT_EQ(members.numElements(), count);
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());
    MPlugArray connected;
    MFnDependencyNode(node("ymMavoBraid_HullShape")).findPlug(MString("instObjGroups"), true).connectedTo(
        connected, false, true);
    EXPECT_EQ(connected.length(), 0u);
}

TEST_F(WiringCommandTest, BraidWithoutCurvesBuildsNothingAndHelpIsNoUndoStep) {
    const std::string before = sceneText();
    EXPECT_TRUE(mel("select -r " + transformName() + "; ymMavoBraid"));
    EXPECT_EQ(sceneText(), before);
    EXPECT_TRUE(errors().empty());
    const std::size_t steps = mayasim::undoQueuePosition();
    mayasim::clearMessages();
    EXPECT_TRUE(mel("ymMavoBraid -h"));
    EXPECT_EQ(mayasim::undoQueuePosition(), steps);
    EXPECT_EQ(hostInfos().back(),
              "ymMavoBraid\n\n    Converts the selected curves to braids.\n\n    Use with selected curve node(s).\n\n"
              "Flags -\n\n    For normal execution, no flags are needed.\n\n    -help/-h\n    Shows this help.\n\n"
              "Examples -\n\n    // Converts the currently selected curves to braids.\n    ymMavoBraid;\n\n"
              "    // Converts the two curves to braids.\n    ymMavoBraid curve1 curve2;");
}

// ---- ymMavoCoil ----

TEST_F(WiringCommandTest, CoilConnectsCurvesAtFreeInputsOnlyAndDisconnectsThemWithUndoAndRedo) {
    for (const char* c : {"c0", "c1", "c2", "c3", "c4"}) makeCurve(c, 0.0);
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n coil; createNode ymMavoCoilNode -n coilShape -p coil",
                                    false));
    // Elements 0, 1 and 2 in use, then 1 freed: 0 and 2 stay connected.
    ASSERT_TRUE(mel("ymMavoCoil -ccc c0 c1 c2 coilShape")) << errors();
    EXPECT_EQ(sources("coilShape.inCurve[0]"), one("c0Shape.worldSpace[0]"));
    EXPECT_EQ(sources("coilShape.inCurve[2]"), one("c2Shape.worldSpace[0]"));
    ASSERT_TRUE(mel("ymMavoCoil -dcc c1 coilShape")) << errors();
    EXPECT_TRUE(sources("coilShape.inCurve[1]").empty());
    EXPECT_TRUE(plugOf("c1Shape.CoilProperties").isNull() == false);  // the curve keeps its settings

    // A group holding both curves is searched below; the coil node is not.
    ASSERT_TRUE(mayasim::executeMel("group -n pair c3 c4", false));
    const std::string before = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("ymMavoCoil -connectCoilCurve pair coilShape")) << errors();
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    EXPECT_EQ(sources("coilShape.inCurve[1]"), one("c3Shape.worldSpace[0]"));
    EXPECT_EQ(sources("coilShape.inCurve[3]"), one("c4Shape.worldSpace[0]"));
    EXPECT_EQ(sources("coilShape.inCurve[0]"), one("c0Shape.worldSpace[0]"));
    EXPECT_EQ(sources("coilShape.inCurve[2]"), one("c2Shape.worldSpace[0]"));
    const std::string after = sceneText();
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sceneText(), before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sceneText(), after);
}

TEST_F(WiringCommandTest, CoilTakesACurveOffEveryCoilNodeItFeeds) {
    makeCurve("c0", 0.0);
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n coilA; createNode ymMavoCoilNode -n coilAShape -p coilA;"
                                    "createNode transform -n coilB; createNode ymMavoCoilNode -n coilBShape -p coilB",
                                    false));
    ASSERT_TRUE(mel("ymMavoCoil -ccc c0 coilAShape")) << errors();
    // The command connects a curve to one coil node only; a second one takes it through plain connections.
    ASSERT_TRUE(mayasim::executeMel("connectAttr c0Shape.worldSpace[0] coilBShape.inCurve[4];"
                                    "connectAttr c0Shape.CoilProperties coilBShape.CoilProperties[4];"
                                    "connectAttr c0Shape.CoilScalingSamples coilBShape.CoilScalingSamples[4]",
                                    false));
    const std::string before = sortedLines(sceneText());
    ASSERT_TRUE(mel("ymMavoCoil -dcc c0 coilBShape")) << errors();
    EXPECT_TRUE(sources("coilAShape.inCurve[0]").empty());
    EXPECT_TRUE(sources("coilAShape.CoilProperties[0]").empty());
    EXPECT_TRUE(sources("coilBShape.inCurve[4]").empty());
    EXPECT_TRUE(sources("coilBShape.CoilScalingSamples[4]").empty());
    EXPECT_FALSE(plugOf("c0Shape.CoilProperties").isNull());
    // Undo puts the connections back at the end of the scene's list: the same lines, in another order.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sortedLines(sceneText()), before);
}

TEST_F(WiringCommandTest, CoilRefusalsNameTheirCauseAndChangeNothing) {
    makeCurve("c0", 0.0);
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n coilA; createNode ymMavoCoilNode -n coilAShape -p coilA;"
                                    "createNode transform -n coilB; createNode ymMavoCoilNode -n coilBShape -p coilB",
                                    false));
    expectRefused("ymMavoCoil -dca coilAShape", false, "ymMavoCoil -- Requires at least one nurbs curve.");
    expectRefused("ymMavoCoil -ccc c0", false, "ymMavoCoil -- Select one ymMavoCoilNode node.");
    expectRefused("ymMavoCoil -ccc c0 coilAShape coilBShape", false, "ymMavoCoil -- Select only one ymMavoCoilNode node.");
    expectRefused("ymMavoCoil c0 coilAShape", false, "ymMavoCoil -- Requires at least one command flag to be set.");
    EXPECT_EQ(hostInfos().back().substr(0, 12), "ymMavoCoil\n\n");
    // A parse failure shows no help.
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoCoil -noSuchFlag"));
    EXPECT_TRUE(hostInfos().empty());
    const std::size_t steps = mayasim::undoQueuePosition();
    EXPECT_TRUE(mel("ymMavoCoil -h -ccc c0 coilAShape"));
    EXPECT_EQ(mayasim::undoQueuePosition(), steps);
    EXPECT_TRUE(sources("coilAShape.inCurve[0]").empty());
    EXPECT_EQ(hostInfos().back(),
              "ymMavoCoil\n\n    Command to manipulate coil node.\n\n    Use with selected Coil node.\n\nFlags -\n\n"
              "    -help/-h\n    Prints this help.\n\n    -connectCoilCurve/-ccc \n    Connect some curves to a coil "
              "node.\n\n    If the curves do not have coil attributes, they will be created and initialized with\n"
              "    default values.\n\n\n    -disconnectCoilCurve/-dcc \n     Disconnect curves from a coil node.\n"
              "    The curves will keep their coil attributes.\n\n    -dumpCoilAttributes/-dca \n    Dumps Coil "
              "attributes to output curves.\n\nExamples -\n\n    // Connects CurveShape1 to ymCoilNode1.\n"
              "    ymMavoCoil -connectCoilCurve CurveShape1 ymCoilNode1");
}

}  // namespace
