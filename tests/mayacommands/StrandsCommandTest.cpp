// ymMavoStrands run from MEL as a user would: its flags through the command's syntax, results of the kind
// each operation gives, undo and redo through the host's queue (scene text and strands as before and
// after), errors that leave the scene as it was, and positions compared in world space on a moved groom.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MStringArray.h>
#include <mavotest/MessageCapture.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "CommandTestSupport.h"
#include "FurLifeSupport.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertexBuffer.h"
#include "YmMavoStrandsCmd.h"

namespace {

using StrandsCommandTest = commandtest::CommandTest;

// Each row is run with fresh messages and compared on three counts: whether the MEL call succeeds,
// whether one info line (the help) appears, and whether the undo queue grows. The groom and the
// scene text are compared once, after all the rows.
TEST_F(StrandsCommandTest, HelpParseFailuresAndDeprecatedFlags) {
    const std::string head =
        "ymMavoStrands\n\n    Command to manipulate strands.\n\n    Use with selected Fur node(s).\n\nFlags -\n"
        "    -help/-h\n";
    // ok is the success of the MEL call itself; help says whether exactly one info message is
    // expected. The two are independent: a missing argument fails and still shows the help, while
    // a bare command succeeds and shows it too.
    struct Row {
        const char* mel;
        bool ok;
        bool help;
    };
    // The -help row also carries two edits, -fixAll and -rootEnableAll false. Help has to win over
    // both, which the comparison of flags() after the loop checks. The last two rows give an
    // option without an operation, and they end in the help as well.
    const Row rows[] = {
        {"ymMavoStrands", true, true},
        {"ymMavoStrands -help -fixAll -rootEnableAll false", true, true},
        {"ymMavoStrands -noSuchFlag", false, true},
        {"ymMavoStrands -locateRoot", false, true},
        {"ymMavoStrands -rootEnableAll", false, true},
        {"ymMavoStrands -byInterpolation 2.0", true, true},
        {"ymMavoStrands -maskAddToExisting " , true, true},
    };
    const std::string scene = sceneText();
    const std::vector<unsigned char> before = flags();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mel);
        mayasim::clearMessages();
        const std::size_t steps = mayasim::undoQueueLength();
        EXPECT_EQ(bool(mel(row.mel)), row.ok);
        const std::vector<std::string> shown = hostInfos();
        // This has to be an ASSERT, because shown[0] is read next and would be out of range if no
        // message had come.
        ASSERT_EQ(shown.size(), row.help ? 1u : 0u);
        if (row.help) {
            // Only the start of the help is compared here, so flags added further down do not
            // break every row.
            EXPECT_EQ(shown[0].substr(0, head.size()), head);
        }
        EXPECT_EQ(mayasim::undoQueueLength(), steps) << "no undo step that restores nothing";
    }
    EXPECT_EQ(flags(), before);
    EXPECT_EQ(sceneText(), scene);
    // The help lists every flag but the two deprecated ones.
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoStrands -h"));
    const std::string help = hostInfos().at(0);
    // Each entry pairs the long and short name with the argument text, so renaming either form or
    // changing an argument's type or range shows up here.
    for (const char* flag : {"-unKinkAll/-uka <float unKinkPower:0..1>", "-rootEnableAll/-rea <bool enablement>",
                             "-locateRoot/-lr <long strandID>", "-maskByLengthRange/-mlr <float minLength> <float maxLength>",
                             "-maskConfineToExisting/-mce", "-enableTowardsPosition/-etp", "-show/-sh"})
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
    // Both flags are missing from the help, yet the parser still accepts them: -byInterpolation
    // 2.0 succeeded in the table above and -fixGroom runs below.
    EXPECT_EQ(help.find("-fixGroom"), std::string::npos);
    EXPECT_EQ(help.find("-byInterpolation"), std::string::npos);

    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoStrands -fixGroom"));
    EXPECT_NE(warnings().find("ymMavoStrands -- The  -fixGroom / -fg flag is deprecated, and will disappear in a "
                              "future release."),
              std::string::npos);
    EXPECT_NE(infos().find("ymMavoStrands -- No fixes necessary, groom was fine."), std::string::npos);
}

