// Clump nodes and curves brought back, and shapes kept through what brings them back: a clump curve edited
// after the tool's undo of its clump's delete, a node whose delete is undone while its clumps keep the
// shapes of strands they let go of, and a tool step undone while a jitter made since stays.
#include <maya/MFnNurbsCurve.h>

#include "ClumpStackSession.h"

namespace studio {

// A clump curve's edit: its transform moved up, or its control points moved up through the curve's
// function set, as a script does.
struct CurveEdit {
    const char* name;
    bool points;  // the control points, else the transform
    bool returnToOriginal;
    friend void PrintTo(const CurveEdit& e, std::ostream* os) { *os << e.name; }
};

class ClumpStackCurveAfterUndo : public ClumpStack, public ::testing::WithParamInterface<CurveEdit> {
protected:
    // The curve moved up by `by` (a move back is the same edit by -by).
    void moveUp(const std::string& curve, double by) {
        if (!GetParam().points) {
            const double was = MFnDependencyNode(nodeNamed(curve)).findPlug("translateY", true).asDouble();
            ASSERT_TRUE(mel("setAttr " + curve + ".translateY " + std::to_string(was + by)))
                << messages(mayasim::MessageKind::Error);
            return;
        }
        MDagPath path = shapePath(curve);
        ASSERT_TRUE(path.isValid()) << curve;
        MFnNurbsCurve fn(path);
        MPointArray cvs;
        ASSERT_TRUE(fn.getCVs(cvs, MSpace::kObject));
        for (unsigned i = 0; i < cvs.length(); ++i) cvs[i].y += by;
        ASSERT_TRUE(fn.setCVs(cvs, MSpace::kObject));
        ASSERT_TRUE(fn.updateCurve());
    }
};

// A, the tool's clumps B and C; B's clump curve moved and moved back; the clump deleted by the tool (a press
// and Enter) and the delete undone. The same move then moves B's clump as it did before the delete, bit for
// bit, and the scene saved and opened again holds that groom. A curve whose undone delete left its world
// matrices below a dirty transform never told the node it moved: the groom kept the clump where it was
// until the next re-clump of it, or until the scene was read again.
TEST_P(ClumpStackCurveAfterUndo, AClumpCurveEditedAfterTheToolsUndoOfItsDeleteMovesItsClump) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5), c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    const std::vector<std::string> curves = clumpCurvesOf(b);
    ASSERT_EQ(curves.size(), 1u);
    const std::string curve = curves[0];
    const Groom start = groom();
    ASSERT_NO_FATAL_FAILURE(moveUp(curve, 0.05));
    const Groom moved = groom();
    ASSERT_GT(differing(start, moved).size(), 10u) << "the move moves B's clump";
    ASSERT_NO_FATAL_FAILURE(moveUp(curve, -0.05));
    ASSERT_LT(largestDifference(groom(), start), 1e-6f) << "the move back";
    const Groom back = groom();

    manipulate(curve,
               std::string("-manipulateMode 2 -clumpEffectRadius 0.2 -returnToOriginal ") +
                   (GetParam().returnToOriginal ? "true" : "false"),
               0.5);
    ASSERT_TRUE(clumpCurvesOf(b).empty()) << "the tool deletes the clump";
    if (GetParam().returnToOriginal) {
        ASSERT_GT(differing(back, groom()).size(), 10u) << "the clump's strands return";
    }
    ASSERT_TRUE(mayasim::undo());
    ASSERT_EQ(clumpCurvesOf(b), curves) << "the undo brings the curve back to B";
    EXPECT_TRUE(groom() == back) << "the undo, by up to " << largestDifference(groom(), back);
    ASSERT_NO_FATAL_FAILURE(moveUp(curve, 0.05));
    const Groom again = groom();
    EXPECT_LT(largestDifference(again, moved), 1e-6f)
        << "the move after the undo, on " << differing(again, moved).size() << " strands";
    ASSERT_NO_FATAL_FAILURE(moveUp(curve, 0.05));
    EXPECT_GT(differing(again, groom()).size(), 10u) << "a second move moves the clump again";
    const Groom twice = groom();

    const std::string scene = m_files.file("moved.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(makeWideView());
    EXPECT_TRUE(groom() == twice) << "opened, by up to " << largestDifference(groom(), twice);
}

INSTANTIATE_TEST_SUITE_P(Edits, ClumpStackCurveAfterUndo,
                         ::testing::Values(CurveEdit{"TransformMovedAfterADeleteReturning", false, true},
                                           CurveEdit{"TransformMovedAfterADeleteKeeping", false, false},
                                           CurveEdit{"PointsMovedAfterADeleteReturning", true, true},
                                           CurveEdit{"PointsMovedAfterADeleteKeeping", true, false}),
                         [](const ::testing::TestParamInfo<CurveEdit>& info) {
                             return std::string(info.param.name);
                         });

// A's clump of every strand made small by the tool with the strands it lets go of keeping their shapes, then
// what each row does; A's node deleted, a set edit of C's, both undone: the start, bit for bit; redone: the
// groom the two made. Under a freezing of all A's sets, the node put back on the fur by the undo showed none
// of its shapes. Where a later node keeps a shape of its own of a strand (C's jittered strands painted out
// of its clump), A kept that node's shape as its own, and the undo scaled it again.
struct KeptShapesCase {
    const char* name;
    bool freezeAll, freezeActive;  // A's freezings turned on
    bool laterScaled;              // C's clump jittered and some of its strands painted out, first
    bool read;                     // the scene saved and opened before the delete
    friend void PrintTo(const KeptShapesCase& c, std::ostream* os) { *os << c.name; }
};

