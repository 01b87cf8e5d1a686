// The staged update driven through the host: the order of its stages per phase, a nested pull, the
// answers of suggestUpdateComputation, the address outputs and the copy of a groom into a node.
#include "FurNodeTestSupport.h"

#include <mayasim/Scripting.h>

#include <maya/MDGModifier.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTime.h>

#include <mavotest/MessageCapture.h>

#include "YMavoMsg.h"
#include "YmMavoPaintUtils.h"

#include <cstdlib>
#include <limits>
#include <sstream>

namespace furnodetest {
namespace {

using Stages = std::vector<std::string>;

// These three stages open the run in whatever phase the node is, even one outside the enumeration;
// the phase's own stages follow, and the bounding box comes last.
const Stages kFirst = {"compute_update_groomLoad", "compute_update_subdBuilding", "compute_update_masking"};
const Stages kGroom = {"compute_update_grow", "compute_update_debris", "compute_update_tools",
                       "compute_update_postExperimental", "compute_update_colours"};
// Play and record share nine of these ten stages. The argument fills the ninth place, just before
// the colours, with the one stage in which the two phases differ.
Stages playOrRecord(const char* fifthFromLast) {
    return {"compute_update_shotSculpt",     "compute_update_skinMeshMaps",   "compute_update_play",
            "compute_update_deformers",      "compute_update_skinning",       "compute_update_volumeSelection",
            "compute_update_intersectors",   "compute_update_debris",         fifthFromLast,
            "compute_update_colours"};
}
Stages join(std::initializer_list<Stages> parts) {
    Stages out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Gives each test one fresh fur node. The pointer fur is borrowed from that node and must not be
// used once the base TearDown has ended the session.
class UpdateTest : public FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        node = createFurNode();
        fur = userNode(node);
        ASSERT_NE(fur, nullptr);
    }
    MPlug plug(const char* name) { return MFnDependencyNode(node).findPlug(MString(name), true); }

