// The debris tool: the MEL command "ymMavoDebris" on a debris node linked to the bent groom (lists, undo,
// clearing edits, creation), placement by a uniform field, and strokes of the context through the host's
// event path, each one undo step. Random picks are checked against a model of drand48's 48-bit generator
// written here.
#include "StrokeSupport.h"

#include <maya/MCommandResult.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>
#include <mavotest/DebrisPrototypes.h>
#include <mavotest/MessageCapture.h>
#include <mavotest/TempDir.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

#include "FurNodeStandInData.h"
#include "YmMavoDebrisNode.h"
#include "debris/YmMavoDebrisContext.h"
#include "debris/YmMavoDebrisToolCommand.h"
#include "pelt/maya/YmPeltCmd.h"
#include "pelt/maya/YmPeltNode.h"

namespace tooltest {
namespace {

// drand48 as POSIX defines it: X <- (a X + c) mod 2^48 from the seed's high 32 bits and 0x330E, each draw X / 2^48.
class Drand48Model {
public:
    // The cast to 32 bits drops the sign extension of a negative seed on platforms with a 64-bit
    // long. Seed 18, which is 0x12, gives the state 0x12330E.
    explicit Drand48Model(long seed) : m_x((std::uint64_t(std::uint32_t(seed)) << 16) | 0x330Eu) {}
    // The product may overflow 64 bits without harm: unsigned arithmetic wraps modulo 2^64, and
    // the mask keeps the low 48 bits, which the wrap leaves intact. A 48-bit integer fits a double
    // exactly, so a draw can be compared with drand48's by equality.
    double next() {
        m_x = (0x5DEECE66Dull * m_x + 0xBull) & ((1ull << 48) - 1);
        return double(m_x) / double(1ull << 48);
    }

private:
    // Stays below 2^48: the constructor fills 32 + 16 bits and each step masks the result.
    std::uint64_t m_x;
};

// The help text as the command documents it, line by line: every flag it names is one the syntax takes.
const char* const kHelpLines[] = {
    "ymMavoDebris [flags] (debrisnode|furnode) (mesh)",
    "  -h/-help                            Shows this help text ",
    "  -i/-info                            Shows information about the given debrisNode",
    "  -cdb/-createDebris                  Connect a debris node to the selected furnode and it's selected mesh node",
    "",
    "  -wp/-withPelt                       Create debris using a pelt derived from the given mesh.  This must be used "
    "with -cdb, and you must have both a mesh and the furset selected.  ",
    "  -dsi/-getStrands                    Get strand indices debris is on.",
    "  -add/-addStrands \"i1 i2 ..\"       Add debris at the specified strands (by indices.)",
    "  -rem/-removeStrands \"i1 i2 ...\"   Remove debris from the specified strands (by indices.)",
    "  -rma/-removeAllStrands              Remove debris from all strands",
    "  -if/-instanceWithProbabilityFields  Instances debris on strands that intersect given fields -",
    "                                      which are interpretted as probabilities [0..1].  By default,",
    "                                      only the x-value of the field forces are used as probabilities.",
    "                                      To change this, use the -fc/-fieldComponent  flag, below.",
    "  -fc/-fieldComponent x|y|z|xyz       Which components of field forces to consider.  The 'xyz' value",
    "                                      is maginitude.",
    "",
    "  -wgt/-writeGTO                      Tell selected debris node to write its GTO file now.",
    "  -rgt/-readGTO                       Tell selected debris node to read its GTO file now.",
    "  -gfp/-gtoFilePath                   Optional GTO file path. If not provided, the GTO file path attribute on "
    "the debris node will be used instead.",
    "  Examples: ",
    "",
    "   ymMavoDebris -cdb ymMavoFurNode1;      // Creates a new, blank debris node associated with ymMavoFurNode1.  "
    "You need to set the debris node details (associated bake file, OBJ filepath, etc) manually.   ",
    "   ymMavoDebris -add \"1234 5678 1112\"; // On the currently selected debris node, adds debris to strands 1234, "
    "5678 and 1112. ",
    "   ymMavoDebris -cdb -wp;                // With a furnode AND the associated mesh selected, this creates a "
    "debris node and a ymPelt node at the same time. ",
};

// Adds the debris node, its context and its command to the stroke fixture's scene. Most tests
// start with makeDebrisNode, edit through MEL or simulated events, and then compare counts() with
// a map of strand index to number of instances.
class DebrisToolTest : public StrokeTest {
protected:
    // The base comes first because the registrations need its session. TearDown goes the other way
    // round and removes the callbacks while that session still exists.
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(registerTypes());
        ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    }
    void TearDown() override {
        YmMavoFurNode::removePluginCallbacks();
        StrokeTest::TearDown();
    }
    // Registrations belong to a session, so this runs again after a new one is made. The MEL
    // command ymMavoDebris has no registration of its own: it comes in as the tool command of the
    // context, together with its syntax.
    static bool registerTypes() {
        return mayasim::registerNode(YmMavoDebrisNode::typeName, YmMavoDebrisNode::id, YmMavoDebrisNode::creator,
                                     YmMavoDebrisNode::initialize, MPxNode::kLocatorNode) &&
               mayasim::registerContextCommand("ymMavoDebrisContext", YmMavoDebrisContextCommand::creator,
                                               "ymMavoDebris", YmMavoDebrisToolCommand::creator,
                                               YmMavoDebrisToolCommand::syntaxCreator);
    }
    // The command names what it creates after this transform, adding "_debris" for the new
    // transform and "_debrisShape" for the shape. The tests look up both by these names.
    std::string furTransformName() const { return MFnDependencyNode(MFnDagNode(m_node).parent(0)).name().asChar(); }
    std::string prototypeFolder() { return mavotest::writeDebrisPrototypeFolder(sceneFile("debrisPrototypes")); }
    // A debris node made by the command for the fur node, on the prototype folder, in the mode Manual Edits
    // Only, selected.
    void makeDebrisNode() {
        // A failed ASSERT leaves only this helper and not the test that called it, which is why
        // callers check HasFatalFailure straight afterwards.
        ASSERT_TRUE(mayasim::executeMel("select -r " + furTransformName() + "; ymMavoDebris -createDebris"));
        m_debris = mayasim::findNode(MString((furTransformName() + "_debrisShape").c_str()));
        ASSERT_FALSE(m_debris.isNull());
        ASSERT_TRUE(plugOf("objDirectoryPath").setValue(MString(prototypeFolder().c_str())));
        ASSERT_TRUE(plugOf("mode").setValue(short(1)));
        // The MEL commands in the tests mostly name no node and act on the selection, so the
        // debris node has to be selected before they run.
        select();
        // Called only for its side effect: the node is evaluated once, so the edits of a test meet
        // a node that is already up to date.
        counts();
    }
    void select() {
        ASSERT_TRUE(mayasim::executeMel("select -r " + furTransformName() + "_debris"));
    }
    // The plug is looked up again on each call, so it follows m_debris when a test or a reopened
    // scene gives it another node.
    MPlug plugOf(const char* name) const { return MFnDependencyNode(m_debris).findPlug(name, true); }
    // m_debris must name a live debris node, since the result of the cast is dereferenced at once.
    YmMavoDebrisNode& node() const { return *dynamic_cast<YmMavoDebrisNode*>(MFnDependencyNode(m_debris).userNode()); }
    // Instances per strand, the node brought up to date.
    std::map<int, int> counts() const {
        // The node lists a strand once per instance, so the list 12, 12, 40 becomes {12: 2, 40:
        // 1}. A strand without instances has no entry, and an empty map therefore means no debris
        // at all.
        std::map<int, int> out;
        for (int s : node().allStrandIndices()) ++out[s];
        return out;
    }
    // Reads an integer array attribute in its stored order with repeats kept, as in 4, 4, 9 for
    // two instances on strand 4. Unlike counts(), it shows the stored edits and not the instances
    // that result from them.
    std::vector<int> ints(const char* name) const {
        const MIntArray a = MFnIntArrayData(plugOf(name).asMObject()).array();
        std::vector<int> out;
        for (unsigned int i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
    // EXPECT is used because googletest's ASSERT macros can only return from functions without a
    // result.
    std::vector<int> melInts(const std::string& command) {
        MCommandResult r;
        EXPECT_TRUE(mayasim::executeMel(command, r));
        MIntArray a;
        r.getResult(a);
        std::vector<int> out;
        for (unsigned int i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
    // Drops the session (the scene was saved as `scene`) and opens the scene in a new one.
    void reopenInANewSession(const std::string& scene) {
        // The callbacks go while the old session is alive. The explicit reset then destroys that
        // session before the next is built; assigning the new one directly would construct it
        // while the old one still existed.
        YmMavoFurNode::removePluginCallbacks();
        mayasim::redrawOnForcedRefresh(false);
        m_session.reset();
        m_session = std::make_unique<mayasim::Session>();
        // The node types have to be known before the file is opened, or Maya would read the saved
        // nodes as unknown ones.
        ASSERT_TRUE(furnodetest::registerFurNodeType());
        ASSERT_TRUE(registerTypes());
        ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
        ASSERT_TRUE(MFileIO::open(MString(scene.c_str()), nullptr, true));
        // Handles and pointers into the old session are dead now, so the nodes are found again by
        // name and the members replaced.
        m_node = mayasim::findNode("furShape");
        m_fur = userNode(m_node);
        ASSERT_NE(m_fur, nullptr);
        m_fur->fur(true);
        m_debris = mayasim::findNode(MString((furTransformName() + "_debrisShape").c_str()));
        ASSERT_FALSE(m_debris.isNull());
    }
    // Set by makeDebrisNode, by reopenInANewSession, or by a test that creates the node itself;
    // null until then.
    MObject m_debris;
};

TEST_F(DebrisToolTest, WithoutAnOperationTheCommandShowsItsHelpTextAndChangesNothing) {
    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    std::string expected;
    // The newline goes before each line except the first, so the expected text does not end with
    // one.
    for (std::size_t i = 0; i < std::size(kHelpLines); ++i) expected += (i ? "\n" : "") + std::string(kHelpLines[i]);
    // Neighbouring string literals merge in C++, so a lost comma in the table would silently join
    // two lines. The fixed count catches that.
    ASSERT_EQ(std::size(kHelpLines), 25u);
    EXPECT_EQ(YmMavoDebrisToolCommand::helpString.asChar(), expected);
    // The third command asks for help and names a strand as well. Help wins: the text is shown and
    // strand 3 gets nothing.
    for (const char* command : {"ymMavoDebris", "ymMavoDebris -help", "ymMavoDebris -h -add \"3\""}) {
        SCOPED_TRACE(command);
        mayasim::clearMessages();
        ASSERT_TRUE(mayasim::executeMel(command));
        const std::vector<std::string> infos = mayasim::messageTexts(mayasim::MessageKind::Info);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0], expected);
        EXPECT_TRUE(counts().empty());
    }
}

TEST_F(DebrisToolTest, StrandListsAddRemoveAndUndoThroughTheNode) {
    // Strand indices up to 40 are used below, so the groom needs more than 40 strands. The pull
    // brings it up to date with the new density before the node is made.
    ASSERT_TRUE(plug("masterDensity").setValue(100.0));
    pull();
    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    // The piece that is not an integer names no strand; repeats stay.
    ASSERT_GT(groom().numStrands(), 40u);
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -addStrands \"12 12 x 40\""));
    EXPECT_EQ(counts(), (std::map<int, int>{{12, 2}, {40, 1}}));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(counts().empty());
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(counts(), (std::map<int, int>{{12, 2}, {40, 1}}));
    ASSERT_TRUE(mayasim::undo());

    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -add \"7 3 3\""));
    // The indices come back in ascending order, not in the order given, with one entry per
    // instance.
    EXPECT_EQ(melInts("ymMavoDebris -getStrands"), (std::vector<int>{3, 3, 7}));

    // Removing everything, and undo gives each strand its instances back.
    const std::map<int, int> before = counts();
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -removeAllStrands"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_TRUE(counts().empty());
    ASSERT_TRUE(mayasim::undo());
    // Strand 3 held two instances and strand 7 one. Undo has to restore the numbers and not just
    // the set of strands.
    EXPECT_EQ(counts(), before);

    // Both lists given: the removal wins.
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -add \"5\" -rem \"3\""));
    // Strand 5 gets nothing because the addition is ignored. Strand 3 goes from two instances to
    // one, since one mention in the list removes one instance.
    EXPECT_EQ(counts(), (std::map<int, int>{{3, 1}, {7, 1}}));

    // Without a debris node the list operations fail, say so and record nothing.
    ASSERT_TRUE(mayasim::executeMel("select -cl"));
    const std::size_t queued = mayasim::undoQueueLength();
    // The empty lists show that the node is looked up even when there is nothing to remove. The
    // last command names a fur node, which does not stand in for a debris node.
    for (const std::string& command :
         std::vector<std::string>{"ymMavoDebris -add \"1\"", "ymMavoDebris -rem \"\"", "ymMavoDebris -getStrands",
                                  "ymMavoDebris -rma", "ymMavoDebris -removeStrands \"\" " + furTransformName()}) {
        mavotest::MessageCapture capture;
        EXPECT_FALSE(mayasim::executeMel(command)) << command;
        EXPECT_NE(capture.errors().find("Must select one debris node"), std::string::npos) << command;
    }
    // A failed command must not leave an undo step, or the user's next undo would appear to do
    // nothing.
    EXPECT_EQ(mayasim::undoQueueLength(), queued);
    // Named on the command line, the node is found without a selection.
    EXPECT_EQ(melInts("ymMavoDebris -getStrands " + furTransformName() + "_debris"), (std::vector<int>{3, 7}));
}

