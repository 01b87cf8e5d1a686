// Clump nodes the clump command makes over the nodes on the fur. One made frozen (`ymMavoClump -cfw -frz`):
// its first evaluation applies the freezing and clumps its curve, as the same node made unfrozen and frozen
// after by a setAttr does, so that the groom does not wait for whichever evaluation comes next. One made of
// the clumps a detection found (`-dc`, `-ctl`, `-cdd`): it is made, and its clumps, given the detected
// members, re-apply over what the nodes under it give as they were.
#include "ClumpStackSession.h"

namespace studio {
namespace {

class ClumpStackCommandNode : public ClumpStack {
protected:
    // The clump command's node over every strand from a new curve on the head's left, `flags` given; its
    // name.
    std::string clumpCommandNode(const std::string& flags) {
        MCommandResult made;
        EXPECT_TRUE(
            mayasim::executeMel("curve -d 1 -p -0.8 0 0.6 -p -0.9 0.1 0.7 -p -1.0 0.2 0.8 -n frozenCurve" +
                                    std::to_string(++m_curves),
                                made, false));
        MString curve;
        made.getResult(curve);
        const std::vector<std::string> before = nodesOfType("ymMavoClumpToolNode");
        EXPECT_TRUE(mel(
            "select -r " + m_furTransform + "; select -add " + curve.asChar() + "; ymMavoClump -cfw " + flags,
            false))
            << messages(mayasim::MessageKind::Error);
        return newNode(before);
    }
    int m_curves = 0;
};

// The node made with -frz gives, bit for bit, the groom the node made without it and then frozen by a
// setAttr gives; each node's twist and its reverse give that groom back, and so does the scene saved and
// opened again.
TEST_F(ClumpStackCommandNode, ShowsItsClumpAtOnceAsTheNodeFrozenAfterwardsDoes) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom start = groom();

    const std::string unfrozen = clumpCommandNode("");
    ASSERT_FALSE(unfrozen.empty());
    ASSERT_TRUE(mel("setAttr " + unfrozen + ".freezeAllSets 0")) << messages(mayasim::MessageKind::Error);
    const Groom reference = groom();
    ASSERT_GT(largestDifference(reference, start), 0.1f) << "the new node's clump shows";
    ASSERT_TRUE(mel("delete " + transformOf(unfrozen), false)) << messages(mayasim::MessageKind::Error);
    ASSERT_TRUE(groom() == start) << "the node deleted, by up to " << largestDifference(groom(), start);

    const std::string frozen = clumpCommandNode("-frz");
    ASSERT_FALSE(frozen.empty());
    EXPECT_FALSE(MFnDependencyNode(nodeNamed(frozen)).findPlug("freezeAllSets", true).asBool());
    const Groom made = groom();
    EXPECT_TRUE(made == reference) << "by up to " << largestDifference(made, reference) << " on "
                                   << differing(made, reference).size() << " strands";
    // The nodes under the new one re-apply it over what they give.
    for (const std::string& tool : {a, b, frozen}) {
        const std::string set = setOf(tool);
        ASSERT_TRUE(mel("setAttr " + set + ".twist 90") && mel("setAttr " + set + ".twist 0"));
        EXPECT_LT(largestDifference(groom(), made), 1e-6f) << set << ".twist and back";
    }

    const std::string scene = m_files.file("frozenCommandNode.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(makeWideView());
    EXPECT_TRUE(groom() == made) << "opened again, by up to " << largestDifference(groom(), made);
}

// The detection's clumps as a node over A and B: an edit of A's or B's set and its undo, or the edit and its
// exact reverse, give the groom back bit for bit; so does the scene saved and opened again.
TEST_F(ClumpStackCommandNode, MadeFromADetectionReappliesOverTheNodesUnderIt) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom start = groom();
    const std::vector<std::string> before = nodesOfType("ymMavoClumpToolNode");
    const std::string fur = "select -r " + m_furTransform + "; ymMavoClump ";
    mayasim::clearMessages();
    ASSERT_TRUE(mel(fur + "-dc 12; " + fur + "-ctl \"\" -blc; " + fur + "-cdd", false))
        << messages(mayasim::MessageKind::Error);
    const std::string detected = newNode(before);
    ASSERT_FALSE(detected.empty());
    EXPECT_GE(clumpCurvesOf(detected).size(), 6u);
    const Groom made = groom();
    ASSERT_GT(largestDifference(made, start), 0.1f) << "the detected clumps show";
    for (const std::string& tool : {a, b}) {
        const std::string twist = "setAttr " + setOf(tool) + ".twist ";
        ASSERT_TRUE(mel(twist + "30")) << messages(mayasim::MessageKind::Error);
        ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(groom() == made) << twist << "30 undone, by up to " << largestDifference(groom(), made)
                                     << " on " << differing(groom(), made).size() << " strands";
        ASSERT_TRUE(mel(twist + "30") && mel(twist + "0")) << messages(mayasim::MessageKind::Error);
        EXPECT_LT(largestDifference(groom(), made), 1e-6f) << twist << "30 and back";
    }
    const std::string scene = m_files.file("detectedClumpsNode.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(makeWideView());
    EXPECT_TRUE(groom() == made) << "opened again, by up to " << largestDifference(groom(), made);
}

}  // namespace
}  // namespace studio
