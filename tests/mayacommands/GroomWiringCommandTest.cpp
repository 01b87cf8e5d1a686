// The commands that wire other nodes to curves and fur nodes, run from MEL: ymMavoBraid builds braid
// set-ups on curves, ymMavoCoil connects curves to coil nodes at free inputs and takes them off again,
// ymMavoCollide wires intersector and selector meshes and fields to a fur node. Undo and redo give back
// the scene as Maya ASCII text, and every refusal leaves it as it was.
#include <gtest/gtest.h>

#include <maya/MFnAttribute.h>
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
#include "YMavoStrandAttributes.h"

namespace {

// Registration takes the classification by address, so it has to be a named object and not a
// temporary.
const MString kBraidClassification("drawdb/geometry/ymFurBraidNode");

// Adds the braid and coil node types to the common command fixture, with helpers that look nodes
// and plugs up by name on every call. Nothing is held between calls, so the same check works
// before and after an undo or redo that removes and restores nodes.
class WiringCommandTest : public commandtest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The types have to be known before a test or a command creates such a node. The base
        // set-up runs first.
        ASSERT_TRUE(mayasim::registerNode(YmMavoBraidNode::typeName, YmMavoBraidNode::id, YmMavoBraidNode::creator,
                                          YmMavoBraidNode::initialize, MPxNode::kLocatorNode, &kBraidClassification));
        ASSERT_TRUE(mayasim::registerNode(YmMavoCoilNode::typeName, YmMavoCoilNode::getTypeId(),
                                          YmMavoCoilNode::creator, YmMavoCoilNode::initialize, MPxNode::kLocatorNode,
                                          &YmMavoCoilNode::drawClassification));
    }
    // A four-CV curve under its own transform, offset along y.
    void makeCurve(const std::string& name, double y) {
        // Four points are the fewest a degree 3 curve can have. They zigzag along x: for y = 5
        // they are (0,5), (3,6), (6,5) and (9,6), all with z = 0.
        const std::string p = [&] {
            std::string s;
            for (int k = 0; k < 4; ++k)
                s += " -p " + std::to_string(3.0 * k) + " " + std::to_string(y + (k % 2)) + " 0";
            return s;
        }();
        // The transform and shape are created by name first and the curve command then replaces
        // the shape's geometry, so tests can count on the name plus "Shape".
        ASSERT_TRUE(mayasim::executeMel("createNode transform -n " + name + "; createNode nurbsCurve -n " + name +
                                            "Shape -p " + name + "; curve -r -d 3" + p + " " + name + "Shape;",
                                        false));
    }
    // Gives a null object for an unknown name, which lets tests check with isNull that a node is
    // absent.
    static MObject node(const std::string& name) {
        MSelectionList list;
        MObject out;
        if (list.add(MString(name.c_str())) && list.getDependNode(0, out)) return out;
        return MObject();
    }
    // A missing node and a missing attribute both give a null plug. Tests use this to see whether
    // an attribute was added or taken away, which is a different question from whether it is
    // connected.
    static MPlug plugOf(const std::string& name) {
        MSelectionList list;
        MPlug out;
        if (list.add(MString(name.c_str()))) list.getPlug(0, out);
        return out;
    }
    // The plugs feeding `name`, by name.
    static std::vector<std::string> sources(const std::string& name) {
        // The flags ask for connections where the plug is the destination. An input has one source
        // at most, so the list is either empty or holds one name.
        MPlugArray connected;
        plugOf(name).connectedTo(connected, true, false);
        std::vector<std::string> out;
        for (unsigned i = 0; i < connected.length(); ++i) out.push_back(connected[i].name().asChar());
        return out;
    }
    // Comparing with a one-element list checks the number of sources and the name together; an
    // unconnected plug fails the comparison without any indexing.
    static std::vector<std::string> one(const std::string& s) { return {s}; }
    // For scene texts that hold the same statements in another order. Repeated lines are kept, so
    // a connection written twice still differs from one written once.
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
        // Only the first parent is read, and a node without parents gives an empty string.
        MFnDagNode fn(node(name));
        return fn.parentCount() ? MFnDependencyNode(fn.parent(0)).name().asChar() : "";
    }
    // The sources of every connected element of the default shading group's members.
    static std::vector<std::string> shadedMembers() {
        std::vector<std::string> out;
        const MObject group = node(":initialShadingGroup");
        if (group.isNull()) return out;
        MPlug members = MFnDependencyNode(group).findPlug(MString("dagSetMembers"), true);
        // Physical indices run over the elements that exist, so gaps in the logical numbering do
        // not matter and the result follows the order of the elements.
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
        // Scene text, undo position and an empty message list are taken before the call, so
        // whatever is found afterwards belongs to this call alone.
        const std::string before = sceneText();
        const std::size_t steps = mayasim::undoQueuePosition();
        mayasim::clearMessages();
        EXPECT_EQ(bool(mel(text)), succeeds);
        const std::vector<std::string> hostErrors = mayasim::messageTexts(mayasim::MessageKind::Error);
        // A message may reach the error text or the host's own error list, so both are joined
        // before the search. Of the host list only the last entry is used.
        const std::string all = errors() + (hostErrors.empty() ? std::string() : hostErrors.back());
        EXPECT_NE(all.find(message), std::string::npos) << all;
        EXPECT_EQ(sceneText(), before);
        // A call that reports success may still take an undo step even though the scene is
        // unchanged, so the position is compared for failed calls only.
        if (!succeeds) {
            EXPECT_EQ(mayasim::undoQueuePosition(), steps);
        }
    }
};