    MObject node;
    YmMavoFurNode* fur = nullptr;
};

TEST_F(UpdateTest, StagesRunInTheirPhaseOrder) {
    // Expected errors are counted over the whole test, not per case, so each of these has to be
    // written in at least one of the four runs below.
    expectError(mavotest::kNoSurfaceToGrowOn);
    expectError(mavotest::kNoGroomFileToLoad);
    expectError(mavotest::kNoUpdateFileToRecord);
    expectError("Groom Load.. can't determine what phase you are in.");
    expectError("Subd Build.. can't determine what phase you are in.");
    const Stages last = {"compute_update_boundingBox"};
    struct Case {
        short phase;
        Stages expected;
    };
    // Grooming runs 3 + 5 + 1 = 9 stages, while play and record run 3 + 10 + 1 = 14.
    const Case cases[] = {
        {0, join({kFirst, kGroom, last})},
        {1, join({kFirst, playOrRecord("compute_update_postExperimental"), last})},
        {2, join({kFirst, playOrRecord("compute_update_record"), last})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        ASSERT_TRUE(plug("phase").setValue(c.phase));
        // Switching the trace on again also empties it, so the comparison sees the stages of this
        // case alone.
        fur->recordStageTrace(true);
        fur->fur(true);
        EXPECT_EQ(fur->stageTrace(), c.expected);
    }
    // A phase outside the enumeration, set through the data block, runs only the common stages.
    MPlug phase = plug("phase");
    MDataHandle handle = phase.asMDataHandle();
    // The cast selects the short overload of set, the type in which an enum attribute keeps its
    // value. The handle is written back to the plug and only then released.
    handle.set(static_cast<short>(7));
    ASSERT_TRUE(phase.setMDataHandle(handle));
    phase.destructHandle(handle);
    fur->recordStageTrace(true);
    fur->fur(true);
    EXPECT_EQ(fur->stageTrace(), join({kFirst, last}));
}

TEST_F(UpdateTest, CleanUpdateDoesNotRunAgainUntilAnInputChanges) {
    expectError(mavotest::kNoSurfaceToGrowOn);
    // The first pull settles the new node. The second one finds the update clean, so its trace
    // stays empty.
    fur->fur(true);
    fur->recordStageTrace(true);
    fur->fur(true);
    EXPECT_TRUE(fur->stageTrace().empty());
    ASSERT_TRUE(plug("seed").setValue(3));
    fur->fur(true);
    EXPECT_FALSE(fur->stageTrace().empty());
    EXPECT_TRUE(plug("update").asBool());
    // A change of an attribute that affects nothing leaves the update clean.
    fur->recordStageTrace(true);
    // The trace was emptied just before, so a single stage run because of this attribute would
    // show up.
    ASSERT_TRUE(plug("growthJitter").setValue(0.5));
    fur->fur(true);
    EXPECT_TRUE(fur->stageTrace().empty());
}

// A node feeding uvSetName reads the fur node's update while the update pulls it.
class PullBackNode : public MPxNode {
public:
    static void* creator() { return new PullBackNode; }
    // The string output is computed from the integer input, which exists only so that a test can
    // make the output dirty by setting it.
    static MStatus initialize() {
        MFnNumericAttribute n;
        in = n.create("input", "i", MFnNumericData::kInt, 0);
        MFnTypedAttribute t;
        out = t.create("out", "o", MFnData::kString);
        t.setWritable(false);
        addAttribute(in);
        addAttribute(out);
        // Without this relation a change of the input would not reach the output, nor the fur node
        // connected behind it.
        attributeAffects(in, out);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        // Plugs other than the output are handed back to the host as not computed here.
        if (plug != out) return MStatus::kUnknownParameter;
        ++nestedReads;
        // The value is thrown away; the read is made for its effect, which is to ask for the fur
        // node's update while the outer update still waits for this output.
        MPlug(target, YmMavoFurNode::ca_update).asBool();
        block.outputValue(out).set(MString("map1"));
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    // Static because the host creates the node instance: the test passes the fur node in through
    // target and reads the count back without needing the instance.
    static MObject in, out, target;
    static int nestedReads;
};
MObject PullBackNode::in, PullBackNode::out, PullBackNode::target;
int PullBackNode::nestedReads = 0;

TEST_F(UpdateTest, NestedPullReturnsAtOnceAndTheOuterUpdateFinishes) {
    expectError(mavotest::kNoSurfaceToGrowOn);
    ASSERT_TRUE(mayasim::registerNode("pullBack", MTypeId(0x7F002), PullBackNode::creator, PullBackNode::initialize));
    const MObject source = mayasim::createNode("pullBack");
    // Target and counter have to be ready before anything can pull the output, since compute uses
    // both.
    PullBackNode::target = node;
    PullBackNode::nestedReads = 0;
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(MFnDependencyNode(source).findPlug(MString("out"), true), plug("uvSetName")));
    ASSERT_TRUE(mod.doIt());
    // Makes the output dirty, and uvSetName and the update through the connection, so that the
    // next pull has to go through PullBackNode::compute.
    ASSERT_TRUE(MFnDependencyNode(source).findPlug(MString("input"), true).setValue(1));
    fur->recordStageTrace(true);
    fur->fur(true);
    EXPECT_EQ(PullBackNode::nestedReads, 1);
    // The stages ran once: the nested update returned before reaching them.
    EXPECT_EQ(fur->stageTrace(), join({kFirst, kGroom, {"compute_update_boundingBox"}}));
    // After the outer update has ended the plug must be clean: reading it answers true and adds no
    // stage to the emptied trace.
    fur->recordStageTrace(true);
    EXPECT_TRUE(plug("update").asBool());
    EXPECT_TRUE(fur->stageTrace().empty());
    // The static handle would otherwise outlive the session that holds the node.
    PullBackNode::target = MObject();
}

// The update is never pulled here; only the answer is compared, with every attribute it may depend
// on set afresh for each case.
TEST_F(UpdateTest, SuggestUpdateComputationFollowsTheContext) {
    struct Case {
        const char* what;
        int context;
        short phase;
        bool visible, drawing, templated, rendering, strandsInRender;
        bool expected;
    };
    // In context 2 the groom phase answers true even when hidden, whereas play needs the node both
    // visible and drawn. In context 3 a templated node or switched-off rendering gives false.
    // Contexts 1 and 9 answer true although the node is hidden, and context 0 answers false
    // although everything is shown.
    const Case cases[] = {
        {"none", 0, 0, true, true, false, true, true, false},
        {"bake", 1, 1, false, false, false, false, false, true},
        {"interactive groom, hidden", 2, 0, false, false, false, true, true, true},
        {"interactive play, hidden", 2, 1, false, true, false, true, true, false},
        {"interactive play, drawing off", 2, 1, true, false, false, true, true, false},
        {"interactive play, shown", 2, 1, true, true, false, true, true, true},
        {"render, templated", 3, 1, true, true, true, true, true, false},
        {"render, rendering off", 3, 1, true, true, false, false, true, false},
        {"render, strands shown", 3, 1, true, true, false, true, true, true},
        {"other", 9, 1, false, false, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fur->computationContext() = c.context;
        ASSERT_TRUE(plug("phase").setValue(c.phase));
        // Visibility and the template flag belong to the locator base class, so their plugs are
        // built from its static attributes instead of being looked up by name.
        ASSERT_TRUE(MPlug(node, MPxLocatorNode::visibility).setValue(c.visible));
        ASSERT_TRUE(plug("drawingEnabled").setValue(c.drawing));
        ASSERT_TRUE(MPlug(node, MPxLocatorNode::isTemplated).setValue(c.templated));
        ASSERT_TRUE(plug("renderingEnabled").setValue(c.rendering));
        ASSERT_TRUE(plug("showStrandsInPRMan").setValue(c.strandsInRender));
        // Debris stays off so that the strands are the only thing a render could show, and a true
        // answer cannot come from the debris.
        ASSERT_TRUE(plug("showDebrisInPRMan").setValue(false));
        EXPECT_EQ(fur->suggestUpdateComputation(nullptr), c.expected);
    }
}

// Reading the handle makes the node compute the output. The address is copied out before the
// handle is released, because the handle may not be used afterwards.
void* addressOf(const MPlug& plug) {
    MDataHandle handle = plug.asMDataHandle();
    void* address = handle.asAddr();
    plug.destructHandle(handle);
    return address;
}

TEST_F(UpdateTest, AddressOutputsAnswerTheLiveGroomAndTheCopyFunction) {
    EXPECT_EQ(addressOf(plug("furPtr")), fur->fur(false));
    // Changing the seed makes the node's outputs dirty; the address read next must still be that
    // of the groom the node holds now.
    ASSERT_TRUE(plug("seed").setValue(9));
    EXPECT_EQ(addressOf(plug("furPtr")), fur->fur(false));
    const MObject other = createFurNode("otherShape");
    // The output carries the address of a static function, so two different nodes have to answer
    // the same value.
    EXPECT_EQ(addressOf(plug("copyFurFnPtr")),
              addressOf(MFnDependencyNode(other).findPlug(MString("copyFurFnPtr"), true)));
    EXPECT_EQ(addressOf(plug("copyFurFnPtr")), reinterpret_cast<void*>(&YmMavoFurNode::CopyFurObjectToMayaNode));
    EXPECT_EQ(YmMavoFurNode::liveNodeOwningFur(fur->fur(false)), fur);
    // The address of a local variable is a real address that belongs to no groom, and the lookup
    // answers null for it just as it does for a null pointer.
    EXPECT_EQ(YmMavoFurNode::liveNodeOwningFur(&other), nullptr);
    EXPECT_EQ(YmMavoFurNode::liveNodeOwningFur(nullptr), nullptr);
    // The paint utilities reach a node's groom through the same plug, checked against the live nodes.
    MStatus status;
    EXPECT_EQ(YmMavoPaintUtils::FurOfNode(node, &status), fur->fur(false));
    EXPECT_TRUE(status);
    EXPECT_EQ(YmMavoPaintUtils::FurOfNode(other, &status), userNode(other)->fur(false));
}

TEST_F(UpdateTest, RibHooksAreLockedAndCheckEachOther) {
    EXPECT_TRUE(plug("ribGenFunc").isLocked());
    EXPECT_TRUE(plug("ribGenCheck").isLocked());
    const auto func = reinterpret_cast<std::uintptr_t>(addressOf(plug("ribGenFunc")));
    const auto check = reinterpret_cast<std::uintptr_t>(addressOf(plug("ribGenCheck")));
    // Exclusive or undoes itself, so either value can be computed from the other with the
    // constant, and a change in just one of them breaks the equality.
    EXPECT_EQ(func ^ YmMavoFurNode::kRibGenCheckConstant, check);
    // Address attributes cannot be set from a command.
    for (const char* name : {"furPtr", "copyFurFnPtr", "ribGenFunc", "ribGenCheck"}) {
        const std::string command = std::string("setAttr furShape.") + name + " 4096";
        EXPECT_FALSE(mayasim::executeMel(command)) << name;
    }
}

TEST_F(UpdateTest, CopyFurObjectReplacesTheGroomOfALiveNodeOnly) {
    // This groom stands alone, with no node behind it. Its five strands tell it apart from the
    // empty groom a new node starts with.
    YMavoFur source(nullptr, 12);
    ASSERT_TRUE(source.resetNumStrands(5));
    MObject target = node;
    ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, source));
    // Read with fur(false), which hands out the groom without pulling the update, so what is
    // counted is the copy itself.
    EXPECT_EQ(fur->fur(false)->numStrands(), 5u);

    // A node without furPtr answers the failed plug lookup and nothing is copied.
    MObject transform = mayasim::createNode("transform");
    EXPECT_FALSE(YmMavoFurNode::CopyFurObjectToMayaNode(transform, source));
    MObject nothing;
    EXPECT_FALSE(YmMavoFurNode::CopyFurObjectToMayaNode(nothing, source));
}

TEST_F(UpdateTest, FurNodeFindsOnlyFurNodes) {
    // The path set at the end names no file, and the lines reported for that must be written
    // before the test is over.
    expectMissingGroomFile();
    EXPECT_EQ(YmMavoFurNode::furNode(MObject()), nullptr);
    EXPECT_EQ(YmMavoFurNode::furNode(node), fur);
    EXPECT_EQ(YmMavoFurNode::furNode(mayasim::createNode("transform")), nullptr);
    // Before any update the groom exists but is empty: no strands, with 12 vertices set for each
    // strand to come.
    EXPECT_EQ(fur->fur(false)->numStrands(), 0u);
    EXPECT_EQ(fur->fur(false)->numVerticesPerStrand(), 12u);
    EXPECT_FALSE(YmMavoFurNode::isGroomFilePathValid(node));
    ASSERT_TRUE(plug("groomFilePath").setValue(MString("/no/such/file.ymf")));
    // The file does not exist and the path still counts as valid, so this answer must not be taken
    // as proof that a groom can be loaded.
    EXPECT_TRUE(YmMavoFurNode::isGroomFilePathValid(node));
}

TEST_F(UpdateTest, UpdateHandsTheShapeSettingsToTheGroom) {
    expectError(mavotest::kNoSurfaceToGrowOn);
    // The settings are all made before one pull, so a single update has to carry them over. The
    // values 0.25 and 0.5 are exact in float as well as in double.
    ASSERT_TRUE(plug("width").setValue(0.25));
    ASSERT_TRUE(plug("tipScale").setValue(0.5));
    ASSERT_TRUE(plug("cvsPerStrand").setValue(7));
    ASSERT_TRUE(plug("masterDensity").setValue(4.0));
    ASSERT_TRUE(plug("renderDensityScale").setValue(2.0));
    YMavoFur* groom = fur->fur(true);
    EXPECT_FLOAT_EQ(groom->width(), 0.25f);
    EXPECT_FLOAT_EQ(groom->tipScale(), 0.5f);
    EXPECT_EQ(groom->numVerticesPerStrand(), 7u);
    // The render density is the product of the two settings: 4.0 * 2.0 = 8.0.
    EXPECT_FLOAT_EQ(groom->renderDensity(), 8.0f);
}

}  // namespace
}  // namespace furnodetest

