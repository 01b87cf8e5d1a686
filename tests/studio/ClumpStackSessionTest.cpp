// Clump nodes stacked on one fur node: "A", the clump of every strand made by `ymMavoClump -cfw`, and clumps
// made over it with the clump tool. The nodes apply in the order they were made over the fur, and a change
// of any node, by any edit, re-applies from that node on with the shapes and lengths the nodes before it
// give: each later node clumps from what the earlier ones leave, a node deleted takes its clumps off, and
// the tool's undo on one node gives the nodes after it back their records too.
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CubeSphereSession.h"

namespace studio {

// The set node of a clump tool node: the node feeding its `attrChanged`.
inline std::string setOf(const std::string& tool) {
    const MObject node = nodeNamed(tool);
    if (node.isNull()) return std::string();
    MPlugArray src;
    MFnDependencyNode(node).findPlug("attrChanged", true).connectedTo(src, true, false);
    return src.length() ? std::string(MFnDependencyNode(src[0].node()).name().asChar()) : std::string();
}

// The control polygon of the only curve a tool node clumps to, in world space.
inline MPointArray curveOf(const std::string& tool) {
    MPointArray cvs;
    const MPlug inputs = MFnDependencyNode(nodeNamed(tool)).findPlug("inputClumpCurve", true);
    EXPECT_EQ(inputs.numElements(), 1u) << tool;
    if (inputs.numElements() != 1) return cvs;
    MPlugArray src;
    inputs.elementByPhysicalIndex(0).connectedTo(src, true, false);
    MDagPath path;
    if (src.length() == 1 && MDagPath::getAPathTo(src[0].node(), path)) {
        EXPECT_TRUE(MFnNurbsCurve(path).getCVs(cvs, MSpace::kWorld));
    }
    return cvs;
}

// The strands two grooms hold differently.
inline std::vector<std::size_t> differing(const Groom& a, const Groom& b) {
    std::vector<std::size_t> out;
    for (std::size_t s = 0; s < std::min(a.size(), b.size()); ++s)
        if (!a.sameStrand(b, s)) out.push_back(s);
    return out;
}

inline double fromPolygon(const MPointArray& cvs, const Yvec3<float>& p) {
    double best = 1e30;
    const MVector q(p.x, p.y, p.z);
    for (unsigned i = 1; i < cvs.length(); ++i) {
        const MVector a = cvs[i - 1], ab = MVector(cvs[i]) - a;
        const double t = std::clamp((q - a) * ab / std::max(ab * ab, 1e-30), 0.0, 1.0);
        best = std::min(best, (q - (a + ab * t)).length());
    }
    return best;
}

// The strands' mean tip distance from a control polygon.
inline double meanTipDistance(const Groom& g, const std::vector<std::size_t>& strands, const MPointArray& cvs) {
    double sum = 0.0;
    for (std::size_t s : strands) sum += fromPolygon(cvs, g.tip(s));
    return strands.empty() ? 0.0 : sum / double(strands.size());
}

class ClumpStack : public CubeSphereSession {
protected:
    // A paint stroke of the clump tool out of the set selected, its strands returned to their shapes
    // before that set's clumps: three points about the view point of (0, y), one undo step.
    void paintOut(const std::string& set, double y) {
        useClumpTool("-createMode 2 -paintMode 1 -returnToOriginal true -majorRadius 0.35 -minorRadius 0.35");
        ASSERT_TRUE(mel("select -r " + set, false));
        const std::size_t steps = mayasim::undoQueuePosition();
        const short x = WideView::pixelX(0.0), py = WideView::pixelY(y);
        ASSERT_TRUE(mayasim::stroke({{x, py}, {short(x + 2), py}, {short(x + 4), py}}));

        EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
        ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    }

