// Clump nodes stacked on one fur node: "A", the clump of every strand made by `ymMavoClump -cfw`, and clumps
// made over it with the clump tool. The nodes apply in the order they were made over the fur, and a change
// of any node, by any edit, re-applies from that node on with the shapes and lengths the nodes before it
// give: each later node clumps from what the earlier ones leave, a node deleted takes its clumps off, and
// the tool's undo on one node gives the nodes after it back their records too.
#include "ClumpStackSession.h"

namespace studio {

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
    // Strands only A held that the stroke took are back to the grown groom (A's clump, which keeps the
    // others, is made again from them).
    std::size_t returned = 0;
    for (std::size_t s = 0; s < painted.size(); ++s)
        if (!std::binary_search(members.begin(), members.end(), s)) returned += painted.sameStrand(grown, s) ? 1 : 0;
    EXPECT_GT(returned, 0u);
    // B's members the stroke took out of A are clumped again from their grown shapes: none is left grown.
    std::size_t moved = 0;
    for (std::size_t s : members) {
        EXPECT_FALSE(painted.sameStrand(grown, s)) << "member " << s << " lost B's clump";
        moved += painted.sameStrand(before, s) ? 0 : 1;
    }
    EXPECT_GT(moved, 10u) << "the stroke took strands B holds out of A";
    EXPECT_LT(meanTipDistance(painted, members, curve), 1.25 * tipsBefore) << "before the stroke " << tipsBefore;