namespace furnodetest {
namespace {

// Reuses the fixture's node and adds a groom with a broken vertex. The switch is an environment
// variable, which belongs to the whole process, so TearDown removes it before later tests run.
class NanCheckTest : public UpdateTest {
protected:
    void TearDown() override {
        unsetenv("MAVO_DEBUG_NANS");
        UpdateTest::TearDown();
    }
    // Runs one update of a groom holding a NaN vertex and answers the errors it wrote.
    std::string updateWithNans(const char* setting) {
        // A null setting removes the variable, which is a different case from setting it to "0".
        // The last argument lets setenv replace the value of an earlier call.
        if (setting) setenv("MAVO_DEBUG_NANS", setting, 1);
        else unsetenv("MAVO_DEBUG_NANS");
        YMavoFur source(nullptr, 12);
        EXPECT_TRUE(source.resetNumStrands(2));
        // One component of one vertex is enough: only x of vertex 4 on the second strand is not a
        // number.
        source.strand(1)->vertices()[4] = Yvec3<float>(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
        MObject target = node;
        EXPECT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, source));
        // Opened after the copy, so the answer holds only what the attribute change and the update
        // write. Errors caught here do not reach the fixture's error watch and need no
        // expectation.
        mavotest::MessageCapture capture;
        // A setting growth does not look at, so that the groom's strands stay as copied.
        EXPECT_TRUE(plug("tipScale").setValue(0.5 + 0.01 * ++m_seed));
        fur->fur(true);
        return capture.errors();
    }
    // Raised on each call so that tipScale gets a new value, 0.51, then 0.52 and so on, and the
    // update is dirty again each time.
    int m_seed = 0;
};

// Every operation the node computes is followed by the check, not only the update; the two address
// outputs, which touch no vertex, are not.
TEST_F(NanCheckTest, EveryComputedOperationIsCheckedButTheAddresses) {
    // Called for what it leaves behind, a node with the NaN groom and the check switched on; the
    // errors it returns are not looked at here.
    updateWithNans("1");
    struct Case {
        const char* plug;
        bool reported;
    };
    for (const Case& c : {Case{"arch_renderInitialDensity", true}, Case{"updateStrandColours", true},
                          Case{"furPtr", false}, Case{"copyFurFnPtr", false}}) {
        SCOPED_TRACE(c.plug);
        mavotest::MessageCapture capture;
        MPlug out = plug(c.plug);
        // Taking the handle makes the node compute the plug, whatever its type, and that is the
        // moment the check may write its error.
        MDataHandle handle = out.asMDataHandle();
        out.destructHandle(handle);
        const std::string expected = std::string("Fur has NaNs after evaluating furShape.") + c.plug;
        // One comparison covers both kinds of case: the message has to be found where reported is
        // true and must be missing where it is false.
        EXPECT_EQ(capture.errors().find(expected) != std::string::npos, c.reported) << capture.errors();
    }
}

// Each call copies a fresh NaN groom into the node, so the four answers do not depend on one
// another. "1" and "true" switch the check on; "0" and an unset variable leave it off.
TEST_F(NanCheckTest, NanVerticesAreReportedOnlyWhenAskedFor) {
    EXPECT_NE(updateWithNans("1").find("Fur has NaNs after evaluating furShape.update"), std::string::npos);
    EXPECT_NE(updateWithNans("true").find("Fur has NaNs"), std::string::npos);
    EXPECT_EQ(updateWithNans("0").find("Fur has NaNs"), std::string::npos);
    EXPECT_EQ(updateWithNans(nullptr).find("Fur has NaNs"), std::string::npos);
}

}  // namespace
}  // namespace furnodetest

