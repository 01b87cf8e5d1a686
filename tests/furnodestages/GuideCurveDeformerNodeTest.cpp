// The older guide-curve deformer node on a fur node, as a user wires it: guide curves on
// `currentPoseNurbs`, its `update` into the fur node's `updateDeformers`. The fur node's deformer stage
// asks it to bind, restore and deform; the core library run directly on the same groom is the reference.
#include "DeformerScene.h"

#include "YCRC64.h"
#include "YGL4.h"
#include "YMavoHelpers.h"
#include "YmMavoGuideCurveDeformerNode.h"

#include <mavotest/AttributeTable.h>
#include <mavotest/MessageCapture.h>
#include <mavotest/Process.h>
#include <mayasim/GLCallRecorder.h>
#include <mayasim/Viewport.h>

#include <maya/M3dView.h>
#include <maya/MDGModifier.h>
#include <maya/MDrawRegistry.h>
#include <maya/MViewport2Renderer.h>
#include <maya/MFileIO.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MObjectArray.h>
#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MRampAttribute.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>

namespace stagestest {
namespace {

// Fixture shared by the node tests and, by inheritance, the drawing tests. It keeps one curve set
// in inputs: attachNode() feeds that set to a new node, and pose() changes it and hands it to the
// node again, so a node attached after a pose starts from the posed curves.
class GuideCurveDeformerNodeTest : public DeformerSceneTest {
protected:
    // The base set-up comes first because the curves are laid out from nodeFur(), which belongs to
    // the scene. One test calls this again by hand for each of its cases, so inputs, a plain
    // member that outlives such a restart, has to be filled anew here.
    void SetUp() override {
        DeformerSceneTest::SetUp();
        setCurves(inputs, nodeFur());
    }
    // A node named after its transform, fed the scene's curves and wired into the fur node.
    MObject attachNode(const MString& name = "gcdNode") { return attachOlderNode(inputs, name); }
    // The looked-up pointer is dereferenced without a check, so n must be an object of this node
    // type.
    YmMavoGuideCurveDeformerNode& userOf(const MObject& n) {
        return *YmMavoGuideCurveDeformerNode::guideCurveDeformerNode(n);
    }
    // Changes inputs first and then passes it to the node. Nothing is evaluated here: the strands
    // follow only when a later evaluate() or prepareShapes() asks the node to deform.
    void pose(const MObject& n, float angle) {
        poseCurves(inputs, gcdtest::rotationZ(angle), Yvec3<float>(0.2f, 0.1f, -0.3f));
        setGCCurves(n, inputs);
    }
    // Distance of the pair that lies furthest apart: pair distances of 0.1, 0.3 and 0.2 give 0.3.
    // Arrays of different length record a test failure, and the loop then stays within the shorter
    // one. Two empty arrays give 0.
    static float largestDifference(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
        EXPECT_EQ(a.size(), b.size());
        float worst = 0.0f;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, (a[i] - b[i]).length());
        return worst;
    }