    // Painted back into A, the strands clump in A again from the shapes they had before A, under B's clump
    // as before: the groom from before the strokes.
    edit("paint into A", [&] { ASSERT_NO_FATAL_FAILURE(paint(setOf(a), 0.5, false)); });
    EXPECT_LT(largestDifference(groom(), before), 1e-6f);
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
    twistAndBack(setOf(a), deleted);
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

// A scene saved before the order was kept has no `stackOrder`: its nodes read 0 and stack in the order of
// their elements of furChanged, as they did; a node made over them after opening goes on top.
TEST_F(ClumpStack, AScenesNodesWithoutAnOrderStackByTheirElements) {
    const std::string a = clumpEveryStrand();
    const Groom overA = groom();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom stacked = groom();
    const std::vector<std::size_t> members = differing(overA, stacked);
    ASSERT_GT(members.size(), 40u);
    const MPointArray curve = curveOf(b);
    const double tips = meanTipDistance(stacked, members, curve);

    const std::string scene = m_files.file("previous.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    std::string text;
    {
        std::ifstream in(scene);
        std::string line;
        std::size_t dropped = 0;
        while (std::getline(in, line)) {
            if (line.find("\".sko\"") != std::string::npos || line.find("stackOrder") != std::string::npos) {
                ++dropped;
                continue;
            }
            text += line + "\n";
        }
        ASSERT_EQ(dropped, 2u) << "the scene keeps each node's order";
    }
    {
        std::ofstream out(scene, std::ios::trunc);
        out << text;
    }
    ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(makeWideView());
    EXPECT_TRUE(groom() == stacked);
    EXPECT_EQ(stackOrder(a), 0);
    EXPECT_EQ(stackOrder(b), 0);
    ASSERT_LT(furElement(a), furElement(b));

    // B stays over A: A's twist leaves B's members on B's curve.
    ASSERT_TRUE(mel("setAttr " + setOf(a) + ".twist 90")) << messages(mayasim::MessageKind::Error);
    EXPECT_LT(meanTipDistance(groom(), members, curve), 1.1 * tips);
    const std::string c = toolCreateAt(0.7);
    ASSERT_FALSE(c.empty());
    EXPECT_GT(stackOrder(c), 0);
}

// Strands a clump lets go of without going back to their shapes before it keep the shapes they have: a
// twist of the earlier node A and its reverse leave them as they were, and the twist does not move them.
class ClumpStackLetGo : public ClumpStack, public ::testing::WithParamInterface<bool> {};

TEST_P(ClumpStackLetGo, StrandsLetGoWithoutReturningKeepTheirShapesUnderAnEarlierEdit) {
    const std::string a = clumpEveryStrand();
    const Groom overA = groom();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::vector<std::size_t> members = differing(overA, groom());
    ASSERT_GT(members.size(), 40u);
    if (GetParam()) {
        // The tool's delete of B's clump with its curve selected.
        const std::vector<std::string> curves = clumpCurvesOf(b);
        ASSERT_EQ(curves.size(), 1u);
        ASSERT_NO_FATAL_FAILURE(
            manipulate(curves[0], "-manipulateMode 2 -clumpEffectRadius 0.2 -returnToOriginal false", 0.5));
    } else {
        useClumpTool(
            "-createMode 2 -paintMode 1 -returnToOriginal false -majorRadius 0.35 -minorRadius 0.35");
        ASSERT_TRUE(mel("select -r " + setOf(b), false));
        const short x = WideView::pixelX(0.0), py = WideView::pixelY(0.5);
        ASSERT_TRUE(mayasim::stroke({{x, py}, {short(x + 2), py}, {short(x + 4), py}}));
        ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    }
    const Groom letGo = groom();
    // B's members, which hold B's shapes.
    std::vector<std::size_t> kept;
    for (std::size_t s : members)
        if (!letGo.sameStrand(overA, s)) kept.push_back(s);
    ASSERT_GT(kept.size(), 10u);

    const std::string set = setOf(a);
    ASSERT_TRUE(mel("setAttr " + set + ".twist 90"));
    const Groom twisted = groom();
    EXPECT_GT(largestDifference(twisted, letGo), 0.01f) << "the twist moves A's clump";
    // With its clump deleted B holds none of them; a stroke leaves B's clump the strands it missed.
    if (GetParam()) {
        for (std::size_t s : kept) EXPECT_TRUE(twisted.sameStrand(letGo, s)) << "strand " << s << " kept by B";
    }
    ASSERT_TRUE(mel("setAttr " + set + ".twist 0"));
    EXPECT_LT(largestDifference(groom(), letGo), 1e-6f);
    ASSERT_TRUE(mayasim::undo() && mayasim::undo());
    EXPECT_TRUE(groom() == letGo);
}

INSTANTIATE_TEST_SUITE_P(DeleteAndPaintOut, ClumpStackLetGo, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("DeleteClump") : std::string("PaintOut");
                         });

// Strands B lets go of with its clump deleted keep B's shapes, and C, made after over some of them, clumps from
// those shapes: saved and opened again, an edit of A re-applies B's kept shapes and C as before saving.
TEST_F(ClumpStack, StrandsLetGoKeepTheirShapesAcrossASaveAndOpen) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::vector<std::string> curves = clumpCurvesOf(b);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(
        manipulate(curves[0], "-manipulateMode 2 -clumpEffectRadius 0.2 -returnToOriginal false", 0.5));
    const std::string c = toolCreateAt(0.6);
    ASSERT_FALSE(c.empty());
    const std::string scene = m_files.file("kept.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    const std::string edit = "setAttr " + setOf(a) + ".twist 90";
    const Groom saved = groom();
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom edited = groom();
    ASSERT_FALSE(edited == saved);
    ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(makeWideView());
    EXPECT_TRUE(groom() == saved) << "reopened";
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == edited) << "after opening, by up to " << largestDifference(groom(), edited);
}

// A jitter of B's clump scales the shapes B clumps from; an edit of the earlier node A re-applies B from
// A's new shapes with the jitter still on them: the edit's reverse, and its undo, give the jittered groom.
TEST_F(ClumpStack, AJitterOfALaterClumpOutlastsAnEarlierEdit) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom before = groom();
    const std::vector<std::string> curves = clumpCurvesOf(b);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_TRUE(mel("select -r " + curves[0], false));
    ASSERT_TRUE(mel("ymMavoClump -jtr 0.5 0.6")) << messages(mayasim::MessageKind::Error);
    const Groom jittered = groom();
    ASSERT_GT(differing(before, jittered).size(), 40u);

    const std::string set = setOf(a);
    ASSERT_TRUE(mel("setAttr " + set + ".clumpWeightScaler 0.8"));
    EXPECT_GT(largestDifference(groom(), jittered), 0.01f);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == jittered) << largestDifference(groom(), jittered);
    twistAndBack(set, jittered);
}