// The help's own example on a node nothing has evaluated yet: the first add is the node's first
// evaluation, which must place the listed instances as any later add does; undo and redo keep them.
TEST_F(DebrisToolTest, TheFirstAddOnANewNodeIsKeptInEachMode) {
    for (const short mode : {short(0), short(1), short(2)}) {
        SCOPED_TRACE(mode);
        const std::string fur = furTransformName();
        // makeDebrisNode is not used here because it ends by evaluating the node, and this test
        // needs one that has never been evaluated. The fur node is named on the command line, so
        // the selection plays no part.
        ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -cdb " + fur));
        m_debris = mayasim::findNode(MString((fur + "_debrisShape").c_str()));
        ASSERT_FALSE(m_debris.isNull());
        ASSERT_TRUE(mayasim::executeMel("setAttr -type \"string\" " + fur + "_debrisShape.objDirectoryPath \"" +
                                        prototypeFolder() + "\"; setAttr " + fur + "_debrisShape.mode " +
                                        std::to_string(mode)));
        select();
        std::map<int, int> base;
        // The mode is part of the loop's condition, so the base stays empty for modes 0 and 1.
        // Mode 2 puts one instance on each strand by itself.
        for (std::size_t s = 0; mode == 2 && s < groom().numStrands(); ++s) base[int(s)] = 1;
        ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -add \"3 8 8\""));
        std::map<int, int> expected = base;
        // The listed strands come on top of the base: in mode 2 strand 3 ends with 2 instances and
        // strand 8 with 3, in the other modes with 1 and 2.
        for (const int s : {3, 8, 8}) ++expected[s];
        EXPECT_EQ(counts(), expected);
        ASSERT_TRUE(mayasim::undo());
        EXPECT_EQ(counts(), base);
        ASSERT_TRUE(mayasim::redo());
        EXPECT_EQ(counts(), expected);
        // The names must be free again, because the next round looks up its node under the same
        // ones.
        ASSERT_TRUE(mayasim::executeMel("delete " + fur + "_debris"));
    }
}