// ---- ymMavoBraid ----

TEST_F(WiringCommandTest, BraidOnTwoCurvesBuildsTwoWiredNamedAndShadedSetUpsThatUndoAndRedo) {
    makeCurve("curveA", 0.0);
    makeCurve("curveB", 5.0);
    // The scene's own shapes may already be in the group. What the command adds is later found by
    // cutting this many entries off the front.
    const std::vector<std::string> membersBefore = shadedMembers();
    const std::string before = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    // The mesh's transform and the fur node are no curves and are skipped without a message.
    MCommandResult result;
    // One curve is given by its transform and the other by its shape; both have to lead to the
    // shape, whose world space output feeds the braid.
    ASSERT_TRUE(mel("ymMavoBraid curveA " + transformName() + " curveBShape", result)) << errors();
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    EXPECT_EQ(result.resultType(), MCommandResult::kInvalid);

    // The first set-up takes the plain name and the second gets the number 1. Hull and strand
    // names are built from the transform's final name, for example ymMavoBraid1_Strand2, so they
    // are unique without further numbering.
    for (const auto& [curve, n] : {std::pair<std::string, std::string>{"curveAShape", "ymMavoBraid"},
                                   std::pair<std::string, std::string>{"curveBShape", "ymMavoBraid1"}}) {
        SCOPED_TRACE(n);
        const MObject braid = node(n + "Shape");
        ASSERT_FALSE(braid.isNull());
        EXPECT_EQ(MFnDependencyNode(braid).typeName(), YmMavoBraidNode::typeName);
        EXPECT_EQ(parentName(n + "Shape"), n);
        // One parent means the set-up is not instanced, and that parent is the world: it is not
        // placed below the curve it follows.
        EXPECT_EQ(MFnDagNode(node(n)).parentCount(), 1u);
        EXPECT_EQ(MFnDagNode(MFnDagNode(node(n)).parent(0)).typeName(), MString("world"));
        // The curve arrives in world space already. If the set-up inherited transforms, grouping
        // it under a moved parent would apply that movement a second time.
        EXPECT_FALSE(plugOf(n + ".inheritsTransform").asBool());
        EXPECT_EQ(sources(n + "Shape.inCurve"), one(curve + ".worldSpace[0]"));
        EXPECT_EQ(parentName(n + "_HullShape"), n + "_Hull");
        EXPECT_EQ(parentName(n + "_Hull"), n);
        // The visibility comes from an attribute of the braid node, so the hull is shown or hidden
        // there and cannot be set directly on its transform. The three strands share one such
        // switch in the same way.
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
        // Only direct children are visited, so each curve counts once through its transform and
        // its shape one level lower is not seen. The prefix test gives 0 or 1, which is added to
        // the counter.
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
            // Path1 exists below both braids, so the short name alone would be ambiguous; the
            // partial path with the braid's transform picks the right one.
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
    // Two braids with one hull and three strands each make eight new members. Paths and profiles
    // are curves and are not shaded.
    ASSERT_EQ(added.size(), membersBefore.size() + 8);
    // Assumes that new members come after the old ones. The order of the remaining eight is
    // checked too: hull before strands, first braid before second.
    added.erase(added.begin(), added.begin() + long(membersBefore.size()));
    const std::vector<std::string> expected = {
        "ymMavoBraid_HullShape.instObjGroups[0]",  "ymMavoBraid_Strand1Shape.instObjGroups[0]",
        "ymMavoBraid_Strand2Shape.instObjGroups[0]", "ymMavoBraid_Strand3Shape.instObjGroups[0]",
        "ymMavoBraid1_HullShape.instObjGroups[0]", "ymMavoBraid1_Strand1Shape.instObjGroups[0]",
        "ymMavoBraid1_Strand2Shape.instObjGroups[0]", "ymMavoBraid1_Strand3Shape.instObjGroups[0]"};
    EXPECT_EQ(added, expected);

    // Redo has to give back this exact text, so nodes return under the same names, with the same
    // connections and in the same order.
    const std::string after = sceneText();
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sceneText(), before);
    EXPECT_EQ(shadedMembers(), membersBefore);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sceneText(), after);
}