    YMavoGuideCurveDeformer inputs;
};

// The table is compared by position as well as by name, so adding or moving an attribute in the
// node means changing the same place here.
TEST_F(GuideCurveDeformerNodeTest, AttributesFollowTheReferenceTable) {
    // NaN marks a cell with nothing to compare. Zero and -1 cannot play that part because both
    // occur as real defaults or limits. NaN never equals itself, so the default column is tested
    // with isnan.
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* longName;
        const char* shortName;
        bool hidden, storable, affectsUpdate;
        double defaultValue, minimum, maximum, softMaximum;
    };
    const Row rows[] = {
        {"time", "t", true, false, true, none, none, none, none},
        {"currentPoseNurbs", "cns", true, true, true, none, none, none, none},
        {"clumpRegionName", "crn", true, true, false, none, none, none, none},
        {"clumpPreservation", "cpr", false, true, true, none, none, none, none},
        {"clumpSensitivity", "csen", false, true, true, 2.0, 1.0, none, 150.0},
        {"envelope", "en", false, true, true, 1.0, 0.0, 1.0, none},
        {"wetnessBias", "wtb", false, true, true, 0.0, -1.0, 1.0, none},
        {"wetnessPower", "wtp", false, true, true, 0.0, 0.0, 8.0, none},
        {"wetnessShortLength", "wsl", false, true, true, 0.0, 0.0, none, 10.0},
        {"wetnessLongLength", "wll", false, true, true, 2.0, 0.0, none, 10.0},
        {"wetnessScragglePower", "wsp", false, true, true, 0.0, 0.0, 1.0, none},
        {"expandedBindingRadius", "ebr", false, true, true, 0.0, 0.0, none, 1.0},
        {"expandedBindingCount", "ebc", false, true, true, 10.0, 1.0, none, 20.0},
        {"expandedBindingPower", "ebw", false, true, true, 1.0, 0.0, none, 2.0},
        {"expandedBindingKey", "ebk", false, true, true, 1.0, none, none, none},
        {"smoothingRadius", "smr", false, true, true, 0.0, 0.0, none, 1.0},
        {"smoothingCount", "smc", false, true, true, 10.0, 1.0, none, 20.0},
        {"smoothingPower", "smp", false, true, true, 1.0, 0.0, none, 2.0},
        {"smoothingKey", "smk", false, true, true, 1.0, none, none, none},
        {"desiredBindFileName", "dfn", true, true, false, none, none, none, none},
        {"bindFileName", "bfn", true, true, false, none, none, none, none},
        {"triggerUpdate", "tupd", true, false, true, 0.0, none, none, none},
        {"update", "upd", true, false, false, none, none, none, none},
        {"drawCurrentPoseStrands", "dcps", false, true, false, 0.0, none, none, none},
        {"drawBindPoseStrands", "dbps", false, true, false, 0.0, none, none, none},
        {"drawCurrentPoseNurbs", "dcn", false, true, false, 0.0, none, none, none},
        {"drawBindPoseNurbs", "dbn", false, true, false, 0.0, none, none, none},
        {"drawBindings", "dbs", false, true, false, 0.0, none, none, none},
        {"strandFilter", "sflt", false, true, false, -1.0, none, none, none},
        {"showClump", "shcl", false, true, false, 0.0, none, none, none},
        {"curvesFollowSurface", "cfs", false, false, true, 1.0, none, none, none},
        {"mayaLive", "mlv", false, true, true, 1.0, none, none, none},
        {"prmanLive", "plv", false, true, false, 1.0, none, none, none},
        {"rebind", "rbn", true, true, true, 0.0, none, none, none},
        // Deprecated: hidden, not stored, affecting nothing.
        {"attributesContainBinding", "acb", true, false, false, 0.0, none, none, none},
        {"bindMethod", "bm", true, false, false, 0.0, none, none, none},
        {"bindRejectLength", "brl", true, false, false, 0.0, none, none, none},
        {"drawBoundStrands", "dbss", true, false, false, 0.0, none, none, none},
        {"ignoreCurveRoot", "icr", true, false, false, 0.0, none, none, none},
        {"expandedBindingClumpPreservation", "ebp", true, false, false, 0.0, 0.0, none, 8.0},
        {"dirty", "drt", true, false, false, 0.0, none, none, none},
    };
    const MObject n = mayasim::createNode(YmMavoGuideCurveDeformerNode::typeName);
    MFnDependencyNode fn(n);
    const std::vector<std::string> own = mavotest::ownAttributeNames(n, "time");
    // Fatal on purpose: the loop below indexes own by the row number, and a shorter list would be
    // read past its end.
    ASSERT_EQ(own.size(), std::size(rows));
    MObjectArray affected;
    unsigned affecting = 0;
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const Row& r = rows[k];
        SCOPED_TRACE(r.longName);
        EXPECT_EQ(own[k], r.longName);
        const MObject attribute = fn.attribute(r.longName);
        const MFnAttribute a(attribute);
        EXPECT_EQ(std::string(a.shortName().asChar()), r.shortName);
        EXPECT_EQ(a.isHidden(), r.hidden);
        EXPECT_EQ(a.isStorable(), r.storable);
        // Two attributes are multis, the guide curve input and the ramp; every other row must be a
        // single value.
        EXPECT_EQ(a.isArray(), std::string(r.longName) == "currentPoseNurbs" || std::string(r.longName) == "clumpPreservation");
        // The call refills the same array for each attribute, so intoUpdate starts from false in
        // every pass.
        fn.getAffectedAttributes(attribute, affected);
        bool intoUpdate = false;
        for (unsigned i = 0; i < affected.length(); ++i) intoUpdate |= MFnAttribute(affected[i]).name() == "update";
        EXPECT_EQ(intoUpdate, r.affectsUpdate);
        affecting += intoUpdate ? 1 : 0;
        // The node is fresh, so the plug still holds its default. Booleans are read as doubles
        // too: true for mayaLive compares as 1.0. Rows marked none, such as time, the curve input
        // and the file names, are not read.
        if (!std::isnan(r.defaultValue)) {
            EXPECT_DOUBLE_EQ(plugOf(n, r.longName).asDouble(), r.defaultValue);
        }
        mavotest::expectNumericLimits(attribute, r.minimum, r.maximum, r.softMaximum);
    }
    // 22 of the node's own and the node state.
    EXPECT_EQ(affecting, 22u);
    // The node state is inherited from MPxNode and has no row in the table, so its link to update
    // is looked up apart from the counted ones.
    fn.getAffectedAttributes(MPxNode::state, affected);
    bool stateIntoUpdate = false;
    for (unsigned i = 0; i < affected.length(); ++i) stateIntoUpdate |= MFnAttribute(affected[i]).name() == "update";
    EXPECT_TRUE(stateIntoUpdate);
    // The node adds no ramp entry: its ramp holds the host's one default entry, at 0 with value 0.
    MRampAttribute clumpPreservation(n, YmMavoGuideCurveDeformerNode::ia_clumpPreservation);
    EXPECT_EQ(clumpPreservation.getNumEntries(), 1u);
    // Starts at a value the ramp is not expected to give, so a lookup that leaves the variable
    // alone cannot pass for the 0 checked below.
    float atHalf = -1.0f;
    clumpPreservation.getValueAtPosition(0.5f, atHalf);
    EXPECT_EQ(atHalf, 0.0f);
}