TEST_F(DebrisToolTest, ClearingManualEditsAndUndoingItPutsBackTheStoredEdits) {
    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -add \"4 4 9\""));
    ASSERT_TRUE(plugOf("mode").setValue(short(2)));  // every strand holds one, so a removal is stored too
    ASSERT_TRUE(plugOf("reset").setValue(true));
    // Called for the update alone: the node has to take in the new mode before strand 11 has an
    // instance that can be removed.
    counts();
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -rem \"11\""));
    const std::map<int, int> before = counts();
    const std::vector<int> additions = ints("addTweaks"), removals = ints("remTweaks");
    ASSERT_EQ(additions, (std::vector<int>{4, 4, 9}));
    ASSERT_EQ(removals, (std::vector<int>{11}));
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext deb1; setToolTo deb1"));
    // The context needs an event to set itself up. Pixel (1, 1) is enough for that and lies beside
    // the grid, away from the strands.
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext -e -clearManualEdits deb1"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_TRUE(ints("addTweaks").empty());
    EXPECT_TRUE(ints("remTweaks").empty());
    // With the edits gone only the instance from mode 2 is left: strand 4 loses its two additions,
    // and strand 11 gets back the one that was removed.
    EXPECT_EQ(counts()[4], 1);
    EXPECT_EQ(counts()[11], 1);
    // Undo has to bring back both stored lists in their exact order, not merely a state that
    // happens to show the same counts.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(ints("addTweaks"), additions);
    EXPECT_EQ(ints("remTweaks"), removals);
    EXPECT_EQ(counts(), before);
}