TEST_F(WiringCommandTest, BraidWithoutTheDefaultShadingGroupLeavesItsSurfacesUnshaded) {
    makeCurve("curveA", 0.0);
    // Renaming takes away the name the lookup depends on while the group itself stays in the
    // scene.
    ASSERT_TRUE(mayasim::executeMel("rename initialShadingGroup otherGroup", false));
    ASSERT_TRUE(node(":initialShadingGroup").isNull());
    MPlug members = MFnDependencyNode(node("otherGroup")).findPlug(MString("dagSetMembers"), true);
    // Counted on the renamed group, so the test would notice if the command still reached it by
    // some way other than its name.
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
    // A selection without curves is not an error: the call succeeds, says nothing and leaves the
    // scene text alone.
    EXPECT_TRUE(mel("select -r " + transformName() + "; ymMavoBraid"));
    EXPECT_EQ(sceneText(), before);
    EXPECT_TRUE(errors().empty());
    const std::size_t steps = mayasim::undoQueuePosition();
    // Messages are emptied so that the last info read below can only come from the help call.
    mayasim::clearMessages();
    EXPECT_TRUE(mel("ymMavoBraid -h"));
    EXPECT_EQ(mayasim::undoQueuePosition(), steps);
    // The help is compared whole, blank lines included, so any change to its wording or layout has
    // to be made here as well.
    EXPECT_EQ(hostInfos().back(),
              "ymMavoBraid\n\n    Converts the selected curves to braids.\n\n    Use with selected curve node(s).\n\n"
              "Flags -\n\n    For normal execution, no flags are needed.\n\n    -help/-h\n    Shows this help.\n\n"
              "Examples -\n\n    // Converts the currently selected curves to braids.\n    ymMavoBraid;\n\n"
              "    // Converts the two curves to braids.\n    ymMavoBraid curve1 curve2;");
}

// ---- ymMavoCoil ----

TEST_F(WiringCommandTest, CoilConnectsCurvesAtFreeInputsOnlyAndDisconnectsThemWithUndoAndRedo) {
    // The curves lie on top of each other, which does no harm because only connections are checked
    // and no coil is evaluated.
    for (const char* c : {"c0", "c1", "c2", "c3", "c4"}) makeCurve(c, 0.0);
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n coil; createNode ymMavoCoilNode -n coilShape -p coil",
                                    false));
    // Elements 0, 1 and 2 in use, then 1 freed: 0 and 2 stay connected.
    ASSERT_TRUE(mel("ymMavoCoil -ccc c0 c1 c2 coilShape")) << errors();
    // Free elements are taken in argument order, so c0, c1 and c2 land at 0, 1 and 2.
    EXPECT_EQ(sources("coilShape.inCurve[0]"), one("c0Shape.worldSpace[0]"));
    EXPECT_EQ(sources("coilShape.inCurve[2]"), one("c2Shape.worldSpace[0]"));
    ASSERT_TRUE(mel("ymMavoCoil -dcc c1 coilShape")) << errors();
    // Taking c1 off leaves a gap at 1 and does not move c2 down. Later inputs keep their index, on
    // which the settings connected at the same index depend.
    EXPECT_TRUE(sources("coilShape.inCurve[1]").empty());
    EXPECT_TRUE(plugOf("c1Shape.CoilProperties").isNull() == false);  // the curve keeps its settings

    // A group holding both curves is searched below; the coil node is not.
    ASSERT_TRUE(mayasim::executeMel("group -n pair c3 c4", false));
    const std::string before = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("ymMavoCoil -connectCoilCurve pair coilShape")) << errors();
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    // With 0 and 2 in use, the lowest free element is 1 and the next is 3. So c3 fills the gap and
    // c4 goes to the end, while the two older connections stay where they were.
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
    // Two coil nodes are needed because the curve will feed element 0 of one and element 4 of the
    // other. With different indices, a disconnect that reused one index for both nodes would fail.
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
    // Only the second coil node is named, yet the curve comes off the first one as well: the curve
    // decides what is disconnected. All three links of an element go together, the curve, its
    // properties and its scaling samples.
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
    // The four refusals cover no curve, no coil node, two coil nodes and no flag. Each one is a
    // failed call that takes no undo step.
    expectRefused("ymMavoCoil -dca coilAShape", false, "ymMavoCoil -- Requires at least one nurbs curve.");
    expectRefused("ymMavoCoil -ccc c0", false, "ymMavoCoil -- Select one ymMavoCoilNode node.");
    expectRefused("ymMavoCoil -ccc c0 coilAShape coilBShape", false, "ymMavoCoil -- Select only one ymMavoCoilNode node.");
    expectRefused("ymMavoCoil c0 coilAShape", false, "ymMavoCoil -- Requires at least one command flag to be set.");
    // The call without a flag also prints the help. Messages were emptied at the start of that
    // call, so this one is its own; 10 letters and two line breaks give the 12 characters.
    EXPECT_EQ(hostInfos().back().substr(0, 12), "ymMavoCoil\n\n");
    // A parse failure shows no help.
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoCoil -noSuchFlag"));
    EXPECT_TRUE(hostInfos().empty());
    const std::size_t steps = mayasim::undoQueuePosition();
    // Help wins over the other flag. The arguments would be enough to connect the curve, so the
    // empty input below shows that the connecting was really skipped.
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