// First request binds and names the file beside the scene without moving strands; the next deforms as
// the core library does; a reopened scene restores from the file and deforms in its first evaluation.
TEST_F(GuideCurveDeformerNodeTest, BindsNamesTheFileDeformsAndRestores) {
    const MObject n = attachNode();
    play();
    // Taken before the first evaluation, because that evaluation binds and the check after it
    // demands a difference of exactly 0.
    const auto rest = gcdtest::positions(nodeFur());
    evaluate();
    YmMavoGuideCurveDeformerNode& node = userOf(n);
    // Fatal, since the file name, the file and the second session below all depend on a finished
    // bind.
    ASSERT_EQ(node.bindingState(), YmMavoGuideCurveDeformerNode::kBound);
    EXPECT_EQ(largestDifference(rest, gcdtest::positions(nodeFur())), 0.0f) << "binding moves no strand";
    const std::string name = plugOf(n, "bindFileName").asString().asChar();
    // The hash in the name comes from the full DAG path.
    const std::string hash = YCRC64::get()->toHashString(MFnDagNode(n).fullPathName().asChar());
    // The whole name must match, not just a part of it. The scene root, the transform name and the
    // path hash are fixed, while the run of digits before the suffix may be of any length and
    // value.
    EXPECT_TRUE(std::regex_match(name, std::regex("\\./scene_gcdNode_" + hash + "_[0-9]+_gcdBinding\\.mvb"))) << name;
    // Drops the leading "./" so that "./scene_x.mvb" becomes "scene_x.mvb" inside the scene's
    // folder.
    const std::string file = m_sceneDir.file(name.substr(2));
    ASSERT_TRUE(std::filesystem::exists(file));
    // gzip -t unpacks the stream without writing anything and returns 0 only for an intact one, so
    // this checks both the format and that the file was written to its end.
    EXPECT_EQ(mavotest::runProcess({"/usr/bin/gzip", "-t", file}).exitCode, 0);
    // A separate core deformer reads the file, so the check rests on what is on disk and not on
    // what the node still holds in memory. The version starts at -1 so that a value left unwritten
    // cannot pass as 6.
    YMavoGuideCurveDeformer reader;
    setCurves(reader, nodeFur());
    long version = -1;
    ASSERT_TRUE(reader.readBindPoseFile(file, &version));
    EXPECT_EQ(version, 6);

    pose(n, 0.35f);
    evaluate();
    const auto moved = gcdtest::positions(nodeFur());
    EXPECT_GT(largestDifference(rest, moved), 0.1f) << "the strands follow the curves";

    // The next session: a node that knows only its file restores and deforms at once.
    MDGModifier modifier;
    // Cuts the first node off, so that the next evaluation shows the work of the reopened node
    // alone.
    ASSERT_TRUE(modifier.disconnect(plugOf(n, "update"), plug("updateDeformers").elementByLogicalIndex(0)));
    ASSERT_TRUE(modifier.doIt());
    // The new node is given inputs as pose() left them, so its current curves are already the
    // moved ones when it first runs.
    const MObject reopened = attachNode("gcdReopened");
    // Has to be set before the first evaluation. With no name the node would make a new bind, as
    // the first one did, and a bind leaves the strands where they are.
    ASSERT_TRUE(plugOf(reopened, "bindFileName").setValue(MString(name.c_str())));
    evaluate();
    EXPECT_EQ(userOf(reopened).bindingState(), YmMavoGuideCurveDeformerNode::kBound);
    // The moved strands lie more than 0.1 from rest, so coming within 1e-5 of them in one
    // evaluation is possible only if the binding was restored and the deformation run in the same
    // request.
    EXPECT_LT(largestDifference(moved, gcdtest::positions(nodeFur())), 1e-5f);
    EXPECT_TRUE(userOf(reopened).guideCurveDeformer()->state(YMavoGuideCurveDeformer::kState_HaveBindPoseStrands));
}