    static int stackOrder(const std::string& tool) {
        return MFnDependencyNode(nodeNamed(tool)).findPlug("stackOrder", true).asInt();
    }
    static unsigned furElement(const std::string& tool) {
        MPlugArray dst;
        MFnDependencyNode(nodeNamed(tool)).findPlug("clumpChanged", true).connectedTo(dst, false, true);
        EXPECT_EQ(dst.length(), 1u) << tool;
        return dst.length() ? dst[0].logicalIndex() : ~0u;
    }
    static std::string transformOf(const std::string& shape) {
        return MFnDagNode(MFnDagNode(nodeNamed(shape)).parent(0)).name().asChar();
    }
};

// Strands painted out of A go back to their shapes before A; the later clump B clumps the ones it holds
// again from those shapes and keeps them on its curve.
TEST_F(ClumpStack, PaintingStrandsOutOfAnEarlierClumpKeepsTheLaterClump) {
    const Groom grown = groom();
    const std::string a = clumpEveryStrand();
    const Groom overA = groom();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::vector<std::size_t> members = differing(overA, groom());
    ASSERT_GT(members.size(), 40u);
    const MPointArray curve = curveOf(b);
    const double tipsBefore = meanTipDistance(groom(), members, curve);

    const auto [before, painted] = edit("paint out of A", [&] { ASSERT_NO_FATAL_FAILURE(paintOut(setOf(a), 0.5)); });
    // The strands only A held that the stroke took are back to the grown groom.
    std::size_t returned = 0;
    for (std::size_t s : differing(before, painted))
        if (!std::binary_search(members.begin(), members.end(), s)) {
            EXPECT_TRUE(painted.sameStrand(grown, s)) << s;
            ++returned;
        }
    EXPECT_GT(returned, 0u);
    // B's members the stroke took out of A are clumped again from their grown shapes: none is left grown.
    std::size_t moved = 0;
    for (std::size_t s : members) {
        EXPECT_FALSE(painted.sameStrand(grown, s)) << "member " << s << " lost B's clump";
        moved += painted.sameStrand(before, s) ? 0 : 1;
    }
    EXPECT_GT(moved, 10u) << "the stroke took strands B holds out of A";
    EXPECT_LT(meanTipDistance(painted, members, curve), 1.25 * tipsBefore) << "before the stroke " << tipsBefore;
}

// A node made after a node was deleted takes the element of furChanged the deleted one freed, and still
// applies after the nodes made before it: the clump C made last keeps its members on its curve when B's
// set is twisted.
TEST_F(ClumpStack, ANodeMadeAfterADeleteAppliesAfterTheOlderNodes) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    EXPECT_LT(stackOrder(a), stackOrder(b));
    const unsigned freed = furElement(a);
    ASSERT_TRUE(mel("delete " + transformOf(a))) << messages(mayasim::MessageKind::Error);
    const Groom beforeC = groom();
    const std::string c = toolCreateAt(0.7);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(furElement(c), freed);
    EXPECT_LT(furElement(c), furElement(b));
    EXPECT_GT(stackOrder(c), stackOrder(b));
    const Groom withC = groom();
    const std::vector<std::size_t> members = differing(beforeC, withC);
    ASSERT_GT(members.size(), 20u);
    const MPointArray curve = curveOf(c);
    const double tips = meanTipDistance(withC, members, curve);

    const auto [untwisted, twisted] = edit("twist B", [&] {
        ASSERT_TRUE(mel("setAttr " + setOf(b) + ".twist 90")) << messages(mayasim::MessageKind::Error);
    });
    EXPECT_FALSE(twisted == untwisted) << "the twist moves B's members";
    EXPECT_LT(meanTipDistance(twisted, members, curve), 1.1 * tips) << "C's members stay on C's curve";
}

// A trim of A's set, or a jitter of A's clump strands, changes the lengths A gives; the later clump B's
// members take them.
class ClumpStackLengths : public ClumpStack, public ::testing::WithParamInterface<bool> {};