TEST_F(DebrisToolTest, CreationLocksAndConnectsTheNodeAndUndoRemovesIt) {
    const std::string fur = furTransformName();
    ASSERT_TRUE(mayasim::executeMel("select -r " + fur + "; ymMavoDebris -createDebris"));
    const MObject shape = mayasim::findNode(MString((fur + "_debrisShape").c_str()));
    ASSERT_FALSE(shape.isNull());
    const MObject transform = MFnDagNode(shape).parent(0);
    EXPECT_EQ(MFnDependencyNode(transform).name(), MString((fur + "_debris").c_str()));
    for (const char* name : {"translate", "rotate", "scale", "shear"})
        EXPECT_TRUE(MFnDependencyNode(transform).findPlug(name, true).isLocked()) << name;
    MPlugArray sources;
    // The two flags of connectedTo choose the direction: true, false lists what feeds this plug,
    // and false, true further down lists what it feeds.
    MFnDependencyNode(shape).findPlug("time", true).connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0].name(), MString("time1.outTime"));
    MPlugArray targets;
    MFnDependencyNode(shape).findPlug("toFurNode", true).connectedTo(targets, false, true);
    ASSERT_EQ(targets.length(), 1u);
    EXPECT_EQ(targets[0].node(), m_node);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(mayasim::findNode(MString((fur + "_debris").c_str())).isNull());
    // The connection has to go along with the node, so no element of the fur node's array may
    // remain connected.
    EXPECT_EQ(plug("fromDebrisNodes").numConnectedElements(), 0u);

    // Two fur nodes: nothing is made, the command fails, the fur-node message comes from both steps.
    createFurNode("fur2");
    mavotest::MessageCapture capture;
    // The script's select runs before the creation fails, yet the queue must not grow.
    const std::size_t steps = mayasim::undoQueueLength();
    EXPECT_FALSE(mayasim::executeMel("select -r " + fur + " fur2; ymMavoDebris -createDebris"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
    const std::string errors = capture.errors();
    const std::string message = "ymMavoDebris - Please select one Fur node (and one mesh node.)";
    const std::size_t first = errors.find(message);
    ASSERT_NE(first, std::string::npos) << errors;
    // The second search starts one character after the first hit, so it succeeds only if the
    // message was reported twice.
    EXPECT_NE(errors.find(message, first + 1), std::string::npos) << errors;
    EXPECT_TRUE(mayasim::findNode(MString((fur + "_debris").c_str())).isNull());
}

TEST_F(DebrisToolTest, FieldPlacementSamplesRootMiddleAndTipAndDrawsAsDrand48Does) {
    // The three samples are the first, middle and last of the strand's vertices. With 10 vertices
    // the last index is 9, and half of it rounds down to 4.
    EXPECT_EQ(YmMavoDebrisToolCommand::fieldSampleOffset(0, 10), 0);
    EXPECT_EQ(YmMavoDebrisToolCommand::fieldSampleOffset(1, 10), 4);
    EXPECT_EQ(YmMavoDebrisToolCommand::fieldSampleOffset(2, 10), 9);
    // The three samples are alike, so the result is the length of one vector: the square root of
    // 0.09 + 0.16 is 0.5.
    const double magnitudeCase[3][3] = {{0.3, 0.4, 0.0}, {0.3, 0.4, 0.0}, {0.3, 0.4, 0.0}};
    EXPECT_FLOAT_EQ(YmMavoDebrisToolCommand::fieldProbability(magnitudeCase, YmMavoDebrisToolCommand::kMagnitude),
                    0.5f);

    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    // Some strands masked off: they take no draw.
    YMavoFur& f = groom();
    // Strands 0, 5, 10 and so on are switched off. If the command drew a number for one of them,
    // the later strands would get other draws than in the model.
    for (std::size_t s = 0; s < f.numStrands(); s += 5) f.strand(s)->isMaskEnabled(false);
    // Filled in ascending order of index, which is the order in which the command has to hand out
    // its draws.
    std::vector<int> enabled;
    for (std::size_t s = 0; s < f.numStrands(); ++s)
        if (f.strand(s)->isEnabled()) enabled.push_back(int(s));
    ASSERT_LT(enabled.size(), f.numStrands());

    const MObject field = mayasim::createNode("uniformField", "push");
    struct Case {
        double magnitude;
        double direction[3];
        const char* component;
        float p;  // the probability every enabled strand has
    };
    // The probability is magnitude times direction, limited to 0..1: 3 x 1 becomes 1 and -1 x 1
    // becomes 0. The direction is not normalised, as 0.25 x 2 = 0.5 in the last case shows.
    const Case cases[] = {{0.5, {1, 0, 0}, "x", 0.5f},
                          {3.0, {1, 0, 0}, "x", 1.0f},
                          {-1.0, {1, 0, 0}, "x", 0.0f},
                          {1.0, {0.3, 0.4, 0}, "xyz", 0.5f},
                          {0.25, {0, 2, 0}, "y", 0.5f}};
    long seed = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component + std::string(" ") + std::to_string(c.magnitude));
        ASSERT_TRUE(MFnDependencyNode(field).findPlug("magnitude", true).setValue(c.magnitude));
        const char* names[] = {"directionX", "directionY", "directionZ"};
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(MFnDependencyNode(field).findPlug(names[k], true).setValue(c.direction[k]));
        ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -removeAllStrands"));
        ASSERT_TRUE(counts().empty());
        // The command draws from the C library's generator, so this seed decides its picks, and
        // the model starts from the same one. Nothing between here and the command may draw, or
        // the two would drift apart.
        srand48(++seed);
        Drand48Model model(seed);
        std::map<int, int> expected;
        // A probability of 0 takes no draw at all, while a probability of 1 still takes one per
        // enabled strand. The comparison of the generators below depends on this difference.
        if (c.p > 0.0f)
            for (int s : enabled)
                if (c.p >= float(model.next())) ++expected[s];
        ASSERT_TRUE(mayasim::executeMel("select -r " + furTransformName() + "_debris push; ymMavoDebris "
                                        "-instanceWithProbabilityFields -fieldComponent " + c.component));
        EXPECT_EQ(counts(), expected);
        // The generator went on exactly as far as the model did.
        EXPECT_EQ(drand48(), model.next());
        // A check on the test itself: about half of the strands should be taken, so a map that is
        // nearly empty or nearly full would mean the draws decided nothing.
        if (c.p == 0.5f) {
            EXPECT_GT(expected.size(), enabled.size() / 4);
            EXPECT_LT(expected.size(), 3 * enabled.size() / 4);
        }
        if (c.p == 1.0f) {
            EXPECT_EQ(expected.size(), enabled.size());
        }
        if (c.p == 0.0f) {
            EXPECT_TRUE(expected.empty());
        }
    }
    // Undo takes the placed instances off again.
    const std::map<int, int> placed = counts();
    ASSERT_FALSE(placed.empty());
    // One undo is enough for the whole placement. The map is empty afterwards because the last
    // case began by removing all instances.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(counts().empty());

    // Without fields, or with a component that means nothing, it fails or chooses nothing.
    mavotest::MessageCapture capture;
    select();
    EXPECT_FALSE(mayasim::executeMel("ymMavoDebris -instanceWithProbabilityFields"));
    EXPECT_NE(capture.errors().find("ymMavoDebris - Must select one or more fields."), std::string::npos);
    // An unknown component is reported as an error, but the command itself succeeds and places
    // nothing. Missing fields make it fail.
    ASSERT_TRUE(mayasim::executeMel("select -r " + furTransformName() + "_debris push; ymMavoDebris -if -fc w"));
    EXPECT_NE(capture.errors().find("ymMavoDebris - field component w unknown"), std::string::npos);
    EXPECT_TRUE(counts().empty());
}