// Each case binds in the same way first and only then sets phase and transformStrands, so what
// differs between the cases is the deformation and not the bind.
TEST_F(GuideCurveDeformerNodeTest, PhaseAndTransformStrandsGateTheDeformation) {
    struct Case {
        const char* name;
        short phase;
        bool transformStrands, deforms;
    };
    // Only phase 1 with transformStrands on may deform. The first case fails the phase condition
    // alone and the third the transformStrands condition alone, so each gate is seen by itself.
    const Case cases[] = {{"groom", 0, true, false}, {"play", 1, true, true}, {"play, strands read", 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework sets the fixture up once per test, so the scene is rebuilt by hand for
        // each case. The order matters: the old scene is taken down before the new one is made,
        // and the last one is left for the framework.
        TearDown();
        SetUp();
        // Done before the deformer node exists, so the recorded strands cannot carry its effect.
        if (!c.transformStrands) recordUpdateFile();
        const MObject n = attachNode();
        play();
        evaluate();  // binds
        ASSERT_EQ(userOf(n).bindingState(), YmMavoGuideCurveDeformerNode::kBound);
        ASSERT_TRUE(plug("transformStrands").setValue(c.transformStrands));
        ASSERT_TRUE(plug("phase").setValue(c.phase));
        pose(n, 0.3f);
        // Must be read before the evaluation below, because in the groom phase the expectation is
        // the fur's own positions as they stand now. In play it is playedGroom(): the deforming
        // case has to differ from it by more than 0.1, the strands-read case has to equal it
        // exactly.
        const auto expected = c.phase == 0 ? gcdtest::positions(nodeFur())
                                           : gcdtest::positions(*playedGroom(c.transformStrands, true));
        evaluate();
        const float change = largestDifference(expected, gcdtest::positions(nodeFur()));
        if (c.deforms) EXPECT_GT(change, 0.1f);
        else EXPECT_EQ(change, 0.0f);
    }
}

TEST_F(GuideCurveDeformerNodeTest, StatesOtherThanBindingAnswerByCase) {
    // A pull that the fur node did not ask for runs nothing.
    const MObject n = attachNode();
    play();
    // Reading the plug makes the node compute outside a fur node request. The returned value is
    // not looked at; the state and the file name below show that no bind took place.
    plugOf(n, "update").asBool();
    EXPECT_EQ(userOf(n).bindingState(), YmMavoGuideCurveDeformerNode::kUnbound);
    EXPECT_TRUE(plugOf(n, "bindFileName").asString().length() == 0);

    // Not in its normal state: a warning, update false.
    ASSERT_TRUE(plugOf(n, "nodeState").setValue(short(1)));
    {
        // The capture lives only in this block, so the search sees the messages of this evaluation
        // and none from later steps.
        mavotest::MessageCapture capture;
        evaluate();
        // Only the fixed start of the message is compared; the plug name that follows the colon is
        // left open. The node names itself by its shape, gcdNodeShape, although it was created
        // under the name gcdNode.
        EXPECT_NE(capture.warnings().find("YmMavoGuideCurveDeformerNode::compute() - [gcdNodeShape] - 'nodeState' is "
                                          "not 'normal' - skip compute for plug:"),
                  std::string::npos)
            << capture.warnings();
        EXPECT_FALSE(plugOf(n, "update").asBool());
        EXPECT_EQ(userOf(n).bindingState(), YmMavoGuideCurveDeformerNode::kUnbound);
    }
    // Back to normal before the next case, otherwise the false from update could still come from
    // the node state and would say nothing about mayaLive.
    ASSERT_TRUE(plugOf(n, "nodeState").setValue(short(0)));
    // Not live in Maya: update false, nothing bound.
    ASSERT_TRUE(plugOf(n, "mayaLive").setValue(false));
    evaluate();
    EXPECT_FALSE(plugOf(n, "update").asBool());
    EXPECT_EQ(userOf(n).bindingState(), YmMavoGuideCurveDeformerNode::kUnbound);

    // A scene saved after a failed bind reopens in the error state, and says so at every request.
    ASSERT_TRUE(plugOf(n, "mayaLive").setValue(true));
    // The marker stands in place of a file name; it is the same text that a failed bind leaves in
    // this attribute.
    ASSERT_TRUE(plugOf(n, "bindFileName").setValue(MString("BIND_ERROR")));
    {
        mavotest::MessageCapture capture;
        evaluate();
        EXPECT_NE(capture.errors().find("When the deformer was bound, it failed."), std::string::npos);
        EXPECT_EQ(userOf(n).bindingState(), YmMavoGuideCurveDeformerNode::kError);
        // The two requests answer differently: the first meets the marker and moves the node into
        // the error state, the second finds it already there. The capture still holds the first
        // message, which does no harm because the two texts differ.
        evaluate();
        EXPECT_NE(capture.errors().find("The deformer ended up in an error state"), std::string::npos);
    }
}

// A file that the scene names but that is gone is an error and not a reason to bind again. The
// message repeats the name as it is stored, with its relative path.
TEST_F(GuideCurveDeformerNodeTest, AMissingBindFileGivesTheErrorState) {
    const MObject n = attachNode();
    ASSERT_TRUE(plugOf(n, "bindFileName").setValue(MString("./gone.mvb")));
    play();
    mavotest::MessageCapture capture;
    evaluate();
    EXPECT_EQ(userOf(n).bindingState(), YmMavoGuideCurveDeformerNode::kError);
    EXPECT_NE(capture.errors().find("Could not read the bind file we were told to read - ./gone.mvb"), std::string::npos)
        << capture.errors();
}

// A file the scene names that is not a bind-pose file is never written over; the node goes to the error
// state with its message, and the marker is what a save keeps.
TEST_F(GuideCurveDeformerNodeTest, AForeignFileIsNotWrittenOverAndTheNodeFails) {
    // The stream written next is a temporary and closes at the end of its statement, so the text
    // is on disk before the node runs.
    const std::string foreign = m_sceneDir.file("notes.txt");
    { std::ofstream(foreign) << "not a binding\n"; }
    const MObject n = attachNode();
    // This sets the wished-for target while bindFileName stays empty, so the node goes the way of
    // a new bind and meets the foreign file when it is about to write, not when restoring.
    ASSERT_TRUE(plugOf(n, "desiredBindFileName").setValue(MString(foreign.c_str())));
    play();
    mavotest::MessageCapture capture;
    evaluate();
    EXPECT_EQ(userOf(n).bindingState(), YmMavoGuideCurveDeformerNode::kError);
    EXPECT_NE(capture.errors().find("exists and is not a bind pose file"), std::string::npos) << capture.errors();
    // Reads the first line back: a file that had been truncated or replaced by a binding would not
    // give the same text.
    std::ifstream back(foreign);
    std::string line;
    std::getline(back, line);
    EXPECT_EQ(line, "not a binding");
    EXPECT_STREQ(plugOf(n, "bindFileName").asString().asChar(), "BIND_ERROR");
}

TEST_F(GuideCurveDeformerNodeTest, BindFileNamesNeedASceneFolderAndARoot) {
    const MObject n = attachNode();
    struct Case {
        const char* scene;
        const char* message;  // empty: a name is made
    };
    // The first path has nothing before its only slash, so no folder is found. In the second the
    // only dot belongs to the folder a.b, so the file name offers no root. The third loses just
    // its last extension, which leaves shot.v2 with its inner dot.
    const Case cases[] = {{"/scene.ma", " could not determine directory path from /scene.ma"},
                          {"/a.b/scene", " could not determine file name root from /a.b/scene"},
                          {"/a/shot.v2.ma", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Only the scene's name is set. The name is all that the path is made from here, so none
        // of these files has to exist.
        ASSERT_TRUE(MFileIO::setCurrentFile(MString(c.scene)));
        mavotest::MessageCapture capture;
        const std::string name = userOf(n).makeBindPoseFilePath().asChar();
        if (*c.message) {
            EXPECT_EQ(name, "");
            EXPECT_NE(capture.errors().find(c.message), std::string::npos) << capture.errors();
        } else {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. The hash, digits and suffix after it are left open.
            EXPECT_EQ(name.rfind("./shot.v2_gcdNode_", 0), 0u) << name;
        }
    }
}

// The box task: 10 curves on 4 threads run in slices of 3, 3, 2 and 2; any thread count gives the serial
// box; a NaN coordinate is passed over on its axis only.
TEST(GuideCurveBoundingBoxTest, SlicesAndThreadCountsGiveTheSerialBox) {
    std::map<int, YMavoGCDCurve> curves;
    for (int c = 0; c < 10; ++c) {
        YMavoGCDCurve& curve = curves[c];
        curve.index() = c;
        curve.numCVs(3);
        // Each axis has its own spread: curve 9, CV 2 lies at (4.5, 18 % 7 = 4, -18). Over all
        // curves the box runs from (-4.5, 0, -18) to (4.5, 6, 0).
        for (unsigned long i = 0; i < 3; ++i)
            curve.cv(YMavoGCD::kPose_Current, i) = Yvec3<float>(float(c) - 4.5f, float(i * c % 7), -float(c * i));
        curve.cv(YMavoGCD::kPose_Bind, 0) = Yvec3<float>(1000, 1000, 1000);  // not counted
    }
    // Only one coordinate of each of these two points is NaN, so their other two axes still have
    // to count.
    curves[3].cv(YMavoGCD::kPose_Current, 1).y = std::numeric_limits<float>::quiet_NaN();
    curves[7].cv(YMavoGCD::kPose_Current, 2).x = std::numeric_limits<float>::quiet_NaN();
    Ybbox3<float> serial;
    for (const auto& [index, curve] : curves)
        for (unsigned long i = 0; i < curve.numCVs(); ++i) {
            // The expected box is built axis by axis, so a NaN in y takes away neither x nor z of
            // the same point.
            const Yvec3<float>& p = curve.cv(YMavoGCD::kPose_Current, i);
            for (int a = 0; a < 3; ++a)
                if (!std::isnan(p[a])) serial.min[a] = std::min(serial.min[a], p[a]), serial.max[a] = std::max(serial.max[a], p[a]);
        }
    // Goes past the 10 curves on purpose, so thread counts with fewer curves than threads are
    // covered as well.
    for (unsigned threads = 1; threads <= 16; ++threads) {
        SCOPED_TRACE(threads);
        const Ybbox3<float> box = ComputeCurvesBoundingBoxTask::run(curves, threads);
        // Exact equality is fair here: minimum and maximum pick existing values and never round,
        // so the order in which slices are joined cannot change the result.
        EXPECT_TRUE(box == serial);
    }
    // Notes the length of each slice handed to a worker and leaves the real work to the base
    // class, so the box of this run can be checked too.
    struct Slices : ComputeCurvesBoundingBoxTask {
        std::vector<long> sizes;
        Ybbox3<float> evaluate(Iterator b, Iterator e) override {
            // One worker at a time writes here: the test joins before reading.
            static std::mutex lock;
            const std::lock_guard<std::mutex> hold(lock);
            sizes.push_back(std::distance(b, e));
            return ComputeCurvesBoundingBoxTask::evaluate(b, e);
        }
    } task;
    // Ten curves on four threads are two each with two left over, and the leftovers go one each to
    // two slices: 3, 3, 2, 2.
    task.execute(curves.begin(), curves.end(), 4);
    // Workers may reach the lock in any order, so the lengths are sorted before they are compared.
    std::sort(task.sizes.begin(), task.sizes.end(), std::greater<long>());
    EXPECT_EQ(task.sizes, (std::vector<long>{3, 3, 2, 2}));
    EXPECT_TRUE(task.box() == serial);
    // With no curves there is no slice to join, and the result must be an empty box rather than a
    // point at the origin.
    EXPECT_TRUE(ComputeCurvesBoundingBoxTask::run({}, 4).isempty());
}

// The severe-issue report in a child process: it ends the process with status 99 after the farm's lines
// only in a farm task, and only when allowed to.
TEST(SevereIssueTest, FarmTasksEndWithStatus99AndOthersGoOn) {
    struct Case {
        const char* variable;
        const char* value;  // null: unset
        bool mayEnd;
        bool ends;
    };
    // Either variable marks a farm task when it holds a value such as 1 or task7; 0, an empty text
    // and an unset variable do not. The last row has a farm variable set but forbids the ending,
    // so the call must return.
    const Case cases[] = {{"YT_ALF_EXEC", "1", true, true},   {"PLOW_TASK_ID", "task7", true, true},
                          {"YT_ALF_EXEC", "0", true, false},  {"YT_ALF_EXEC", "", true, false},
                          {"PLOW_TASK_ID", nullptr, true, false}, {"YT_ALF_EXEC", "1", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)") + (c.mayEnd ? "" : " interactive"));
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        // The call may end its process, so it runs in a child and the test itself goes on.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The report goes to standard error, which is turned into the pipe here so that the
            // parent can compare the text.
            dup2(pipeEnds[1], 2);
            close(pipeEnds[0]);
            // Both are cleared first, since the child inherits the environment of the test run and
            // that may itself be a farm task.
            unsetenv("YT_ALF_EXEC");
            unsetenv("PLOW_TASK_ID");
            if (c.value) setenv(c.variable, c.value, 1);
            YMavoHelpers::severeIssue("From()", "some reason", "src/some/File", 42, "step", c.mayEnd);
            std::fflush(stderr);
            // Reached only if the call returned; 7 is told apart from both 99 and an ordinary 0.
            // _exit skips the exit handlers and the buffers copied from the parent, which would
            // otherwise run or be written a second time.
            _exit(7);
        }
        // The parent has to give up its own write end, or the read loop below would never see the
        // end of the pipe and would hang.
        close(pipeEnds[1]);
        std::string text;
        char buffer[256];
        // Reads until the child's end closes, and before waiting for it, so a child with much to
        // say cannot block on a full pipe. The buffer has no terminating zero, hence the explicit
        // length.
        for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
        close(pipeEnds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status to compare, so it fails here.
        ASSERT_TRUE(WIFEXITED(status));
        std::string expected = "Severe issue detected in Mavo -- from 'From()' -- reason 'some reason'.\n";
        if (c.ends) expected += "ERROR\nALF_TERMINATE src/some/File 42 ... step()\nALF_EXIT_STATUS 99\n";
        EXPECT_EQ(text, expected);
        EXPECT_EQ(WEXITSTATUS(status), c.ends ? 99 : 7);
    }
}

}  // namespace
}  // namespace stagestest