// ---- ymMavoCollide ----

class CollideCommandTest : public WiringCommandTest {
protected:
    // Adds two small grid meshes to the scene. Transform and shape are both renamed, because the
    // tests select by the transform but find the shape's name in the connections.
    void SetUp() override {
        WiringCommandTest::SetUp();
        for (const char* name : {"meshA", "meshB"}) {
            const MObject t = makeGrid(2);
            MDGModifier rename;
            ASSERT_TRUE(rename.renameNode(t, MString(name)));
            ASSERT_TRUE(rename.renameNode(MFnDagNode(t).child(0), MString(name) + "Shape"));
            ASSERT_TRUE(rename.doIt());
        }
    }
    // The shape's name, since the plugs under test are on the fur shape and not on its transform.
    std::string fur() const { return shapeName(); }
    std::vector<std::string> intArray(const std::string& plugName) {
        MObject data;
        EXPECT_TRUE(plugOf(plugName).getValue(data));
        std::vector<std::string> out;
        // A plug without data and one holding an empty array both give an empty list, so tests for
        // cleared cuts accept either state.
        if (data.isNull()) return out;
        const MIntArray a = MFnIntArrayData(data).array();
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(std::to_string(a[i]));
        return out;
    }
};

TEST_F(CollideCommandTest, IntersectorsReplaceTheOldOnesInSelectionOrderWithUndoAndRedo) {
    // The scene starts with a field, which has to be passed over, and with meshB as the only
    // intersector, so the next call has something to replace.
    ASSERT_TRUE(mayasim::executeMel("createNode uniformField -n pushField", false));
    ASSERT_TRUE(mel("ymMavoCollide -ai " + fur() + " meshB")) << errors();
    const std::string before = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    // The field is no intersector, and the transform of the fur node finds its shape.
    ASSERT_TRUE(mel("ymMavoCollide -ai " + transformName() + " meshA pushField meshB")) << errors();
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    // The field between the two meshes in the argument list leaves no gap: meshA gets 0 and meshB
    // gets 1. As meshB stood at 0 before, the old entries are replaced and not added to.
    EXPECT_EQ(sources(fur() + ".intersectorMeshes[0]"), one("meshAShape.worldMesh[0]"));
    EXPECT_EQ(sources(fur() + ".intersectorMeshes[1]"), one("meshBShape.worldMesh[0]"));
    EXPECT_EQ(plugOf(fur() + ".intersectorMeshes").numElements(), 2u);
    const std::string after = sceneText();
    ASSERT_TRUE(mayasim::undo());
    // Undo gives the same statements but may write the connections in another order, so sorted
    // lines are compared. The element checked next shows that meshB is back at its old index.
    EXPECT_EQ(sortedLines(sceneText()), sortedLines(before));
    EXPECT_EQ(sources(fur() + ".intersectorMeshes[0]"), one("meshBShape.worldMesh[0]"));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sortedLines(sceneText()), sortedLines(after));

    // Only the fur node: the old intersectors go, the "(2)" message is written, and the call succeeds.
    ASSERT_TRUE(mel("ymMavoCollide -ai " + fur()));
    // The number tells the two causes apart: (1) is a wrong number of fur nodes, (2) is one fur
    // node with nothing usable beside it. In this case the old intersectors have already been
    // removed, so the call is a change that undo has to reverse.
    EXPECT_NE(errors().find("ymMavoCollide -- You must select exactly one Fur node, and also any meshes to "
                            "intersect with (2)"),
              std::string::npos)
        << errors();
    EXPECT_TRUE(sources(fur() + ".intersectorMeshes[0]").empty());
    EXPECT_TRUE(sources(fur() + ".intersectorMeshes[1]").empty());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sources(fur() + ".intersectorMeshes[1]"), one("meshBShape.worldMesh[0]"));
    // -ai with -ci clears.
    ASSERT_TRUE(mel("ymMavoCollide -ai -ci " + fur() + " meshA"));
    // With both flags given clearing wins, and the mesh in the arguments is not connected.
    EXPECT_TRUE(sources(fur() + ".intersectorMeshes[0]").empty());
    EXPECT_TRUE(sources(fur() + ".intersectorMeshes[1]").empty());
}