class ClumpStackDeleteUndone : public ClumpStack, public ::testing::WithParamInterface<KeptShapesCase> {};

TEST_P(ClumpStackDeleteUndone, ANodeWhoseClumpsKeepLetGoShapesDeletedAndBackGivesTheGroomBack) {
    const KeptShapesCase& row = GetParam();
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5), c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    if (row.laterScaled) {
        ASSERT_TRUE(mel("select -r " + clumpCurvesOf(c).at(0) + "; ymMavoClump -jtr 1.1 1.3", false))
            << messages(mayasim::MessageKind::Error);
        ASSERT_NO_FATAL_FAILURE(paintOut(setOf(c), -0.25));
    }
    // The strands let go of keep the shapes they show: the groom hardly changes.
    manipulate(
        clumpCurvesOf(a).at(0),
        "-manipulateMode 1 -majorRadius 0.1 -minorRadius 0.1 -clumpEffectRadius 0.2 -returnToOriginal false",
        0.0);
    if (row.freezeAll) {
        ASSERT_TRUE(mel("setAttr " + a + ".freezeAllSets 0"));
    }
    if (row.freezeActive) {
        ASSERT_TRUE(mel("setAttr " + a + ".freezeActiveSet 0"));
    }
    if (row.read) {
        const std::string scene = m_files.file("kept.ma");
        ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
        ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
        ASSERT_NO_FATAL_FAILURE(makeWideView());
    }
    const Groom start = groom();
    ASSERT_TRUE(mel("delete " + transformOf(a))) << messages(mayasim::MessageKind::Error);
    EXPECT_GT(differing(start, groom()).size(), 100u) << "A's shapes go with it";
    ASSERT_TRUE(mel("setAttr " + setOf(c) + ".packingMagnitude 0.25"));
    const Groom end = groom();
    ASSERT_TRUE(mayasim::undo() && mayasim::undo());
    EXPECT_TRUE(groom() == start) << "undo of both, by up to " << largestDifference(groom(), start) << " on "
                                  << differing(groom(), start).size() << " strands";
    ASSERT_TRUE(mayasim::redo() && mayasim::redo());
    EXPECT_TRUE(groom() == end) << "redo of both, by up to " << largestDifference(groom(), end);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClumpStackDeleteUndone,
    ::testing::Values(KeptShapesCase{"AllSetsFrozen", true, false, false, false},
                      KeptShapesCase{"AllSetsAndTheActiveSetFrozen", true, true, false, false},
                      KeptShapesCase{"AllSetsFrozenAfterReading", true, false, false, true},
                      KeptShapesCase{"ALaterNodesScaledStrands", false, false, true, false},
                      KeptShapesCase{"ALaterNodesScaledStrandsAfterReading", false, false, true, true}),
    [](const ::testing::TestParamInfo<KeptShapesCase>& info) { return std::string(info.param.name); });

// A, the tool's clump B (and, in a row, a fourth node D over A, B and C), some of the strands of the last
// node's set painted out, its clump edited by the tool keeping the strands it lets go of, then jittered by
// `ymMavoClump -jtr` (no undo step). The edit's undo keeps the jitter: the jittered strands the undo leaves
// out of the clump show their jittered shapes at once. The groom it gives is what the nodes on the fur give
// (each set's twist and its reverse, with nothing evaluated between, give it back bit for bit), redo gives
// the jittered groom and undo that groom again. A later node followed a strand once for each earlier node
// that wrote it, and read its own jittered shape back as the earlier one the second time.
class ClumpStackJitterKept : public ClumpStack, public ::testing::WithParamInterface<bool> {};

TEST_P(ClumpStackJitterKept, AToolEditUndoneUnderAJitterShowsTheJitteredStrandsItLetsGo) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5), c = toolCreateAt(-0.5);
    const std::string last = GetParam() ? toolCreateAt(0.1) : b;
    ASSERT_FALSE(a.empty() || b.empty() || c.empty() || last.empty());
    ASSERT_NO_FATAL_FAILURE(paintOut(setOf(last), 0.5));
    const std::string curve = clumpCurvesOf(last).at(0);
    manipulate(
        curve,
        "-manipulateMode 1 -majorRadius 0.2 -minorRadius 0.2 -clumpEffectRadius 0.2 -returnToOriginal false",
        0.0);
    const Groom edited = groom();
    ASSERT_TRUE(mel("select -r " + curve + "; ymMavoClump -jtr 0.8 1.2", false))
        << messages(mayasim::MessageKind::Error);
    const Groom jittered = groom();
    ASSERT_GT(differing(edited, jittered).size(), 10u);

    ASSERT_TRUE(mayasim::undo());
    const Groom undone = groom();
    std::vector<std::string> tools = {a, b, c};
    if (last != b) tools.push_back(last);
    for (const std::string& tool : tools) {
        const std::string plug = setOf(tool) + ".twist";
        ASSERT_TRUE(mel("setAttr " + plug + " 60", false));
        ASSERT_TRUE(mel("setAttr " + plug + " 0", false));
        EXPECT_TRUE(groom() == undone) << plug << " and back, by up to " << largestDifference(groom(), undone)
                                       << " on " << differing(groom(), undone).size() << " strands";
    }
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(groom() == jittered) << "redo, by up to " << largestDifference(groom(), jittered);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == undone) << "undone again, by up to " << largestDifference(groom(), undone);
}

INSTANTIATE_TEST_SUITE_P(Nodes, ClumpStackJitterKept, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OfAFourthNode" : "OfB");
                         });

}  // namespace studio