// The enabled strands whose roots lie within r of (x, y) on the grid (pixel (100, 100) is (0.5, 0.5)).
std::set<int> strandsNear(YMavoFur& f, double x, double y, double r) {
    // Serves as the reference for what the brush may touch. Only the x and y of the root count,
    // the rim belongs to the circle, and disabled strands are left out.
    std::set<int> out;
    for (std::size_t s = 0; s < f.numStrands(); ++s) {
        const Yvec3<float>& root = f.strand(s)->vertices()[0];
        if (f.strand(s)->isEnabled() && std::hypot(root.x - x, root.y - y) <= r) out.insert(int(s));
    }
    return out;
}

TEST_F(DebrisToolTest, AClickTakesStrandsWithProbabilityOpacitySquaredAndMirroredOnesGetASecondDraw) {
    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    // Without a fall-off band the brush has the same strength everywhere inside the radius, so one
    // threshold of 0.25 holds for all candidates.
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext deb1; setToolTo deb1; "
                                    "ymMavoDebrisContext -e -radius 0.25 -fallOff 0 -opacity 0.5 -mode 0 "
                                    "-maxInstancesPerStrand 1 deb1"));
    const std::set<int> inside = strandsNear(groom(), 0.5, 0.5, 0.25);
    ASSERT_GT(inside.size(), 5u);
    for (int reflect : {0, 1}) {
        SCOPED_TRACE(reflect);
        ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -rma; ymMavoDebrisContext -e -reflect " +
                                        std::to_string(reflect) + " deb1"));
        ASSERT_TRUE(counts().empty());
        // The seeds differ between the two rounds, 99 and 100, and the model is given the same one
        // each time.
        srand48(99 + reflect);
        Drand48Model model(99 + reflect);
        // The context sets itself up on this event, before the undo steps are counted and the
        // stroke begins.
        ASSERT_TRUE(mayasim::movePointer({100, 100}));
        const std::size_t steps = mayasim::undoQueueLength();
        ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}}));
        EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
        // Each candidate draws once; with the mirror across x = 0 (which holds no strands) the candidates are
        // listed twice and those that missed draw again. Inside the radius a draw hits below 0.5 x 0.5.
        std::size_t hits = 0, misses = 0;
        // Only the number of hits is predicted. Which strand receives which draw depends on the
        // order of the brush's candidates, which the model does not know, so the strands are
        // checked against the circle instead.
        for (std::size_t k = 0; k < inside.size(); ++k) (float(model.next()) < 0.25f ? hits : misses) += 1;
        if (reflect)
            for (std::size_t k = 0; k < misses; ++k) hits += float(model.next()) < 0.25f ? 1 : 0;
        // As an example, 20 candidates with 5 hits leave 15 misses. With the mirror those draw
        // again, so the generator has advanced by 35 and not by 40.
        const std::map<int, int> taken = counts();
        EXPECT_EQ(taken.size(), hits);
        for (const auto& [s, n] : taken) {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(inside.count(s), 1u) << s;
        }
        EXPECT_EQ(drand48(), model.next()) << "no draw more or less than the model";
    }
    // A strand at the limit takes no more.
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -rma; ymMavoDebrisContext -e -opacity 1 -reflect 0 deb1"));
    // At opacity 1 the probability is 1 x 1, so chance plays no part and the whole circle is
    // filled.
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}}));
    std::map<int, int> all;
    for (int s : inside) all[s] = 1;
    EXPECT_EQ(counts(), all);
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {102, 100}, {100, 100}}));
    EXPECT_EQ(counts(), all);
    // In mode 1 a stroke takes one off each strand that holds one.
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext -e -mode 1 deb1"));
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}}));
    EXPECT_TRUE(counts().empty());
}