// Intersectors connected by hand at sparse indices are cleared too, wherever they stand.
TEST_F(CollideCommandTest, IntersectorsAtAnyIndexAreClearedAndReplaced) {
    // Indices 1 and 5 leave 0 empty, so counting from 0 up to the number of elements, here two,
    // would miss the one at 5.
    ASSERT_TRUE(mayasim::executeMel("connectAttr meshBShape.worldMesh[0] " + fur() + ".intersectorMeshes[1]", false));
    ASSERT_TRUE(mayasim::executeMel("connectAttr meshAShape.worldMesh[0] " + fur() + ".intersectorMeshes[5]", false));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoCollide -ai " + fur() + " meshA meshBShape")) << errors();
    // Element 1 holds meshB both before and after the call. Its old connection has to go before
    // the new one is made, or the connect would meet an occupied input and leave an API error.
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty()) << errors();
    EXPECT_EQ(sources(fur() + ".intersectorMeshes[0]"), one("meshAShape.worldMesh[0]"));
    EXPECT_EQ(sources(fur() + ".intersectorMeshes[1]"), one("meshBShape.worldMesh[0]"));
    EXPECT_TRUE(sources(fur() + ".intersectorMeshes[5]").empty());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sources(fur() + ".intersectorMeshes[1]"), one("meshBShape.worldMesh[0]"));
    EXPECT_EQ(sources(fur() + ".intersectorMeshes[5]"), one("meshAShape.worldMesh[0]"));
    // Undo also has to remove what was added at 0, not just bring back 1 and 5.
    EXPECT_TRUE(sources(fur() + ".intersectorMeshes[0]").empty());
    ASSERT_TRUE(mel("ymMavoCollide -ci " + fur())) << errors();
    for (int k : {0, 1, 5}) EXPECT_TRUE(sources(fur() + ".intersectorMeshes[" + std::to_string(k) + "]").empty()) << k;
}