namespace stagestest {
namespace {

// The drawing's five shapes, built in the host's real GL context from what the node's deformer holds.
class GuideCurveDeformerDrawTest : public GuideCurveDeformerNodeTest {
protected:
    void SetUp() override {
        std::string error;
        // The context is made before the scene. On failure the macro returns at once, so the scene
        // is not built, and the framework does not run the test body.
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        GuideCurveDeformerNodeTest::SetUp();
    }
    // Index count of a shape: its vertices and one restart after each strip.
    int countOf(const YmMavoGuideCurveDeformerNode& node, const char* shape) {
        const auto& shapes = node.shapes().shapes();
        const auto found = shapes.find(shape);
        // -1 means that no shape of this name exists, while 0 means one that was built empty; the
        // tests below rely on the difference.
        return found == shapes.end() ? -1 : int(found->second.m_count);
    }
    void switchAll(const MObject& n, bool on) {
        for (const char* name :
             {"drawCurrentPoseStrands", "drawBindPoseStrands", "drawCurrentPoseNurbs", "drawBindPoseNurbs", "drawBindings"})
            ASSERT_TRUE(plugOf(n, name).setValue(on));
    }
};

TEST_F(GuideCurveDeformerDrawTest, ShapesFollowTheStrandFilterAndShowClump) {
    const MObject n = attachNode();
    play();
    evaluate();
    YmMavoGuideCurveDeformerNode& node = userOf(n);
    ASSERT_EQ(node.bindingState(), YmMavoGuideCurveDeformerNode::kBound);
    bool switches[YmMavoGuideCurveDeformerNode::kNumDrawShapes];
    // The return value says whether there is anything to draw; the array passed in receives the
    // switches.
    EXPECT_FALSE(node.prepareShapes(switches)) << "every switch is off";
    EXPECT_FALSE(node.shapesBuilt());

    switchAll(n, true);
    pose(n, 0.2f);
    ASSERT_TRUE(node.prepareShapes(switches)) << "the draw asks the node to deform first";
    ASSERT_TRUE(node.shapesBuilt());
    const YMavoGuideCurveDeformer& d = *node.guideCurveDeformer();
    const int v = int(nodeFur().numVerticesPerStrand());
    int bound = 0, curveIndices = 0;
    // Bound strands that are disabled in the fur are left out, because the shapes hold enabled
    // strands only.
    for (const auto& [index, strand] : d.gcdStrands()) bound += nodeFur().strand(index)->isEnabled() ? 1 : 0;
    // A curve with 4 CVs adds 5 indices, the fifth being the restart.
    for (const auto& [index, curve] : d.gcdCurves()) curveIndices += int(curve.numCVs()) + 1;
    // With more than two strands, the counts for one strand further down clearly differ from the
    // unfiltered ones.
    ASSERT_GT(bound, 2);
    EXPECT_EQ(countOf(node, "bindPoseStrands"), bound * (v + 1));
    EXPECT_EQ(countOf(node, "currentPoseStrands"), bound * (v + 1));
    EXPECT_EQ(countOf(node, "bindPoseCurves"), curveIndices);
    EXPECT_EQ(countOf(node, "currentPoseCurves"), curveIndices);
    // Bindings are separate lines of two points and need no restart index: 10 strands give 20.
    EXPECT_EQ(countOf(node, "strandToCurveBindings"), 2 * bound);

    // One strand: its strands, the curve of its clump and its binding line; with showClump, its clump.
    const auto& [filtered, strand] = *d.gcdStrands().begin();
    const int clump = strand.principleClumpIndex();
    // -1 stands for no clump. The clump index is also the key into the guide curves, and at()
    // below would throw for a key that is not there.
    ASSERT_NE(clump, -1);
    int inClump = 0;
    // The filtered strand is counted too, so the result is at least 1.
    for (const auto& [index, other] : d.gcdStrands()) inClump += other.principleClumpIndex() == clump ? 1 : 0;
    const int oneCurve = int(d.gcdCurves().at(clump).numCVs()) + 1;
    ASSERT_TRUE(plugOf(n, "strandFilter").setValue(filtered));
    ASSERT_TRUE(node.prepareShapes(switches));
    EXPECT_EQ(countOf(node, "currentPoseStrands"), v + 1);
    EXPECT_EQ(countOf(node, "bindPoseCurves"), oneCurve);
    EXPECT_EQ(countOf(node, "strandToCurveBindings"), 2);
    ASSERT_TRUE(plugOf(n, "showClump").setValue(true));
    ASSERT_TRUE(node.prepareShapes(switches));
    EXPECT_EQ(countOf(node, "bindPoseStrands"), inClump * (v + 1));
    EXPECT_EQ(countOf(node, "currentPoseCurves"), oneCurve) << "showClump does not widen the curves";
    EXPECT_EQ(countOf(node, "strandToCurveBindings"), 2);

    // A strand that is not bound: nothing but the filter's own empty strand shapes.
    ASSERT_TRUE(plugOf(n, "strandFilter").setValue(100000));
    // Still true although every shape comes out empty: the switches decide the answer, not the
    // amount of geometry.
    ASSERT_TRUE(node.prepareShapes(switches));
    for (const char* shape : {"bindPoseStrands", "currentPoseStrands", "bindPoseCurves", "currentPoseCurves",
                              "strandToCurveBindings"})
        EXPECT_EQ(countOf(node, shape), 0) << shape;

    // Every switch off: the node is still brought up to date, the shapes stay as they were.
    switchAll(n, false);
    ASSERT_TRUE(plugOf(n, "strandFilter").setValue(-1));
    EXPECT_FALSE(node.prepareShapes(switches));
    // The filter is back at -1, so a rebuild would have given the full count again. The 0 left
    // from the step before shows that the shapes were not touched.
    EXPECT_EQ(countOf(node, "bindPoseStrands"), 0);
}

TEST_F(GuideCurveDeformerDrawTest, TheViewportOverrideDrawsOnlyWithASwitchOn) {
    // The viewport finds a draw override through this text, so it must equal the classification
    // the node type is registered with.
    const char* const classification = "drawdb/geometry/ymFurGuideCurveDeformerNode";
    ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(classification, "gcdTest",
                                                                      ymGuideCurveDeformerNodeDrawOverride::creator));
    const MObject n = attachNode();
    play();
    evaluate();
    MDagPath camera;
    M3dView::active3dView().getCamera(camera);
    mayasim::FrameOptions options;
    mayasim::Image image;
    mayasim::FrameStats off, on;
    ASSERT_TRUE(mayasim::renderFrame(camera, options, image, &off));
    // The override is prepared even with nothing switched on; the saving lies in not building any
    // shapes.
    EXPECT_EQ(off.prepared, 1);
    EXPECT_FALSE(userOf(n).shapesBuilt()) << "every switch is off: no draw data, nothing built";
    ASSERT_TRUE(plugOf(n, "drawBindings").setValue(true));
    // Maya marks the node's drawing dirty when one of its attributes changes; the host leaves that to us.
    MHWRender::MRenderer::setGeometryDrawDirty(n);
    ASSERT_TRUE(mayasim::renderFrame(camera, options, image, &on));
    EXPECT_EQ(on.prepared, 1) << "the switch asked for a new preparation";
    EXPECT_EQ(on.drawn, 1);
    EXPECT_TRUE(userOf(n).shapesBuilt()) << "the preparation built the shapes the callback draws";
    // The registry is shared by the whole process, and the next test registers the same pair
    // again.
    MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(classification, "gcdTest");
}

// With all five shapes shown, a frame where nothing changed draws each at most once and hands GL no data.
// Counted by the host's GL call recorder around the frames alone.
TEST_F(GuideCurveDeformerDrawTest, AnUnchangedFrameDrawsAtMostFiveShapesAndUploadsNothing) {
    // Without the recorder in place the counts would say nothing about the frames, so the test
    // stops here.
    ASSERT_TRUE(mayasim::glCallRecorderLinked());
    const char* const classification = "drawdb/geometry/ymFurGuideCurveDeformerNode";
    ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(classification, "gcdTest",
                                                                      ymGuideCurveDeformerNodeDrawOverride::creator));
    const MObject n = attachNode();
    play();
    evaluate();
    MDagPath camera;
    M3dView::active3dView().getCamera(camera);
    mayasim::FrameOptions options;
    mayasim::Image image;
    // The empty frame is the base line: whatever the viewport draws and uploads by itself is in
    // all three counts and drops out of the comparisons.
    mayasim::GLCalls empty, first, unchanged;
    {
        mayasim::GLCallRecording recording;
        ASSERT_TRUE(mayasim::renderFrame(camera, options, image));
        empty = recording.calls();
    }
    switchAll(n, true);
    // Asks for a new preparation, so that the switches just set are taken up by the next frame.
    MHWRender::MRenderer::setGeometryDrawDirty(n);
    {
        mayasim::GLCallRecording recording;
        ASSERT_TRUE(mayasim::renderFrame(camera, options, image));
        first = recording.calls();
    }
    {
        // Nothing is set or marked dirty between the previous frame and this one, so any further
        // upload would come from the drawing itself.
        mayasim::GLCallRecording recording;
        ASSERT_TRUE(mayasim::renderFrame(camera, options, image));
        unchanged = recording.calls();
    }
    EXPECT_GT(first.uploads, empty.uploads) << "the first frame hands its shapes to GL";
    // Guards the upload check: a frame that drew nothing would also upload nothing.
    EXPECT_GT(unchanged.draws, empty.draws);
    // The limit applies to the extra calls alone: if the empty frame made 2 draws, up to 7 are
    // allowed here.
    EXPECT_LE(unchanged.draws - empty.draws, 5);
    EXPECT_EQ(unchanged.uploads, empty.uploads) << "nothing changed, nothing uploaded";
    MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(classification, "gcdTest");
}

}  // namespace
}  // namespace stagestest