// B's active set thawed and its clump weight scaler set back in one evaluation, as a script's two undos
// give them: the set's value is clumped, not left for an evaluation that never comes.
TEST_F(ClumpStack, AThawAndASetEditInOneEvaluationClumpTheSetsValue) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom start = groom();
    ASSERT_TRUE(mel("setAttr " + setOf(b) + ".clumpWeightScaler 0.5"));
    EXPECT_FALSE(groom() == start);
    ASSERT_TRUE(mel("setAttr " + b + ".freezeActiveSet 0"));
    groom();
    ASSERT_TRUE(mayasim::undo() && mayasim::undo());
    EXPECT_TRUE(groom() == start) << largestDifference(groom(), start);
}

// B's freezing of all sets and edits of both sets undone in one evaluation, as the undo of a script's
// edits gives them: the freezing's change does not stand in for the sets' values, each is clumped.
TEST_F(ClumpStack, AFreezeToggleAndSetEditsInOneEvaluationUndoToTheStart) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom start = groom();
    const std::size_t first = mayasim::undoQueuePosition();
    for (const std::string& edit :
         {"setAttr " + b + ".freezeAllSets 0", "setAttr " + setOf(b) + ".trim 1",
          "setAttr " + setOf(a) + ".trimPercentage 0.3", "setAttr " + setOf(a) + ".trim 1"})
        ASSERT_TRUE(mel(edit)) << edit;
    const Groom end = groom();
    EXPECT_FALSE(end == start);
    const std::size_t steps = mayasim::undoQueuePosition() - first;
    for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == start) << largestDifference(groom(), start);
    for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(groom() == end) << largestDifference(groom(), end);
}

// Strands C's tool edit let go keeping their clumped shapes, painted into C's clump again: each clumps
// from the shape A gives it, as every later re-applying of the stack does, so an edit of A's set and its
// undo give the groom of the paint back bit for bit.
TEST_F(ClumpStack, StrandsLetGoKeepingTheirShapesAndAddedAgainClumpFromTheEarlierShapes) {
    const std::string a = clumpEveryStrand();
    const std::string c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || c.empty());
    const std::vector<std::string> curves = clumpCurvesOf(c);
    ASSERT_EQ(curves.size(), 1u);
    manipulate(curves[0],
               "-manipulateMode 1 -majorRadius 0.3 -minorRadius 0.3 -clumpEffectRadius 0.2 -returnToOriginal false",
               -0.5);
    const Groom edited = groom();
    paint(setOf(c), -0.25, false);
    const Groom painted = groom();
    EXPECT_FALSE(differing(edited, painted).empty());
    ASSERT_TRUE(mel("setAttr " + setOf(a) + ".twist 30"));
    ASSERT_TRUE(mel("setAttr " + setOf(a) + ".twist 0"));
    EXPECT_LT(largestDifference(groom(), painted), 1e-6f);
    ASSERT_TRUE(mayasim::undo() && mayasim::undo());
    EXPECT_TRUE(groom() == painted) << largestDifference(groom(), painted);
}

// A jitter of C's clump and C's freezing of all sets in one evaluation, with C's active set left thawed:
// the jitter is clumped with the freezing, not left for the next evaluation, which a file's save is.
TEST_F(ClumpStack, AJitterAndAFreezeToggleInOneEvaluationClumpTheJitter) {
    const std::string a = clumpEveryStrand();
    const std::string c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || c.empty());
    const std::vector<std::string> curves = clumpCurvesOf(c);
    ASSERT_EQ(curves.size(), 1u);
    const Groom before = groom();
    ASSERT_TRUE(mel("select -r " + curves[0] + "; ymMavoClump -jtr 0.5 0.6", false))
        << messages(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("setAttr " + c + ".freezeAllSets 0"));
    const Groom together = groom();
    EXPECT_GT(differing(before, together).size(), 40u) << "the jitter shows";
    ASSERT_TRUE(MFileIO::saveAs(MString(m_files.file("jitterfrozen.ma").c_str())));
    EXPECT_TRUE(groom() == together) << "the save clumps nothing left over, by up to "
                                     << largestDifference(groom(), together);
}

// A's set edited while C's active set is frozen, both undone in one evaluation: C follows A while frozen,
// so its thaw shows its clumps made from A's shapes, and the undo gives the start bit for bit.
TEST_F(ClumpStack, AnEarlierEditWhileALaterSetIsFrozenUndoesToTheStart) {
    const std::string a = clumpEveryStrand();
    const std::string c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || c.empty());
    const Groom start = groom();
    ASSERT_TRUE(mel("setAttr " + setOf(a) + ".clumpWeightScaler 0.8"));
    ASSERT_TRUE(mel("setAttr " + c + ".freezeActiveSet 0"));
    EXPECT_FALSE(groom() == start);
    ASSERT_TRUE(mayasim::undo() && mayasim::undo());
    EXPECT_TRUE(groom() == start) << largestDifference(groom(), start);
}