namespace furnodetest {
namespace {

TEST_F(UpdateTest, SurfaceCountsAsChangedByTimeOnlyOutsideGrooming) {
    expectError(mavotest::kNoSurfaceToGrowOn);
    expectError(mavotest::kNoGroomFileToLoad);
    expectError(mavotest::kNoUpdateFileToRead);
    expectError(mavotest::kNoUpdateFileToRecord);
    struct Case {
        const char* what;
        short phase;
        bool ignoreTime;
        const char* change;  // "time" or "uvSetName"
        bool expected;
    };
    const Case cases[] = {
        {"groom, time", 0, false, "time", false},
        {"play, time", 1, false, "time", true},
        {"record, time", 2, false, "time", true},
        {"play, time ignored", 1, true, "time", false},
        {"groom, uv set", 0, false, "uvSetName", true},
        {"play, uv set, time ignored", 1, true, "uvSetName", true},
    };
    // Shared by the cases and only ever raised, so each change really is one: the first case moves
    // time to 2, and the fifth names the uv set "6.000000".
    double frame = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plug("phase").setValue(c.phase));
        ASSERT_TRUE(plug("ignoreTime").setValue(c.ignoreTime));
        // With the strands untransformed, missing wrap data does not count as a surface change,
        // which would otherwise hide the effect being tested.
        ASSERT_TRUE(plug("transformStrands").setValue(false));
        // This update takes in the new phase and settings, so the next one sees nothing but the
        // change under test.
        fur->fur(true);
        if (std::string(c.change) == "time") {
            frame += 1.0;
            ASSERT_TRUE(plug("time").setValue(MTime(frame)));
        } else {
            ASSERT_TRUE(plug("uvSetName").setValue(MString(std::to_string(frame += 1.0).c_str())));
        }
        fur->fur(true);
        EXPECT_EQ(fur->mSurfaceHasChanged, c.expected);
        // Reading the same values again is no change.
        ASSERT_TRUE(plug("seed").setValue(static_cast<int>(frame)));
        fur->fur(true);
        EXPECT_FALSE(fur->mSurfaceHasChanged);
    }
}