// A first mask is set and both the plugs and the strands are checked. Three rows then combine a
// new list with an existing mask, and the undo queue is walked back through all of it.
TEST_F(StrandsCommandTest, MaskByIndexListCombinesWithTheExistingMaskAndUndoes) {
    const std::string select = "select -r " + transformName() + "; ";
    MCommandResult r;
    const std::string scene0 = sceneText();
    ASSERT_TRUE(mel(select + "ymMavoStrands -maskByIndexList \"5 2 9\"", r));
    MIntArray result;
    ASSERT_TRUE(r.getResult(result));
    // The result comes back in ascending order, not in the order typed: "5 2 9" gives 2, 5, 9. The
    // stored mask has the same order.
    EXPECT_EQ(ints(result), (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(ints(maskStrands()), (std::vector<int>{2, 5, 9}));
    EXPECT_TRUE(plug("useMaskStrands").asBool());
    // The plugs are read straight after the command, but the strands' own mask flags only after
    // this pull.
    pull();
    for (const YMavoStrand* s : groom().strands())
        EXPECT_EQ(s->isMaskEnabled(), s->index() == 2 || s->index() == 5 || s->index() == 9) << s->index();
    // Taken after the first mask and before the rows, this is the state that undoing all the rows
    // has to reach.
    const std::string scene1 = sceneText();

    struct Row {
        const char* existing;
        const char* flags;
        std::vector<int> expected;
    };
    // Worked through: 1 2 joined with 5 2 9 is 1 2 5 9, with the shared 2 listed once. 2 3
    // confined to 5 2 9 keeps only 2. In the last row the existing 4 1 4 has a duplicate and plays
    // no part in the result.
    const Row rows[] = {
        {"1 2", "-maskByIndexList \"5 2 9\" -maskAddToExisting", {1, 2, 5, 9}},
        {"2 3", "-maskByIndexList \"5 2 9\" -maskConfineToExisting", {2}},
        {"4 1 4", "-maskByIndexList \"7\" -mce -mae", {7}},  // both: an error, and the list replaces
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        // This call replaces whatever mask the previous row left, so the rows do not depend on
        // each other. It adds an undo step of its own.
        ASSERT_TRUE(mel(select + "ymMavoStrands -mil \"" + row.existing + "\""));
        ASSERT_TRUE(mel(select + "ymMavoStrands " + row.flags, r));
        // The result and the stored mask are both compared, since the command could return one
        // list and store another.
        ASSERT_TRUE(r.getResult(result));
        EXPECT_EQ(ints(result), row.expected);
        EXPECT_EQ(ints(maskStrands()), row.expected);
    }
    // Choosing both options only reports an error. The call still succeeded in the loop and still
    // set the mask, unlike a list that cannot be parsed.
    EXPECT_NE(errors().find("ymMavoStrands -- Cannot choose both \"-maskAddToExisting\" and "
                            "\"-maskConfineToExisting\""),
              std::string::npos);
    // Undo back to the first mask, then to no mask at all; redo forwards again.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(mayasim::undo());
    // Three rows of two MEL calls each make six steps, so six undos end exactly at the first mask.
    // A call that queued two steps, or none, would land somewhere else. The next undo removes the
    // first mask as well.
    EXPECT_EQ(sceneText(), scene1);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sceneText(), scene0);
    EXPECT_FALSE(plug("useMaskStrands").asBool());
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sceneText(), scene1);
}

TEST_F(StrandsCommandTest, AnIndexListPieceThatIsNoIntegerFailsTheCallAndChangesNothing) {
    const std::string scene = sceneText();
    const std::size_t steps = mayasim::undoQueueLength();
    // The 3 before the bad piece is valid, yet it must not be applied: the whole list has to parse
    // before anything changes. The checks below therefore expect the mask to be still off and no
    // step queued.
    EXPECT_FALSE(mel("select -r " + transformName() + "; ymMavoStrands -mil \"3 x 4\""));
    EXPECT_NE(errors().find("ymMavoStrands -- The strand index \"x\" of -maskByIndexList is not an integer."),
              std::string::npos);
    EXPECT_EQ(hostInfos().size(), 1u) << "the help";
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
    EXPECT_FALSE(plug("useMaskStrands").asBool());
    EXPECT_EQ(sceneText(), scene);
}