// The records take their root normals from the groom, whose root frames come back with the scene: a scene
// saved by an earlier build, which kept a list of them on each node (one normal for every record, or a list
// that does not fit the records), opens without a word, clumps an edit as before saving, bit for bit, and is
// saved again without the list.
TEST_F(ClumpStack, AScenesRootNormalsFromAnEarlierBuildAreLeftBehind) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom stacked = groom();
    const std::string saved = m_files.file("normals.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(saved.c_str())));
    const std::string edit = "setAttr " + setOf(a) + ".twist 90";
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom twisted = groom();
    ASSERT_FALSE(twisted == stacked);
    const auto linesWith = [](const std::string& file, const std::string& word) {
        std::ifstream in(file);
        std::size_t count = 0;
        for (std::string line; std::getline(in, line);) count += line.find(word) != std::string::npos ? 1 : 0;
        return count;
    };
    ASSERT_EQ(linesWith(saved, ".ofi\""), 2u) << "each node keeps its records";
    EXPECT_EQ(linesWith(saved, "\".orn\""), 0u);
    for (const bool fitting : {true, false}) {
        SCOPED_TRACE(fitting ? "a normal across the head for every record" : "one normal for all records");
        const std::string scene = m_files.file(fitting ? "fitting.ma" : "unfitting.ma");
        {
            // The earlier build's line after each node's records: as many normals as the node has records.
            std::ifstream in(saved);
            std::ofstream out(scene, std::ios::trunc);
            for (std::string line; std::getline(in, line);) {
                out << line << "\n";
                const std::string head = ".ofi\" -type \"Int32Array\" ";
                const std::size_t at = line.find(head);
                if (at == std::string::npos) continue;
                const std::size_t records = fitting ? std::stoul(line.substr(at + head.size())) : 1;
                ASSERT_GT(records, 0u) << line;
                out << "\tsetAttr \".orn\" -type \"vectorArray\" " << records;
                for (std::size_t r = 0; r < records; ++r) out << " 0 0 1";
                out << ";\n";
            }
        }
        ASSERT_EQ(linesWith(scene, "\".orn\""), 2u);
        mayasim::clearMessages();
        ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
        EXPECT_EQ(messages(mayasim::MessageKind::Error), "");
        EXPECT_EQ(messages(mayasim::MessageKind::Warning), "");
        ASSERT_NO_FATAL_FAILURE(makeWideView());
        EXPECT_TRUE(groom() == stacked) << "by up to " << largestDifference(groom(), stacked);
        ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
        EXPECT_TRUE(groom() == twisted) << "by up to " << largestDifference(groom(), twisted);
        const std::string again = m_files.file(fitting ? "fitting-again.ma" : "unfitting-again.ma");
        ASSERT_TRUE(MFileIO::saveAs(MString(again.c_str())));
        EXPECT_EQ(linesWith(again, "\".orn\""), 0u);
    }
}

// A scene opened and edited at once, with nothing drawn or pulled between: the clump nodes bind what they
// stored as the scene is read, so the first edit is clumped as the same edit was before saving.
TEST_F(ClumpStack, TheFirstEditsAfterOpeningClumpAsBeforeSaving) {
    const std::string a = clumpEveryStrand();
    ASSERT_FALSE(a.empty());
    const std::string set = setOf(a);
    const std::string scene = m_files.file("edited.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    const Groom saved = groom();
    const std::vector<std::string> edits = {"setAttr " + set + ".twist 90", "setAttr " + set + ".clumpWeightScaler 0.5",
                                            "setAttr " + set + ".packingMagnitude 0.25"};
    std::vector<Groom> after;
    for (const std::string& e : edits) {
        ASSERT_TRUE(mel(e)) << e << messages(mayasim::MessageKind::Error);
        after.push_back(groom());
        EXPECT_FALSE(after.back() == (after.size() > 1 ? after[after.size() - 2] : saved)) << e << " clumps";
    }
    ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        ASSERT_TRUE(mel(edits[i])) << edits[i] << messages(mayasim::MessageKind::Error);
        EXPECT_TRUE(groom() == after[i]) << edits[i] << " after opening, by up to "
                                         << largestDifference(groom(), after[i]);
    }
}