// The update's debug lines: its frame, the reasons the surface counts as changed, and its end.
TEST_F(UpdateTest, DebugLinesTellWhyTheSurfaceChanged) {
    expectError(mavotest::kNoSurfaceToGrowOn);
    // Settles the new node first, so that the uv set name is the one reason left for the captured
    // update to report.
    fur->fur(true);
    std::stringbuf debug;
    // The stream's buffer and the message level are shared beyond this test, so the old values are
    // kept to be put back after the capture.
    std::streambuf* const oldBuffer = yMavoDebug.streamBuffer;
    const YMavoMsgLevel oldLevel = yMavoMsg.level();
    yMavoDebug.streamBuffer = &debug;
    yMavoMsg.level(YMavoMsgDebug);
    ASSERT_TRUE(plug("uvSetName").setValue(MString("map2")));
    fur->fur(true);
    // Pending text has to be flushed while the local buffer is still attached. The old buffer then
    // goes back in place, since the local one ends with the test.
    yMavoMsg.flush();
    yMavoMsg.buffer(nullptr);
    yMavoDebug.streamBuffer = oldBuffer;
    yMavoMsg.level(oldLevel);
    const std::string text = debug.str();
    const std::string prefix = "YmMavoFurNode::compute(ca_update) - [furShape] - [";
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // text begins with the row of braces and the prefix. What follows in the last bracket is left
    // open.
    EXPECT_EQ(text.rfind(std::string(117, '{') + "\n" + prefix, 0), 0u) << text;
    // The printed terms add up to the result: 0 && 0 && 1 && 0 is 0, the mesh gives 0 and the uv
    // set name gives 1, so surfaceChanged is 1. The phase term is 0 because the node is grooming.
    EXPECT_NE(text.find("] - surfaceChanged:1 = timeHasChanged:0 && previousRebuildTimeHasChanged:0 && "
                        "!ignoreTime:1 && !phaseIsGroom:0   ||   inputMeshHasChanged:0   ||   "
                        "uvSetNameHasChanged:1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("] - Internal Values\n"), std::string::npos);
    EXPECT_NE(text.find("] - Done - "), std::string::npos);
    EXPECT_NE(text.find(" seconds\n" + std::string(117, '}') + "\n"), std::string::npos);
}

// Wrap data kept in memory must match what the settings ask for: where it is wanted and missing, or
// captured and no longer wanted, the surface counts as changed so that the stages settle it.
TEST_F(UpdateTest, WrapDataOutOfStepWithTheSettingsCountsAsASurfaceChange) {
    // Allowed and not expected, because a case may or may not write them depending on its phase.
    allowError(mavotest::kNoSurfaceToGrowOn);
    allowError(mavotest::kNoGroomFileToLoad);
    allowError(mavotest::kNoUpdateFileToRead);
    struct Case {
        const char* what;
        short phase;
        bool transform, wrap, store, captured;
        bool expected;
    };
    // In these cases data is wanted when the phase is play and transform, wrap and store are all
    // on, and the surface counts as changed when wanted and captured differ. In the third case
    // store is off, so wanted is false while captured is true, which gives true.
    const Case cases[] = {
        {"play, wanted and missing", 1, true, true, true, false, true},
        {"play, wanted and captured", 1, true, true, true, true, false},
        {"play, not kept in memory but captured", 1, true, true, false, true, true},
        {"play, not wrapped but captured", 1, true, false, true, true, true},
        {"play, neither wanted nor captured", 1, true, false, false, false, false},
        {"play untransformed, wanted and missing", 1, false, true, true, false, false},
        {"play untransformed, captured", 1, false, false, false, true, true},
        {"groom, captured", 0, true, false, false, true, true},
        {"groom, wanted and missing", 0, true, true, true, false, false},
    };
    int seed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plug("phase").setValue(c.phase));
        ASSERT_TRUE(plug("transformStrands").setValue(c.transform));
        ASSERT_TRUE(plug("wrapStrandsToSurface").setValue(c.wrap));
        ASSERT_TRUE(plug("storeGroomPositionsInMemory").setValue(c.store));
        fur->fur(true);
        // Only the captured state differs from the last update; the stages then set it afresh.
        fur->mWrapDataIsCaptured = c.captured;
        // A new seed for each case makes the update run again while the settings that decide about
        // wrap data stay as they were.
        ASSERT_TRUE(plug("seed").setValue(++seed));
        fur->fur(true);
        EXPECT_EQ(fur->mSurfaceHasChanged, c.expected);
    }
}