// The number of random draws is used as a counter. With N strands, a single visit uses N draws
// from the seeded sequence, so the next draw is number N + 1. A second visit would make it number
// 2N + 1.
TEST_F(StrandsCommandTest, TransformAndShapeBothSelectedAreOneFurNode) {
    // Random colours draw once per strand of each fur node: naming the node twice must not draw twice.
    srand48(99);
    ASSERT_TRUE(mel("select -r " + transformName() + " " + shapeName() + "; ymMavoStrands -rca"));
    // This draw has to come directly after the command, because any other use of the generator in
    // between would shift the sequence.
    const double next = drand48();
    srand48(99);
    // The same seed is replayed with one draw per strand. The following draw can then be compared
    // for exact equality, since drand48 repeats its sequence for a given seed.
    for (std::size_t i = 0; i < groom().numStrands(); ++i) drand48();
    EXPECT_EQ(next, drand48());
    // Masks: one queued change per node, undone in one step.
    MCommandResult r;
    // Here the nodes are named as arguments after the flags, not taken from the selection, and the
    // shape comes before the transform. With no mask to add to, -mae leaves just the list itself.
    ASSERT_TRUE(mel("ymMavoStrands -mil \"1 3\" -mae " + shapeName() + " " + transformName(), r));
    MIntArray result;
    ASSERT_TRUE(r.getResult(result));
    EXPECT_EQ(ints(result), (std::vector<int>{1, 3}));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_FALSE(plug("useMaskStrands").asBool());
}