// A jitter of the later clump B is kept with the scene: after opening, an edit of the earlier node A
// re-applies B from A's new shapes with the jitter on them, bit for bit as before saving. A scene without
// the jitters' factors, or with a list that does not fit the records, opens as saved with its records
// unscaled, and its edit clumps without the jitter.
TEST_F(ClumpStack, AJitterIsKeptWithTheScene) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::vector<std::string> curves = clumpCurvesOf(b);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_TRUE(mel("select -r " + curves[0] + "; ymMavoClump -jtr 0.5 0.6", false))
        << messages(mayasim::MessageKind::Error);
    const Groom jittered = groom();
    const std::string saved = m_files.file("jittered.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(saved.c_str())));
    const std::string edit = "setAttr " + setOf(a) + ".twist 90";
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom twisted = groom();
    ASSERT_GT(largestDifference(twisted, jittered), 0.01f);
    for (const Kept kept : {Kept::AsSaved, Kept::LeftOut, Kept::NotFitting}) {
        SCOPED_TRACE(kept == Kept::AsSaved   ? "as saved"
                     : kept == Kept::LeftOut ? "no factors"
                                             : "one factor");
        const std::string scene = m_files.file("jitter" + std::to_string(int(kept)) + ".ma");
        ASSERT_EQ(rewriteStoredList(saved, scene, "ols", kept, "-type \"doubleArray\" 1 0.5;"), 2u)
            << "the scene keeps each node's factors";
        ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
        ASSERT_NO_FATAL_FAILURE(makeWideView());
        EXPECT_TRUE(groom() == jittered);
        ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
        if (kept == Kept::AsSaved) {
            EXPECT_TRUE(groom() == twisted) << "by up to " << largestDifference(groom(), twisted);
        } else {
            EXPECT_GT(largestDifference(groom(), twisted), 0.01f) << "B's members clump unscaled";
            EXPECT_GT(largestDifference(groom(), jittered), 0.01f) << "the edit clumps";
        }
    }
}

// Strands B's clump let go of without returning them keep their shapes through the scene: after opening, an
// edit of the earlier node A leaves them as the same edit did before saving, bit for bit.
TEST_F(ClumpStack, StrandsLetGoKeepTheirShapesWithTheScene) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::vector<std::string> curves = clumpCurvesOf(b);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(
        manipulate(curves[0], "-manipulateMode 2 -clumpEffectRadius 0.2 -returnToOriginal false", 0.5));
    const Groom letGo = groom();
    const std::string saved = m_files.file("letgo.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(saved.c_str())));
    const std::string edit = "setAttr " + setOf(a) + ".twist 90";
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom twisted = groom();
    ASSERT_GT(largestDifference(twisted, letGo), 0.01f);
    ASSERT_TRUE(mel("file -f -o \"" + saved + "\"", false)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(makeWideView());
    EXPECT_TRUE(groom() == letGo);
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == twisted) << "by up to " << largestDifference(groom(), twisted) << " on "
                                    << differing(groom(), twisted).size() << " strands";
}

// A jitter of a later clump, then that clump's part taken off: the node deleted, or the clump deleted with
// its strands returned to their shapes to clump from. An edit of the earlier node A, which re-applies the
// stack, and its reverse give that groom back: the deleted node's jitter stays off, the returned strands
// keep their jittered shapes; undo of the delete gives the jittered groom back.
class ClumpStackJitterTakenOff : public ClumpStack, public ::testing::WithParamInterface<bool> {};

TEST_P(ClumpStackJitterTakenOff, AnEarlierEditAndItsReverseGiveTheGroomBack) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::vector<std::string> curves = clumpCurvesOf(b);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_TRUE(mel("select -r " + curves[0] + "; ymMavoClump -jtr 1.1 1.3", false))
        << messages(mayasim::MessageKind::Error);
    const Groom jittered = groom();
    if (GetParam()) {
        ASSERT_TRUE(mel("delete " + transformOf(b))) << messages(mayasim::MessageKind::Error);
    } else {
        ASSERT_NO_FATAL_FAILURE(
            manipulate(curves[0], "-manipulateMode 2 -clumpEffectRadius 0.2 -returnToOriginal true", 0.5));
    }
    const Groom takenOff = groom();
    ASSERT_GT(largestDifference(takenOff, jittered), 0.01f);
    twistAndBack(setOf(a), takenOff);
    ASSERT_TRUE(mayasim::undo() && mayasim::undo() && mayasim::undo());
    EXPECT_TRUE(groom() == jittered) << "by up to " << largestDifference(groom(), jittered);
}