TEST_F(CollideCommandTest, MeshSelectorsGetTheMissingSettingsOnlyAndUndoTakesOnlyThoseAway) {
    // meshB already carries an operation, set by the user.
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln volumeSelection_operation -sn vsr -at long meshBShape;"
                                    "setAttr meshBShape.volumeSelection_operation 2",
                                    false));
    const std::string before = sceneText();
    ASSERT_TRUE(mel("ymMavoCollide -av " + fur() + " meshA meshB")) << errors();
    EXPECT_EQ(sources(fur() + ".volumeSelectionMeshes[0]"), one("meshAShape.worldMesh[0]"));
    EXPECT_EQ(sources(fur() + ".volumeSelectionMeshes[1]"), one("meshBShape.worldMesh[0]"));
    // The settings have different types and are all read as doubles. The tolerance covers single
    // precision: 0.85 stored as a float is about 2.4e-8 away from 0.85 as a double, well within
    // 1e-7.
    const struct {
        const char* name;
        double value;
    } defaults[] = {{"volumeSelection_operation", 0},      {"volumeSelection_isGlobal", 0},
                    {"volumeSelection_wetnessMin", 0},     {"volumeSelection_wetnessMax", 0.85},
                    {"volumeSelection_flexibilityMin", 0}, {"volumeSelection_flexibilityMax", 1}};
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.name);
        const MPlug p = plugOf(std::string("meshAShape.") + d.name);
        ASSERT_FALSE(p.isNull());
        EXPECT_NEAR(p.asDouble(), d.value, 1e-7);
    }
    MFnAttribute operation(plugOf("meshAShape.volumeSelection_operation").attribute());
    EXPECT_TRUE(operation.isKeyable());
    EXPECT_EQ(operation.shortName(), MString("vsr"));
    // The operation that was there keeps its value 2, and the settings that were missing are still
    // added beside it. The check is made per attribute and not per mesh.
    EXPECT_EQ(plugOf("meshBShape.volumeSelection_operation").asInt(), 2);
    EXPECT_NEAR(plugOf("meshBShape.volumeSelection_wetnessMax").asDouble(), 0.85, 1e-7);

    // Again with the same mesh: connected anew, the values the user set kept.
    ASSERT_TRUE(mayasim::executeMel("setAttr meshAShape.volumeSelection_wetnessMax 0.5", false));
    ASSERT_TRUE(mel("ymMavoCollide -av " + fur() + " meshA")) << errors();
    EXPECT_EQ(sources(fur() + ".volumeSelectionMeshes[0]"), one("meshAShape.worldMesh[0]"));
    // Naming only meshA removes meshB from the selectors, so this flag replaces the mesh list just
    // as the one for intersectors does.
    EXPECT_TRUE(sources(fur() + ".volumeSelectionMeshes[1]").empty());
    EXPECT_NEAR(plugOf("meshAShape.volumeSelection_wetnessMax").asDouble(), 0.5, 1e-7);
    // This undo takes back the second call only. The attribute edit that follows is no undo step
    // of its own, so the next undo reaches the first call.
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mayasim::executeMel("setAttr meshAShape.volumeSelection_wetnessMax 0.85", false));
    ASSERT_TRUE(mayasim::undo());
    // The first call undone: meshB keeps its own operation attribute and loses only the added ones.
    EXPECT_EQ(sortedLines(sceneText()), sortedLines(before));
    EXPECT_FALSE(plugOf("meshBShape.volumeSelection_operation").isNull());
    EXPECT_TRUE(plugOf("meshBShape.volumeSelection_wetnessMax").isNull());
    EXPECT_TRUE(plugOf("meshAShape.volumeSelection_operation").isNull());

    // -cv takes every selector off; the settings stay on the selectors.
    ASSERT_TRUE(mel("ymMavoCollide -av " + fur() + " meshA meshB")) << errors();
    // Disconnecting a selector is not the reverse of adding it: the settings stay on the mesh, and
    // a later add finds them and keeps their values. Only undo takes them away.
    ASSERT_TRUE(mel("ymMavoCollide -cv " + fur())) << errors();
    EXPECT_TRUE(sources(fur() + ".volumeSelectionMeshes[0]").empty());
    EXPECT_TRUE(sources(fur() + ".volumeSelectionMeshes[1]").empty());
    EXPECT_FALSE(plugOf("meshAShape.volumeSelection_operation").isNull());
}