TEST_F(DebrisToolTest, FloodAndTrimAreOneStepEach) {
    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext deb1; setToolTo deb1; ymMavoDebrisContext -e -opacity 1 deb1"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    const std::size_t n = groom().numStrands();
    // Floods add up: each round puts one more instance on a strand and does not set it to one.
    for (int round = 0; round < 3; ++round) ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext -e -flood deb1"));
    for (const auto& [s, c] : counts()) EXPECT_EQ(c, 3) << s;
    EXPECT_EQ(counts().size(), n) << "the flood lists every strand, enabled or not";
    const std::size_t steps = mayasim::undoQueueLength();
    // One command sets the limit and applies it, and the trim already uses the new value: three
    // instances per strand become one.
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext -e -maxInstancesPerStrand 1 -applyMaxInstancesPerStrand deb1"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    for (const auto& [s, c] : counts()) EXPECT_EQ(c, 1) << s;
    ASSERT_TRUE(mayasim::undo());
    for (const auto& [s, c] : counts()) EXPECT_EQ(c, 3) << s;
    // A limit of 0 is taken literally and removes all instances; it does not mean unlimited.
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext -e -maxInstancesPerStrand 0 -applyMaxInstancesPerStrand deb1"));
    EXPECT_TRUE(counts().empty());
}

// A flood, a clearing of the manual edits and a trim from MEL, each on a context no event has set up yet
// (made current, but never under the pointer), find the selected node as a set-up context does: each is one
// undo step that undo takes back.
TEST_F(DebrisToolTest, ActionsBeforeAnyEventAreOneUndoStepEach) {
    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t n = groom().numStrands();
    // Runs one action on a fresh context and checks it leaves one more undo step.
    int contexts = 0;
    // Makes a new context for each action, because a context that has already been used would be
    // set up. It is made current and given its setting, but no pointer event reaches it before the
    // action runs.
    const auto fresh = [&](const std::string& setting, const std::string& action) {
        const std::string name = "debFresh" + std::to_string(++contexts);
        ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext " + name + "; setToolTo " + name +
                                        "; ymMavoDebrisContext -e " + setting + " " + name));
        // The position in the queue is compared and not its length. After an undo the next step
        // takes the place of the undone one, so the length need not grow although a step was
        // recorded.
        const std::size_t steps = mayasim::undoQueuePosition();
        ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext -e " + action + " " + name));
        EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1) << action;
    };
    fresh("-opacity 1", "-flood");
    ASSERT_EQ(counts().size(), n);
    for (const auto& [s, c] : counts()) EXPECT_EQ(c, 1) << s;
    fresh("-opacity 1", "-clearManualEdits");
    EXPECT_TRUE(counts().empty());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(counts().size(), n);
    fresh("-maxInstancesPerStrand 0", "-applyMaxInstancesPerStrand");
    EXPECT_TRUE(counts().empty());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(counts().size(), n);
    // The second undo in a row reaches the flood itself. Making the contexts in between must
    // therefore not leave undo steps of its own.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(counts().empty());
}