INSTANTIATE_TEST_SUITE_P(NodeAndClump, ClumpStackJitterTakenOff, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("NodeDeleted")
                                               : std::string("ClumpDeletedReturning");
                         });

// B's freezing of all sets on, D made over B, and a tool edit of A's clump that lets strands go keeping their
// shapes: the groom shows D's shapes of the strands B and D share, and B's re-applying under its freezing
// writes B's own clumped shapes, which the scene keeps for it. Saved and opened again, an edit of A gives the
// groom it gave before saving, bit for bit.
TEST_F(ClumpStack, AnEarlierEditOverAFrozenNodeAfterOpeningClumpsAsBeforeSaving) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    const std::string d = toolCreateAt(0.6);
    ASSERT_FALSE(a.empty() || b.empty() || d.empty());
    const std::vector<std::string> curves = clumpCurvesOf(a);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_TRUE(mel("setAttr " + b + ".freezeAllSets 0"));
    ASSERT_NO_FATAL_FAILURE(
        manipulate(curves[0],
                   "-manipulateMode 1 -majorRadius 0.2 -minorRadius 0.2 -clumpEffectRadius 0.2 "
                   "-returnToOriginal false",
                   -0.25));
    const std::string scene = m_files.file("frozenunder.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    const std::string edit = "setAttr " + setOf(a) + ".trimPercentage 0.6";
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom edited = groom();
    ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(makeWideView());
    groom();
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == edited) << "by up to " << largestDifference(groom(), edited) << " on "
                                   << differing(groom(), edited).size() << " strands";
}

// B's active set frozen, which shows its members their shapes before B's clump, and B's clumped shapes are
// kept with the scene: after opening, the scene shows the frozen groom and the thaw B's clumps, bit for bit
// as before saving. A scene without the clumped shapes, or with a list that does not fit the records, opens
// the same way, its records taking their shapes from the groom as before the list was kept.
TEST_F(ClumpStack, AFrozenNodesClumpsAreKeptWithTheScene) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom clumped = groom();
    ASSERT_TRUE(mel("setAttr " + b + ".freezeActiveSet 0"));
    const Groom frozen = groom();
    ASSERT_GT(differing(clumped, frozen).size(), 40u);
    const std::string saved = m_files.file("frozen.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(saved.c_str())));
    const std::string thaw = "setAttr " + b + ".freezeActiveSet 1";
    ASSERT_TRUE(mel(thaw));
    ASSERT_TRUE(groom() == clumped);
    for (const Kept kept : {Kept::AsSaved, Kept::LeftOut, Kept::NotFitting}) {
        SCOPED_TRACE(kept == Kept::AsSaved   ? "as saved"
                     : kept == Kept::LeftOut ? "no clumped shapes"
                                             : "one point");
        const std::string scene = m_files.file("frozen" + std::to_string(int(kept)) + ".ma");
        ASSERT_EQ(rewriteStoredList(saved, scene, "cls", kept, "-type \"vectorArray\" 1 0 1 0;"), 2u)
            << "the scene keeps each node's list";
        ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
        ASSERT_NO_FATAL_FAILURE(makeWideView());
        EXPECT_TRUE(groom() == frozen);
        ASSERT_TRUE(mel(thaw)) << messages(mayasim::MessageKind::Error);
        EXPECT_TRUE(groom() == clumped) << "by up to " << largestDifference(groom(), clumped);
    }
}