TEST_F(UpdateTest, DecisionInputsFollowTheAttributes) {
    expectError(mavotest::kNoGroomFileToLoad);
    ASSERT_TRUE(plug("phase").setValue(static_cast<short>(2)));
    // Only the update file gets a path; the groom file path stays unset, so the two validity flags
    // have to come out different.
    ASSERT_TRUE(plug("updateFilePath").setValue(MString("/tmp/u.ymu")));
    ASSERT_TRUE(plug("masterDensity").setValue(20.0));
    fur->fur(true);
    EXPECT_TRUE(fur->mPhaseIsRecord);
    EXPECT_FALSE(fur->mPhaseIsPlay || fur->mPhaseIsGroom);
    EXPECT_TRUE(fur->mUpdateFilePathIsValid);
    EXPECT_FALSE(fur->mGroomFilePathIsValid);
    EXPECT_TRUE(fur->mMasterDensityChanged);
    EXPECT_TRUE(fur->mGroomIsFresh);
    EXPECT_FALSE(fur->mHasDeformerNodes);
    // The change flags compare with the update before: the density was new in the first run and is
    // old in this one, where the seed is what differs.
    ASSERT_TRUE(plug("seed").setValue(4));
    fur->fur(true);
    EXPECT_FALSE(fur->mMasterDensityChanged);
    EXPECT_TRUE(fur->mGrowthSeedChanged);
}

}  // namespace
}  // namespace furnodetest