TEST_F(StrandsCommandTest, MaskInvertClearFacesAndLengths) {
    const std::string mesh = MFnDagNode(m_meshTransform).name().asChar();
    const std::string select = "select -r " + transformName() + "; ";
    ASSERT_TRUE(mel(select + "ymMavoStrands -mil \"0 2\""));
    // Inverting the mask 0 2 has to give every other index in ascending order, N - 2 entries for N
    // strands.
    ASSERT_TRUE(mel(select + "ymMavoStrands -maskInvert"));
    std::vector<int> expected;
    for (int i = 0; i < int(groom().numStrands()); ++i)
        if (i != 0 && i != 2) expected.push_back(i);
    EXPECT_EQ(ints(maskStrands()), expected);
    ASSERT_TRUE(mel(select + "ymMavoStrands -maskClear"));
    EXPECT_FALSE(plug("useMaskStrands").asBool());
    ASSERT_TRUE(mel(select + "ymMavoStrands -maskInvert"));
    EXPECT_TRUE(plug("useMaskStrands").asBool());
    // Inverting while the mask is off gives an empty mask that is switched on. A mask that is off
    // therefore counts as all strands, and an empty list is not the same as no mask: after the
    // pull below, no strand is mask-enabled.
    EXPECT_EQ(maskStrands().length(), 0u);
    pull();
    for (const YMavoStrand* s : groom().strands()) EXPECT_FALSE(s->isMaskEnabled());
    ASSERT_TRUE(mel(select + "ymMavoStrands -maskClear"));

    // Faces of the mesh: the strands rooted on them.
    MCommandResult r;
    // The range .f[0:2] includes both ends, so it means faces 0, 1 and 2. That is why the strands
    // are picked below with a face index of at most 2.
    ASSERT_TRUE(mel("select -r " + mesh + ".f[0:2]; ymMavoStrands -maskByFaceSelection", r));
    MIntArray result;
    ASSERT_TRUE(r.getResult(result));
    std::vector<int> onFaces;
    for (const YMavoStrand* s : groom().strands())
        if (s->rootSubdF1Index().face() <= 2) onFaces.push_back(int(s->index()));
    // Without this check, two empty lists would compare equal and the test would pass with nothing
    // masked.
    ASSERT_FALSE(onFaces.empty());
    EXPECT_EQ(ints(result), onFaces);
    // A whole mesh is no face selection; a fur node is no mesh.
    ASSERT_TRUE(mel("select -r " + mesh + "; ymMavoStrands -maskByFaceSelection"));
    ASSERT_TRUE(mel(select + "ymMavoStrands -maskBySurfaceIntersection"));
    // Both refused calls succeed as MEL, so the error text is what tells them apart from working
    // ones. The same sentence has to appear twice in the collected errors, once per call; each
    // search starts one character after the last match.
    std::size_t count = 0;
    for (std::size_t p = errors().find("ymMavoStrands -- Selection does not make sense for operation.");
         p != std::string::npos; p = errors().find("ymMavoStrands -- Selection does not make sense for operation.", p + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    // Lengths in [min, max).
    const float l0 = groom().strand(0)->length();
    // The window is built around strand 0's own length, so strand 0 must be in it. For a length of
    // 0.25 the flag reads 0.249000 0.251000; std::to_string writes six decimals, enough to keep
    // the 0.001 margin.
    ASSERT_TRUE(mel(select + "ymMavoStrands -mlr " + std::to_string(l0 - 1e-3) + " " +
                                        std::to_string(l0 + 1e-3),
                                    r));
    ASSERT_TRUE(r.getResult(result));
    EXPECT_FALSE(ints(result).empty());
    // The list is ascending, so strand 0 must come first if it is there. Other strands of nearly
    // the same length may follow it.
    EXPECT_EQ(ints(result).front(), 0);
}

// The groom is moved first, so a locator placed from unmoved positions would miss its strand.
TEST_F(StrandsCommandTest, LocatorsSitAtTheWorldRootOfAMovedGroomAndUndoTakesThemAway) {
    playMoved();
    const std::string scene = sceneText();
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoStrands -locateRoot 3", r));
    MStringArray names;
    ASSERT_TRUE(r.getResult(names));
    ASSERT_EQ(names.length(), 1u);
    EXPECT_EQ(std::string(names[0].asChar()), transformName() + "_strandRoot3");
    // Transform and shape are named separately: the returned name builds on the fur's transform,
    // while the locator's shape takes the fur shape's name with the same suffix.
    EXPECT_FALSE(mayasim::findNode(MString((shapeName() + "_strandRoot3").c_str())).isNull());
    const std::size_t n = groom().numVerticesPerStrand();
    // worldPositions() is one flat array with n vertices per strand, root first. With n = 5, the
    // root of strand 3 is entry 15.
    const Yvec3<double> root = worldPositions()[3 * n];
    const MObject locator = mayasim::findNode(names[0]);
    MFnTransform fn(locator);
    // This translation is relative to the locator's parent. It equals the world position only if
    // nothing above the locator moves it.
    const MVector t = fn.getTranslation(MSpace::kTransform);
    EXPECT_NEAR(t.x, root.x, 1e-5);
    EXPECT_NEAR(t.y, root.y, 1e-5);
    EXPECT_NEAR(t.z, root.z, 1e-5);
    // This is kept so that redo can be compared with the whole scene the command first made, not
    // just with the locator's presence.
    const std::string after = sceneText();
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(mayasim::findNode(names[0]).isNull());
    EXPECT_EQ(sceneText(), scene);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sceneText(), after);

    // Tip wins over root when both are given.
    ASSERT_TRUE(mel("ymMavoStrands -locateRoot 5 -locateTip 7", r));
    ASSERT_TRUE(r.getResult(names));
    EXPECT_EQ(std::string(names[0].asChar()), transformName() + "_strandTip7");
    // The tip is the last of the strand's n vertices: with n = 5, strand 7 begins at entry 35 and
    // its tip is entry 39.
    const Yvec3<double> tip = worldPositions()[7 * n + n - 1];
    EXPECT_NEAR(MFnTransform(mayasim::findNode(names[0])).getTranslation(MSpace::kTransform).x, tip.x, 1e-5);
}

TEST_F(StrandsCommandTest, AStrandIndexOutOfRangeTakesBackTheLocatorsItMade) {
    const std::string scene = sceneText();
    const std::size_t steps = mayasim::undoQueueLength();
    // Valid indices run from 0 to N - 1, so N + 2 lies past the end. With 20 strands the message
    // reads 22 out of bounds [0,20).
    const std::string index = std::to_string(groom().numStrands() + 2);
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoStrands -locateTip " + index));
    EXPECT_NE(errors().find("ymMavoStrands -- Strand index " + index + " out of bounds [0," +
                            std::to_string(groom().numStrands()) + ")."),
              std::string::npos);
    EXPECT_TRUE(mayasim::findNode(MString((transformName() + "_strandTip" + index).c_str())).isNull());
    // The call succeeds as MEL but must leave no step on the queue, otherwise the user's next undo
    // would appear to do nothing.
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
    EXPECT_EQ(sceneText(), scene);
    // Nothing selected: an empty list; a negative index: nothing at all.
    MCommandResult r;
    ASSERT_TRUE(mel("select -cl; ymMavoStrands -locateRoot 3", r));
    MStringArray names;
    // The result must still be a string array, only an empty one, so a script can read it without
    // handling a special case.
    ASSERT_TRUE(r.getResult(names));
    EXPECT_EQ(names.length(), 0u);
    EXPECT_NE(errors().find("ymMavoStrands -- You must select at least one Fur node"), std::string::npos);
    ASSERT_TRUE(mel("ymMavoStrands -locateRoot -1"));
}

TEST_F(StrandsCommandTest, PositionFlagsUseTheLocatorsWorldPositionOnAMovedGroom) {
    playMoved();
    // A locator one unit above strand 0's root along its world surface normal.
    const YMavoStrand& s0 = *groom().strand(0);
    const Yhmat3<double>& m = groom().surfaceMatrix();
    // The y axis of the root's surface frame serves as the normal. It is in the groom's own space
    // and still has to go through the surface matrix.
    const Yvec3<float> n = s0.rootSubdMatrix().yAxis;
    const Yvec3<double> root = worldPositions()[0];
    // The normal is multiplied as a row vector by the upper 3x3 part only. The translation row is
    // left out because a direction must not shift with the surface. Any scale in the matrix stays
    // in the vector's length.
    const Yvec3<double> normal(n.x * m(0, 0) + n.y * m(1, 0) + n.z * m(2, 0), n.x * m(0, 1) + n.y * m(1, 1) + n.z * m(2, 1),
                               n.x * m(0, 2) + n.y * m(1, 2) + n.z * m(2, 2));
    const Yvec3<double> above = root + normal * 3.0;
    const MObject locator = mayasim::createNode("locator", "probeShape");
    // The node created is the locator's shape. The position belongs to its parent transform, and
    // the transform's name is what gets selected.
    MFnTransform xf(MFnDagNode(locator).parent(0));
    ASSERT_TRUE(xf.setTranslation(MVector(above.x, above.y, above.z), MSpace::kTransform));
    const std::string both = "select -r " + transformName() + " " + std::string(xf.name().asChar()) + "; ";

    // The two flags are opposites, so one locator tests both: all roots are expected on after the
    // first and off after the second.
    ASSERT_TRUE(mel(both + "ymMavoStrands -enableTowardsPosition"));
    for (const YMavoStrand* s : groom().strands()) EXPECT_TRUE(s->isRootEnabled()) << s->index();
    ASSERT_TRUE(mel(both + "ymMavoStrands -enableAwayFromPosition"));
    for (const YMavoStrand* s : groom().strands()) EXPECT_FALSE(s->isRootEnabled()) << s->index();
    // The away call left every root disabled, so they are switched on again before the rebuild.
    ASSERT_TRUE(mel(both + "ymMavoStrands -rootEnableAll true"));

    // Rebuilding strand 0 towards the locator points it straight at it, its length kept.
    const float length = s0.length();
    ASSERT_TRUE(mel(both + "ymMavoStrands -rebuildTowardsPosition"));
    const std::size_t nv = groom().numVerticesPerStrand();
    const Yvec3<double> tip = worldPositions()[nv - 1];
    // Dividing by the normal's length removes any scale the matrix put into it. With a strand
    // length of 0.5 and a normal of length 2, the normal is scaled by 0.25 and the tip lies 0.5
    // from the root, however far off the locator is.
    const Yvec3<double> expected = root + normal * (double(length) / normal.length());
    EXPECT_NEAR(tip.x, expected.x, 1e-4);
    EXPECT_NEAR(tip.y, expected.y, 1e-4);
    EXPECT_NEAR(tip.z, expected.z, 1e-4);

    // Two locators, or no fur node: the errors, and nothing changes.
    const MObject second = mayasim::createNode("locator", "probe2Shape");
    // Taken after the rebuild, so the comparison at the end covers just the two refused calls.
    const std::vector<Yvec3<float>> before = positions();
    // The selection now holds the fur node and two locators, which makes the position ambiguous.
    // The next call has the opposite gap: one locator and no fur node.
    ASSERT_TRUE(mel(both + "select -add " + std::string(MFnDagNode(MFnDagNode(second).parent(0)).name().asChar()) +
                                    "; ymMavoStrands -rap"));
    EXPECT_NE(errors().find("ymMavoStrands -- You must select one locator node - to chose your position."),
              std::string::npos);
    ASSERT_TRUE(mel("select -r " + std::string(xf.name().asChar()) + "; ymMavoStrands -rtp"));
    EXPECT_NE(errors().find("ymMavoStrands -- You must select one Fur node - to rebuild strands on."),
              std::string::npos);
    EXPECT_EQ(positions(), before);
}

// These operations write straight into the groom's strands. Each one must succeed and leave the
// queue length alone, since a step that cannot restore the strands would mislead the user.
TEST_F(StrandsCommandTest, DirectStrandEditsAreNotOnTheUndoQueue) {
    const std::string select = "select -r " + transformName() + "; ";
    // Make one strand bad so that the repair has work to do.
    groom().strand(4)->vertices()[2].x = std::nanf("");
    // The order matters: -fixAll comes first and repairs the NaN before the other operations read
    // the strands, and -rootEnableAll false gives -recalculateEnablement disabled roots to work
    // on.
    for (const char* flags : {"-fixAll -show", "-unKinkAll 0.6", "-randomlyColourAll", "-rootEnableAll false",
                              "-recalculateEnablement", "-reinterpolateDisabled", "-resetTextureUVs",
                              "-optimizeDensity"}) {
        SCOPED_TRACE(flags);
        const std::size_t steps = mayasim::undoQueueLength();
        ASSERT_TRUE(mel(select + "ymMavoStrands " + flags));
        EXPECT_EQ(mayasim::undoQueueLength(), steps) << "undo could not take it back";
    }
    // Messages are not cleared inside the loop, so the report from the first operation can still
    // be found here.
    EXPECT_NE(infos().find("ymMavoStrands -- Problems found with 1 strands ( "), std::string::npos);
    EXPECT_TRUE(std::isfinite(groom().strand(4)->vertices()[2].x));
    // Every root was switched off partway through the loop, so an enabled one shows that the
    // recalculation ran. A root may stay disabled only where its density scale is below 1.
    for (const YMavoStrand* s : groom().strands()) EXPECT_TRUE(s->isRootEnabled() || s->densityScale() < 1.0f);
}

TEST_F(StrandsCommandTest, DensityIsRecalculatedUndoablyAndNormalisedWithAResult) {
    const std::string select = "select -r " + transformName() + "; ";
    const double area = groom().calculateTotalArea();
    const std::size_t N = groom().numStrands();
    // Without growth the strands stay as they are when the density changes.
    ASSERT_TRUE(plug("growthIsEnabled").setValue(false));
    ASSERT_TRUE(plug("masterDensity").setValue(80.0));
    pull();
    ASSERT_EQ(groom().numStrands(), N) << "the strands stay as they are";
    ASSERT_TRUE(mel(select + "ymMavoStrands -recalculateDensity"));
    // The new density is the strand count over the surface area: 50 strands on an area of 2 would
    // give 25, whatever value stood there before.
    const double expected = double(N) / area;
    EXPECT_NEAR(plug("masterDensity").asDouble(), expected, 1e-9 * expected);
    EXPECT_NE(infos().find("ymMavoStrands - Master density was changed from 80 to "), std::string::npos);
    // The 80 was set through the plug just before the command, so one undo must return to it and
    // not to the density before that.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(plug("masterDensity").asDouble(), 80.0);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_NEAR(plug("masterDensity").asDouble(), expected, 1e-9 * expected);

    // A master density of 0: the result 0.0 and nothing queued.
    ASSERT_TRUE(plug("masterDensity").setValue(0.0));
    MCommandResult r;
    ASSERT_TRUE(mel(select + "ymMavoStrands -rd", r));
    // The start value of -1 shows that the 0.0 checked below really came from the command's
    // result.
    double d = -1.0;
    ASSERT_TRUE(r.getResult(d));
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(plug("masterDensity").asDouble(), 0.0);

    // Normalising: every byte 153 becomes 255 and the master density takes the factor.
    ASSERT_TRUE(plug("masterDensity").setValue(20.0));
    pull();
    // Giving every strand the same byte makes the factor known in advance: 153 / 255 = 0.6.
    for (auto& b : groom().attributes().densityScaleAttr()->values()) b.value = 153;
    ASSERT_TRUE(mel(select + "ymMavoStrands -optimizeDensity", r));
    ASSERT_TRUE(r.getResult(d));
    // The result is the factor itself. The expected value is worked out in float and then widened,
    // which allows an exact comparison.
    EXPECT_EQ(d, double(153.0f * (1.0f / 255.0f)));
    // 20 times 0.6 is 12. Each scale rises from 0.6 to 1 at the same time, so density times scale
    // stays at 12 for every strand.
    EXPECT_NEAR(plug("masterDensity").asDouble(), 12.0, 1e-5);
    for (auto& b : groom().attributes().densityScaleAttr()->values()) EXPECT_EQ(b.value, 255);
}

// Each row selects two fur nodes and expects its own error text. The MEL call still succeeds, so a
// script has to look at the messages to notice the refusal.
TEST_F(StrandsCommandTest, OperationsOnOneFurNodeRefuseTwo) {
    const MObject other = secondFurNode();
    const std::string two = "select -r " + transformName() + " " +
                            std::string(MFnDagNode(MFnDagNode(other).parent(0)).name().asChar()) + "; ";
    const std::vector<Yvec3<float>> before = positions();
    struct Row {
        const char* flags;
        const char* error;
    };
    const Row rows[] = {
        {"-checkTextureUVs", "ymMavoStrands -- You must select one Fur node - to check texture UVs on."},
        {"-unKinkAll 0.9", "ymMavoStrands -- You must select one fur node."},
        {"-optimizeDensity", "ymMavoStrands -- You must select one Fur node - to optimize density on."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        MCommandResult r;
        ASSERT_TRUE(mel(two + "ymMavoStrands " + row.flags, r));
        EXPECT_NE(errors().find(row.error), std::string::npos);
    }
    // Of the three rows, -unKinkAll is the one that would move vertices, so unchanged positions
    // show that neither groom was picked silently for the first node.
    EXPECT_EQ(positions(), before);
    // One fur node: the texture UV count as an unsigned int.
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoStrands -checkTextureUVs", r));
    // Starting at -1 keeps an unset result from passing as a count of 0.
    int count = -1;
    ASSERT_TRUE(r.getResult(count));
    EXPECT_EQ(count, 0);
    EXPECT_NE(infos().find("ymMavoStrands - There were 0 with UVs different from the surface."), std::string::npos);
}

TEST_F(StrandsCommandTest, EnablementOfAFurWithoutStrandsIsRefused) {
    // Growth is left on here, unlike in the density test, so a master density of 0 empties the
    // groom at the next pull.
    ASSERT_TRUE(plug("masterDensity").setValue(0.0));
    pull();
    ASSERT_EQ(groom().numStrands(), 0u);
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoStrands -recalculateEnablement"));
    // The message names the shape although the transform was selected. An empty selection gets a
    // different error, checked below.
    EXPECT_NE(errors().find("ymMavoStrands -- '" + shapeName() + "' has no strands - enablement not recalculated."),
              std::string::npos);
    ASSERT_TRUE(mel("select -cl; ymMavoStrands -recalculateEnablement"));
    EXPECT_NE(errors().find("ymMavoStrands -- You must select at least one Fur node"), std::string::npos);
}

}  // namespace