TEST_F(CollideCommandTest, FieldSelectorsTakeFreeElementsAndTheFurNodeDisablesTheStrandsInsideThem) {
    // With the maximum distance in use, the push field reaches 0.5 units from its position, which
    // stays at the origin. The strand check further down uses the same radius.
    ASSERT_TRUE(mayasim::executeMel("createNode uniformField -n pushField; createNode gravityField -n fallField;"
                                    "setAttr pushField.useMaxDistance 1; setAttr pushField.maxDistance 0.5;"
                                    "setAttr pushField.directionX 1",
                                    false));
    // A second fur node already feeds the push field's first input.
    const MObject other = secondFurNode();
    const std::string otherName = MFnDependencyNode(other).name().asChar();
    // Occupies element 0 of the push field's inputs, so the call under test has to move on to
    // element 1.
    ASSERT_TRUE(mel("ymMavoCollide -av " + otherName + " pushField")) << errors();
    EXPECT_EQ(sources("pushField.inputData[0]"), one(otherName + ".volumeSelectionDataToFields"));

    const std::string before = sceneText();
    ASSERT_TRUE(mel("ymMavoCollide -av " + fur() + " pushField fallField")) << errors();
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_EQ(sources("pushField.inputData[1]"), one(fur() + ".volumeSelectionDataToFields"));
    // A field can serve several fur nodes, so the connection of the other node must survive,
    // unlike the list on the fur node itself, which is replaced.
    EXPECT_EQ(sources("pushField.inputData[0]"), one(otherName + ".volumeSelectionDataToFields"));
    EXPECT_EQ(sources("fallField.inputData[0]"), one(fur() + ".volumeSelectionDataToFields"));
    // Each field's force comes into an element of its own.
    EXPECT_EQ(sources(fur() + ".volumeSelectionForceFromFields[0]"), one("pushField.outputForce[1]"));
    // The two indices are independent. On the fur node they count its fields, on the field they
    // follow the input element this fur node took: the push field gives force 1 into element 0,
    // the gravity field gives force 0 into element 1.
    EXPECT_EQ(sources(fur() + ".volumeSelectionForceFromFields[1]"), one("fallField.outputForce[0]"));
    EXPECT_FALSE(plugOf("fallField.volumeSelection_flexibilityMax").isNull());

    // Undo takes away exactly what the call added, the connections and the selector settings; redo puts
    // them back.
    const std::string after = sortedLines(sceneText());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sortedLines(sceneText()), sortedLines(before));
    EXPECT_TRUE(plugOf("fallField.volumeSelection_operation").isNull());
    EXPECT_FALSE(plugOf("pushField.volumeSelection_operation").isNull());  // added by the first call
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sortedLines(sceneText()), after);

    // In play, the push field disables the roots of the strands it reaches once the groom's data goes to
    // the fields again (a new frame or an edit); the gravity field's operation is None.
    ASSERT_TRUE(mayasim::executeMel("setAttr pushField.volumeSelection_operation 1", false));
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    ASSERT_TRUE(plugOf(fur() + ".internalFurDataHasChanged").setValue(true));
    pull();
    const std::vector<Yvec3<double>> world = worldPositions();
    const std::size_t n = groom().numVerticesPerStrand();
    // Vertices are addressed as strand times n plus vertex, so the size has to be exact for the
    // loop to stay in range.
    ASSERT_EQ(world.size(), n * groom().numStrands());
    std::size_t reached = 0;
    for (std::size_t i = 0; i < groom().numStrands(); ++i) {
        // One vertex within the radius is enough. A strand with its tip at distance 0.4 and its
        // root at 0.9 counts as reached, and its root has to be disabled.
        bool inside = false;
        for (std::size_t j = 0; j < n; ++j) {
            const Yvec3<double>& p = world[i * n + j];
            inside |= std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) <= 0.5;
        }
        reached += inside;
        EXPECT_EQ(groom().strand(i)->isRootEnabled(), !inside) << i;
    }
    // Some strands have to be inside and some outside, otherwise the loop above would also pass if
    // the field disabled all roots or none.
    EXPECT_GT(reached, 0u);
    EXPECT_LT(reached, groom().numStrands());
    // The gravity field made wet: every strand inside it (all of them) gets the wetness of full coverage.
    ASSERT_TRUE(mayasim::executeMel("setAttr pushField.volumeSelection_operation 0;"
                                    "setAttr fallField.volumeSelection_operation 3;"
                                    "setAttr fallField.volumeSelection_wetnessMax 0.6",
                                    false));
    // Changing a field's setting alone is not relied on to send the groom again; the flag is
    // raised before each pull, as it was for the first one.
    ASSERT_TRUE(plugOf(fur() + ".internalFurDataHasChanged").setValue(true));
    pull();
    const auto* wetness = groom().attributes().wetnessAttr();
    // The wetness attribute is reached through a pointer that may be null, so it has to be checked
    // before the loop reads a value for each strand. The expected value goes through the same
    // fraction type, so rounding to its steps is equal on both sides.
    ASSERT_NE(wetness, nullptr);
    for (std::size_t i = 0; i < groom().numStrands(); ++i)
        EXPECT_EQ(wetness->value(i).value, YFraction1::fromFloat(0.6f).value) << i;
}