// The debris stroke as a row of the tools' end-to-end table: one undo step, undo leaves the groom and the node
// as they were, redo gives the result again, the journal line replays it, and the scene keeps it.
TEST_F(DebrisToolTest, AStrokeIsOneUndoStepThatTheSceneKeeps) {
    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext deb1; setToolTo deb1; "
                                    "ymMavoDebrisContext -e -radius 0.1 -fallOff 0 -opacity 1 -mode 0 deb1"));
    // Painting debris must not move the hair, so the vertex positions are kept here and compared
    // bit by bit after the undo and again in the reopened scene.
    const std::vector<Yvec3<float>> groomBefore = positions();
    const std::vector<int> tweaksBefore = ints("addTweaks");
    const std::size_t steps = mayasim::undoQueueLength();
    mayasim::clearToolJournal();
    // The points are about 10 pixels apart, which is 0.1 on the grid and as much as the radius.
    // The brush circles overlap, so some strands are passed more than once within the stroke.
    ASSERT_TRUE(mayasim::stroke({{80, 80}, {90, 82}, {100, 84}, {110, 86}, {120, 88}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    const std::map<int, int> after = counts();
    ASSERT_FALSE(after.empty());
    for (const auto& [s, c] : after) EXPECT_EQ(c, 1) << "a strand gains at most one instance per stroke: " << s;
    const std::vector<int> tweaksAfter = ints("addTweaks");
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(counts().empty());
    EXPECT_EQ(ints("addTweaks"), tweaksBefore);
    EXPECT_TRUE(bitEqual(positions(), groomBefore));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(counts(), after);
    EXPECT_EQ(ints("addTweaks"), tweaksAfter);
    // The echoed line names the node and the strands as quoted strings, and replays the stroke.
    const std::vector<std::string> journal = mayasim::toolJournal();
    // The whole stroke leaves a single line, not one per drag.
    ASSERT_EQ(journal.size(), 1u);
    // A search backwards from position 0 can match only at the very start, so this tests how the
    // line begins.
    EXPECT_EQ(journal[0].rfind("ymMavoDebris -addStrands \"", 0), 0u) << journal[0];
    // The stroke is undone first, or the replay would add to it. The selection is cleared as well,
    // which leaves the name in the line as the only way to find the node.
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mayasim::executeMel("select -cl; " + journal[0]));
    EXPECT_EQ(counts(), after);

    const std::string scene = sceneFile("debris.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    reopenInANewSession(scene);
    ASSERT_FALSE(HasFatalFailure());
    // The node was found again in the new session, so these instances come from what the file
    // stored and not from anything left in memory.
    EXPECT_EQ(counts(), after);
    EXPECT_TRUE(bitEqual(positions(), groomBefore));
}

TEST_F(DebrisToolTest, CreationWithAPeltFeedsThePeltsMeshAndUndoRemovesBothAndThePriorSelection) {
    const std::string fur = furTransformName();
    const std::string mesh = MFnDependencyNode(m_meshTransform).name().asChar();
    // Without the pelt command the creation fails with its message and makes nothing.
    {
        mavotest::MessageCapture capture;
        // This attempt has to come before the registrations below: the missing command is the
        // condition being tested.
        EXPECT_FALSE(mayasim::executeMel("select -r " + fur + " " + mesh + "; ymMavoDebris -createDebris -withPelt"));
        EXPECT_NE(capture.errors().find("ymMavoDebris - Need to load ymPelt plug-in, but could not."),
                  std::string::npos);
        EXPECT_TRUE(mayasim::findNode(MString((fur + "_debris").c_str())).isNull());
    }
    // The classification is passed by address, and being static it outlives the registration call
    // and the test.
    static const MString classification("drawdb/geometry/ymPeltNode");
    ASSERT_TRUE(mayasim::registerNode("ymPelt", ymPeltNode::id, ymPeltNode::creator, ymPeltNode::initialize,
                                      MPxNode::kLocatorNode, &classification));
    ASSERT_TRUE(mayasim::registerCommand("ymMavoPelt", ymPeltCmd::creator, ymPeltCmd::newSyntax));
    // No mesh selected: the mesh message, then the pelt message of the connection step; nothing is made.
    {
        mavotest::MessageCapture capture;
        EXPECT_FALSE(mayasim::executeMel("select -r " + fur + "; ymMavoDebris -cdb -wp"));
        const std::string errors = capture.errors();
        const std::size_t a = errors.find("ymMavoDebris - Please select one mesh node (and one Fur node.)");
        const std::size_t b = errors.find("ymMavoDebris - Seems we have no pelt mesh created.");
        ASSERT_NE(a, std::string::npos) << errors;
        ASSERT_NE(b, std::string::npos) << errors;
        // The order of the messages shows that the mesh is checked first and that the connection
        // step still runs and reports after that check has failed.
        EXPECT_LT(a, b);
        EXPECT_TRUE(mayasim::findNode(MString((fur + "_debris").c_str())).isNull());
    }
    // Taken after the failed attempts, so the comparison following the undo covers only what the
    // successful creation added.
    const std::vector<std::string> nodesBefore = mayasim::nodeNames();
    // Selected in a step of its own, so that the undo below takes back the creation alone.
    ASSERT_TRUE(mayasim::executeMel("select -r " + fur + " " + mesh));
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -cdb -wp"));
    const MObject shape = mayasim::findNode(MString((fur + "_debrisShape").c_str()));
    ASSERT_FALSE(shape.isNull());
    MPlugArray sources;
    MFnDependencyNode(shape).findPlug("fromPeltMesh", true).connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(MFnDependencyNode(sources[0].node()).typeName(), MString("ymPelt"));
    // The last flag of partialName asks for the long attribute name.
    EXPECT_EQ(sources[0].partialName(false, false, false, false, false, true), MString("meshOut"));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(mayasim::nodeNames(), nodesBefore) << "the pelt and the debris node are gone";
    MSelectionList active;
    ASSERT_TRUE(MGlobal::getActiveSelectionList(active));
    MStringArray selected;
    active.getSelectionStrings(selected);
    // Creating the nodes changes the selection, so undo also has to bring back the two items, the
    // fur node and the mesh, that were selected before.
    EXPECT_EQ(active.length(), 2u) << "the selection is as it was: " << selected;
    ASSERT_TRUE(mayasim::redo());
    EXPECT_FALSE(mayasim::findNode(MString((fur + "_debrisShape").c_str())).isNull());
    // The array is emptied and the shape found again by name, so the check looks at the connection
    // that redo made and not at results from before the undo.
    sources.clear();
    MFnDependencyNode(mayasim::findNode(MString((fur + "_debrisShape").c_str())))
        .findPlug("fromPeltMesh", true)
        .connectedTo(sources, true, false);
    EXPECT_EQ(sources.length(), 1u);
}

TEST_F(DebrisToolTest, ParticleFilesWithoutAResolvablePathFailWithTheNodesMessage) {
    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    for (const char* command : {"ymMavoDebris -writeGTO", "ymMavoDebris -readGTO"}) {
        SCOPED_TRACE(command);
        mavotest::MessageCapture capture;
        // Neither the command nor the node's attribute gives a path here, so the node itself
        // refuses, for writing and reading alike.
        EXPECT_FALSE(mayasim::executeMel(command));
        EXPECT_NE(capture.errors().find("GTO file path is empty."), std::string::npos) << capture.errors();
    }
    ASSERT_TRUE(mayasim::executeMel("select -cl"));
    mavotest::MessageCapture capture;
    // With nothing selected the command stops earlier, with its own message instead of the node's.
    EXPECT_FALSE(mayasim::executeMel("ymMavoDebris -writeGTO"));
    EXPECT_NE(capture.errors().find("ymMavoDebris - Please select a debris node to write the GTO from"),
              std::string::npos);
}

TEST_F(DebrisToolTest, AMiddleDragResizesTheBrushAndOnlyTheReleaseStoresIt) {
    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext deb1; setToolTo deb1; ymMavoDebrisContext -e -radius 0.5 deb1"));
    // The brush follows the pointer, and pixel (100, 100) is the middle of the grid. Without this
    // event there would be no visible manipulator to check.
    ASSERT_TRUE(mayasim::movePointer({100, 100}));
    auto* context = dynamic_cast<YmMavoDebrisContext*>(mayasim::findContext("deb1"));
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->manipulator(), nullptr);
    EXPECT_TRUE(context->manipulator()->isVisible()) << "over the mesh";
    const int shift = MEvent::shiftKey;
    ASSERT_TRUE(mayasim::press({100, 100, MEvent::kMiddleMouse, shift}));
    ASSERT_TRUE(mayasim::drag({200, 100, MEvent::kMiddleMouse, shift}));
    // A hundred pixels to the right are one unit on the grid, so the radius goes from 0.5 to 1.5.
    EXPECT_FLOAT_EQ(context->manipulator()->radius(), 1.5f);
    EXPECT_EQ(context->options().getradius(), 0.5) << "the option waits for the release";
    // 300 pixels to the left of the press would make the radius negative, so it is held at 0.
    ASSERT_TRUE(mayasim::drag({-200, 100, MEvent::kMiddleMouse, shift}));
    EXPECT_EQ(context->manipulator()->radius(), 0.0f);
    ASSERT_TRUE(mayasim::release({150, 100, MEvent::kMiddleMouse, shift}));
    // The radius is worked out from the press and not from the previous drag: 50 pixels right of
    // it give 0.5 + 0.5 = 1. Had the changes been summed up, the stop at 0 would have spoiled the
    // result.
    EXPECT_FLOAT_EQ(float(context->options().getradius()), 1.0f);
    // Without the modifiers the edit turns into a move, and the release stores nothing.
    ASSERT_TRUE(mayasim::press({100, 100, MEvent::kMiddleMouse, shift}));
    ASSERT_TRUE(mayasim::drag({130, 100, MEvent::kMiddleMouse, 0}));
    // Letting go of the modifier during the drag drops the edit for good, so the release at 160
    // does not store a radius either.
    EXPECT_EQ(context->state(), YmMavoDebrisContext::kBrushMove);
    ASSERT_TRUE(mayasim::release({160, 100, MEvent::kMiddleMouse, 0}));
    EXPECT_FLOAT_EQ(float(context->options().getradius()), 1.0f);
    EXPECT_TRUE(counts().empty()) << "no stroke";
    // Selecting something else takes the target away and hides the brush.
    ASSERT_TRUE(mayasim::executeMel("select -cl"));
    EXPECT_FALSE(context->hasTarget());
    EXPECT_FALSE(context->manipulator()->isVisible());
    select();
    // The target comes back through the selection alone, without a pointer event in between.
    EXPECT_TRUE(context->hasTarget());
}

TEST_F(DebrisToolTest, ANodeThatRefusesManualEditsGetsNoStrandsFromTheTool) {
    makeDebrisNode();
    ASSERT_FALSE(HasFatalFailure());
    // The brush settings below would otherwise fill the whole circle, so an empty result can only
    // come from this refusal.
    ASSERT_TRUE(plugOf("ignoreEdits").setValue(true));
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext deb1; setToolTo deb1; "
                                    "ymMavoDebrisContext -e -radius 0.25 -fallOff 0 -opacity 1 deb1"));
    // Messages from the setup are dropped, so the warning that is found must come from the stroke.
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}}));
    EXPECT_TRUE(counts().empty());
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "You can't edit debris node in it's current state."),
              warnings.end());
}

}  // namespace
}  // namespace tooltest