// Clump curves moved in one evaluation, the scene saved: after opening or importing, the same edits of the
// sets give the same grooms as before saving, bit for bit. Each moved curve's clump is clumped to the curve
// where it now lies and from its root there, from the shapes the earlier nodes give, in both sessions.
struct MovedCurves {
    const char* nodes;  // the nodes whose first clump curve moves, in order: A, B (at 0.5) or C (at -0.5)
    bool commandNode;   // a node of one clump of every strand by `ymMavoClump -cfw` over the others
    bool jittered;      // A's clump jittered and A's set edited first (the jitter is no undo step)
    friend void PrintTo(const MovedCurves& m, std::ostream* os) {
        *os << m.nodes << (m.commandNode ? " -cfw" : "") << (m.jittered ? " jittered" : "");
    }
};
class ClumpStackMovedCurves : public ClumpStack, public ::testing::WithParamInterface<MovedCurves> {};

TEST_P(ClumpStackMovedCurves, MovedClumpCurvesClumpAsBeforeSavingAfterReading) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    const std::string c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    std::string d;
    if (GetParam().commandNode) {
        d = clumpEveryStrand(nullptr, "-p -0.8 0 0.6 -p -0.9 0.1 0.7 -p -1.0 0.2 0.8");
        ASSERT_FALSE(d.empty());
    }
    const Groom before = groom();
    // Nothing evaluated between the jitter, the set's edit and the moves: A's evaluation meets its set's
    // edit and its curve's move at once.
    if (GetParam().jittered) {
        ASSERT_TRUE(mel("select -r " + clumpCurvesOf(a).front() + "; ymMavoClump -jtr 0.8 1.2", false))
            << messages(mayasim::MessageKind::Error);
        ASSERT_TRUE(mel("setAttr " + setOf(a) + ".clumpWeightScaler 0.8"));
    }
    for (const char* n = GetParam().nodes; *n; ++n) {
        const std::vector<std::string> curves = clumpCurvesOf(*n == 'A' ? a : *n == 'B' ? b : c);
        ASSERT_FALSE(curves.empty());
        ASSERT_TRUE(mel("setAttr " + curves.front() + ".translateY 0.05"))
            << messages(mayasim::MessageKind::Error);
    }
    const Groom moved = groom();
    EXPECT_GT(differing(before, moved).size(), 10u) << "the moved curves' clumps follow them";
    const std::string scene = m_files.file("moved.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    std::vector<std::string> edits = {"setAttr " + setOf(a) + ".trim 1", "setAttr " + setOf(a) + ".twist 90",
                                      "setAttr " + setOf(b) + ".twist 45", "setAttr " + setOf(c) + ".trim 1",
                                      "setAttr " + setOf(a) + ".clumpWeightScaler 0.5"};
    if (!d.empty()) edits.push_back("setAttr " + setOf(d) + ".twist 30");
    std::vector<Groom> after;
    for (const std::string& e : edits) {
        ASSERT_TRUE(mel(e)) << e << messages(mayasim::MessageKind::Error);
        after.push_back(groom());
    }
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "imported" : "opened");
        if (import) {
            ASSERT_TRUE(mel("file -f -new; file -i \"" + scene + "\"", false))
                << messages(mayasim::MessageKind::Error);
        } else {
            ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
        }
        EXPECT_TRUE(groom() == moved) << "as saved, by up to " << largestDifference(groom(), moved);
        for (std::size_t i = 0; i < edits.size(); ++i) {
            ASSERT_TRUE(mel(edits[i])) << edits[i] << messages(mayasim::MessageKind::Error);
            EXPECT_TRUE(groom() == after[i])
                << edits[i] << " after reading, by up to " << largestDifference(groom(), after[i]) << " on "
                << differing(groom(), after[i]).size() << " strands";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, ClumpStackMovedCurves,
                         ::testing::Values(MovedCurves{"B", false, false}, MovedCurves{"A", false, false},
                                           MovedCurves{"CA", false, false}, MovedCurves{"B", true, false},
                                           MovedCurves{"A", false, true}, MovedCurves{"CA", false, true}),
                         [](const ::testing::TestParamInfo<MovedCurves>& info) {
                             return std::string("Of") + info.param.nodes +
                                    (info.param.commandNode ? "UnderACommandsNode" : "") +
                                    (info.param.jittered ? "Jittered" : "");
                         });