TEST_F(CollideCommandTest, ClearingCachedStrandCutsIsUndone) {
    MFnIntArrayData fn;
    MIntArray cuts;
    // Three values with a negative one in the middle, so that undo is checked for order and sign
    // and not just for the length of the array.
    for (int v : {3, -1, 5}) cuts.append(v);
    ASSERT_TRUE(plugOf(fur() + ".intersectorCachedStrandCuts").setValue(fn.create(cuts)));
    // On this command the short flag means the cached strand cuts; on the coil command the same
    // letters connect curves.
    ASSERT_TRUE(mel("ymMavoCollide -ccc " + fur())) << errors();
    EXPECT_TRUE(intArray(fur() + ".intersectorCachedStrandCuts").empty());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(intArray(fur() + ".intersectorCachedStrandCuts"), (std::vector<std::string>{"3", "-1", "5"}));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(intArray(fur() + ".intersectorCachedStrandCuts").empty());
    // -av with -ccc clears the cuts (the last flag in test order wins).
    ASSERT_TRUE(mayasim::undo());
    // The undo before this brought the cuts back, so there is something to clear again. The add
    // flag has no effect, which the empty selector element below confirms.
    ASSERT_TRUE(mel("ymMavoCollide -av -ccc " + fur() + " meshA"));
    EXPECT_TRUE(intArray(fur() + ".intersectorCachedStrandCuts").empty());
    EXPECT_TRUE(sources(fur() + ".volumeSelectionMeshes[0]").empty());
}

TEST_F(CollideCommandTest, RefusalsWriteTheirMessagesAndLeaveTheSceneAsItWas) {
    // Gives the scene an intersector first. A refused call that cleared before checking its
    // arguments would then show up as a difference in the scene text.
    ASSERT_TRUE(mel("ymMavoCollide -ai " + fur() + " meshA")) << errors();
    const MObject other = secondFurNode();
    const std::string otherName = MFnDependencyNode(other).name().asChar();
    // Each clearing flag gets a mesh and no fur node at all, which is a failed call.
    for (const char* flag : {"-ci", "-ccc", "-cv"})
        expectRefused(std::string("ymMavoCollide ") + flag + " meshA", false,
                      "ymMavoCollide -- You must select at least one Fur node.");
    // Two fur nodes also get an error message, but the call itself succeeds. Scripts that look
    // only at the result will not notice that nothing was cleared.
    expectRefused("ymMavoCollide -ci " + fur() + " " + otherName, true,
                  "ymMavoCollide -- You must select exactly one Fur node");
    expectRefused("ymMavoCollide -ai " + fur() + " " + otherName + " meshB", true,
                  "ymMavoCollide -- You must select exactly one Fur node, and also any meshes to intersect with (1)");
    // No fur node is reported with the same (1) as two of them in the call before: the number
    // stands for the fur node count being wrong, whichever way.
    expectRefused("ymMavoCollide -av meshB", true,
                  "ymMavoCollide -- You must select exactly one Fur node, and also any meshes or fields to select "
                  "with (1)");
    // A NURBS surface is no selector.
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n sheet; createNode nurbsSurface -n sheetShape -p sheet",
                                    false));
    // The fur node count is right here, but the surface does not qualify, so the message carries
    // (2). The surface must not be given any selector settings either.
    ASSERT_TRUE(mel("ymMavoCollide -av " + fur() + " sheet"));
    EXPECT_NE(errors().find("any meshes or fields to select with (2)"), std::string::npos);
    EXPECT_TRUE(plugOf("sheetShape.volumeSelection_operation").isNull());
    // No flag: the help, byte for byte.
    mayasim::clearMessages();
    const std::size_t steps = mayasim::undoQueuePosition();
    // Without a flag this command shows its help and succeeds, whereas the coil command shows its
    // help and fails.
    EXPECT_TRUE(mel("ymMavoCollide " + fur()));
    EXPECT_EQ(mayasim::undoQueuePosition(), steps);
    ASSERT_FALSE(hostInfos().empty());
    EXPECT_EQ(hostInfos().back(),
              "ymMavoCollide\n\n    Sets up volume selection meshes and intersection meshes for a Fur node.\n\n"
              "    Use with selected Fur node, and any meshes, or fields.\n\nFlags -\n\n    -help/-h\n    Prints this "
              "help.\n\n    Intesectors -\n\n        -addIntersectors/-ai\n        Add intersectors to selected Fur "
              "node - using all selected meshes.\n\n        -clearIntersectors/-ci\n        Clear intersectors from "
              "selected Fur node.\n\n        -clearCachedStrandCuts/-ccc\n        Clears any cached strand cuts saved "
              "on the selected Fur node - created by\n        intersectors (or any other process.)\n\n    Volume "
              "Selectors-\n\n        -addVolumeSelectors/-av\n        Add volume selectors to selected Fur node - "
              "using all selected meshes or fields.\n\n        -clearVolumeSelectors/-cv\n        Clear volume "
              "selector from selected Fur Fur node.\n");
}

}  // namespace