TEST_P(ClumpStackLengths, AnEarlierNodesLengthsReachTheLaterClump) {
    MObject curveA;
    const std::string a = clumpEveryStrand(&curveA);
    const Groom overA = groom();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom withB = groom();
    const std::vector<std::size_t> members = differing(overA, withB);
    ASSERT_GT(members.size(), 40u);

    const std::string set = setOf(a);
    const auto trimA = [&] {
        edit("trim percentage", [&] { ASSERT_TRUE(mel("setAttr " + set + ".trimPercentage 0.3")); });
        edit("trim", [&] { ASSERT_TRUE(mel("setAttr " + set + ".trim 1")); });
    };
    if (GetParam()) {
        ASSERT_NO_FATAL_FAILURE(trimA());
    } else {
        // Not an undo step: the command changes the clumps' shapes to clump from and re-clumps them.
        const std::string curve = MFnDagNode(MFnDagNode(curveA).parent(0)).partialPathName().asChar();
        ASSERT_TRUE(mel("select -r " + curve + "; ymMavoClump -jtr 0.5 0.6")) << messages(mayasim::MessageKind::Error);
    }
    const Groom shortened = groom();
    // Every member of B is shortened.
    const auto meanRatio = [&](const std::vector<std::size_t>& strands, const Groom& g) {
        double sum = 0.0;
        for (std::size_t s : strands) sum += g.length(s) / withB.length(s);
        return sum / double(strands.size());
    };
    for (std::size_t s : members) EXPECT_LT(shortened.length(s), 0.95f * withB.length(s)) << "member " << s;
    const double own = meanRatio(members, shortened);
    if (!GetParam()) {
        // The jitter scales every strand of A's clump by one factor drawn in [0.5, 0.6].
        std::vector<std::size_t> others;
        for (std::size_t s = 0; s < withB.size(); ++s)
            if (!std::binary_search(members.begin(), members.end(), s)) others.push_back(s);
        EXPECT_NEAR(own, meanRatio(others, shortened), 0.02);
        return;
    }
    // As short as when A is trimmed first and B made after.
    for (int step = 0; step < 3; ++step) ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(groom() == overA);
    ASSERT_NO_FATAL_FAILURE(trimA());
    const Groom trimmedA = groom();
    ASSERT_FALSE(toolCreateAt(0.5).empty());
    const std::vector<std::size_t> madeAfter = differing(trimmedA, groom());
    ASSERT_GT(madeAfter.size(), 40u);
    EXPECT_NEAR(own, meanRatio(madeAfter, groom()), 0.02);
}

INSTANTIATE_TEST_SUITE_P(TrimAndJitter, ClumpStackLengths, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Trim") : std::string("Jitter");
                         });

// With the middle node B deleted (its clumps taken off, and put on again by undo), a twist of A's set and
// its reverse give the groom back: nothing of B comes back or goes on the way.
TEST_F(ClumpStack, AnEditAndItsReverseKeepADeletedMiddleNodeOff) {
    const std::string a = clumpEveryStrand();
    const Groom overA = groom();
    const std::string b = toolCreateAt(0.5);
    const Groom beforeC = groom();
    const std::string c = toolCreateAt(0.7);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    const std::vector<std::size_t> membersC = differing(beforeC, groom());
    const auto [stacked, deleted] =
        edit("delete B", [&] { ASSERT_TRUE(mel("delete " + transformOf(b))) << messages(mayasim::MessageKind::Error); });
    // B's members C does not hold are back to what A gives them.
    std::size_t off = 0;
    for (std::size_t s : differing(stacked, deleted)) {
        if (std::binary_search(membersC.begin(), membersC.end(), s)) continue;
        EXPECT_TRUE(deleted.sameStrand(overA, s)) << s;
        ++off;
    }
    EXPECT_GT(off, 10u);
    const std::string set = setOf(a);
    ASSERT_TRUE(mel("setAttr " + set + ".twist 90"));
    EXPECT_GT(largestDifference(groom(), deleted), 0.01f);
    ASSERT_TRUE(mel("setAttr " + set + ".twist 0"));
    EXPECT_LT(largestDifference(groom(), deleted), 1e-6f);
}

// The tool's undo of a stroke on A gives back the records of B, stacked after A, with the groom: B's next
// edit gives what it gives without the stroke and its undo.
TEST_F(ClumpStack, AToolUndoOnAnEarlierNodeReachesTheLaterNodes) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom start = groom();
    const std::string twist = "setAttr " + setOf(b) + ".twist 90";
    ASSERT_TRUE(mel(twist));
    const Groom twisted = groom();
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(groom() == start);

    ASSERT_NO_FATAL_FAILURE(paintOut(setOf(a), 0.5));
    EXPECT_FALSE(groom() == start);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == start);
    ASSERT_TRUE(mel(twist));
    EXPECT_TRUE(groom() == twisted) << largestDifference(groom(), twisted);
}

}  // namespace studio