// A paint stroke into a set whose clump node was deleted (the set and its curves stay in the scene) finds
// no clump node to act on: it says so, changes nothing and is no undo step, so that undo and redo go on to
// the delete before it.
TEST_F(ClumpStack, AStrokeIntoASetWhoseNodeWasDeletedSaysSoAndIsNoUndoStep) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::string set = setOf(a);
    const Groom before = groom();
    ASSERT_TRUE(mel("delete " + transformOf(a))) << messages(mayasim::MessageKind::Error);
    ASSERT_FALSE(nodeNamed(set).isNull()) << "the set stays";
    const Groom deleted = groom();
    ASSERT_GT(differing(before, deleted).size(), 10u);
    useClumpTool("-createMode 2 -paintMode 0 -addMode 2 -majorRadius 0.35 -minorRadius 0.35");
    ASSERT_TRUE(mel("select -r " + set, false));
    const std::size_t steps = mayasim::undoQueuePosition();
    mayasim::clearMessages();
    const short x = WideView::pixelX(0.0), y = WideView::pixelY(0.0);
    mayasim::stroke({{x, y}, {short(x + 2), y}, {short(x + 4), y}});
    ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    EXPECT_NE(messages(mayasim::MessageKind::Error).find("select a fur node, or a clump curve or clump curve set"),
              std::string::npos)
        << messages(mayasim::MessageKind::Error);
    EXPECT_EQ(mayasim::undoQueuePosition(), steps) << "the stroke is no undo step";
    EXPECT_TRUE(groom() == deleted);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_FALSE(nodeNamed(a).isNull()) << "the undo after the stroke undoes the delete";
    EXPECT_TRUE(groom() == before) << "by up to " << largestDifference(groom(), before);
    EXPECT_TRUE(mayasim::redo()) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(nodeNamed(a).isNull());
    EXPECT_TRUE(groom() == deleted) << "by up to " << largestDifference(groom(), deleted);
}

// A set hidden pauses its node's edits, not the node. C, made by `ymMavoClump -cfw` (one clump of every
// strand) over A and B with nothing evaluated before its set is hidden, is on the groom as when it evaluated
// first: showing the set changes nothing, and a twist of C's set and its reverse give the groom back. With
// the set hidden again, C's twist waits for the set to be shown, which gives what the twist gives on a
// shown set: a twist to 0 and back to 90 there changes nothing.
TEST_F(ClumpStack, ANodeWhoseSetIsHiddenIsOnTheGroomAndItsSetsEditComesWhenItIsShown) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom before = groom();
    const std::vector<std::string> nodes = nodesOfType("ymMavoClumpToolNode");
    // As a script makes it: the curve, its selection and the command with nothing drawn between them.
    ASSERT_TRUE(mel("curve -d 1 -p -0.8 0 0.6 -p -0.9 0.1 0.7 -p -1.0 0.2 0.8 -n leftSide", false));
    ASSERT_TRUE(mel("select -r " + m_furTransform + "; select -add leftSide; ymMavoClump -cfw", false))
        << messages(mayasim::MessageKind::Error);
    const std::string c = newNode(nodes);
    ASSERT_FALSE(c.empty());
    const std::string set = setOf(c), hidden = transformOf(set);
    ASSERT_TRUE(mel("setAttr " + hidden + ".visibility 0")) << messages(mayasim::MessageKind::Error);
    const Groom withC = groom();
    std::vector<std::size_t> all(withC.size());
    for (std::size_t s = 0; s < all.size(); ++s) all[s] = s;
    const MPointArray curve = curveOf(c);
    EXPECT_LT(meanTipDistance(withC, all, curve), 0.95 * meanTipDistance(before, all, curve))
        << "C's members lie nearer its curve";
    ASSERT_TRUE(mel("setAttr " + hidden + ".visibility 1")) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == withC) << "shown, by up to " << largestDifference(groom(), withC);
    ASSERT_NO_FATAL_FAILURE(twistAndBack(set, withC));

    ASSERT_TRUE(mel("setAttr " + hidden + ".visibility 0")) << messages(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("setAttr " + set + ".twist 90")) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == withC) << "the hidden set's twist waits";
    ASSERT_TRUE(mel("setAttr " + hidden + ".visibility 1")) << messages(mayasim::MessageKind::Error);
    const Groom shown = groom();
    EXPECT_GT(largestDifference(shown, withC), 0.01f) << "the twist comes with the set shown";
    ASSERT_TRUE(mel("setAttr " + set + ".twist 0") && mel("setAttr " + set + ".twist 90"));
    EXPECT_LT(largestDifference(groom(), shown), 1e-6f) << "a twist to 0 and back to 90 on the shown set";
}

}  // namespace studio
