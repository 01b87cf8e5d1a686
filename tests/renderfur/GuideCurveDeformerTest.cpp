// A guide-curve deformer of the archive applied at render time: the procedural's strands follow
// the moved guide curves as the core deformer moves the same groom; records that cannot load
// say why and leave the strands alone.
#include <ai.h>
#include <gtest/gtest.h>

#include "GuideCurveTestSupport.h"
#include "RenderFurSupport.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"
#include "YxMavoGuideCurveDeformer.h"
#include "arnoldsim/ArnoldSim.h"
#include "mavotest/FdCapture.h"
#include "mavotest/MessageCapture.h"
#include "mavotest/TempDir.h"

namespace {

using V3 = Yvec3<float>;

// A play-phase archive of one sample with one deformer record for `b`'s curves at their
// current pose.
std::string archiveWithDeformer(const std::string& groomPath, const std::string& bindPath,
                                YMavoGuideCurveDeformer& deformer, float density) {
    // The caller must have moved the curves already, since the current pose is what gets stored
    // here. The bind pose travels separately, in the file at bindPath.
    YxMavoArchive a;
    a.setMotionModeToUseSamples();
    a.furPhase = 1;
    // With one sample, each per-sample list below holds one entry, including the deformer's
    // envelope, wetness and CV lists.
    a.numMotionSamples = 1;
    a.timeList = {1.0f};
    a.shutterTimeList = {0.0f};
    a.furVH0List = {""};
    a.furShapeResizingScaleList = a.furWidthResizingScaleList = {1.0f};
    a.furName = "fur";
    a.furGroomFilePath = groomPath;
    a.furRenderDensity = density;
    a.furRenderWidth = 0.02f;
    a.furRiCurveInterpolation = "RI_LINEAR";
    // The name list, the path list and deformerData run in parallel, one entry per deformer, and
    // must agree with this count.
    a.numGuideCurveDeformerNodes = 1;
    a.guideCurveDeformerNameList = {"gcd1"};
    a.guideCurveDeformerDagPathList = {"|gcd1|gcdShape1"};
    YxMavoArchive::DeformerData r;
    r.on = 1;
    r.bindFileName = bindPath;
    r.strandClumpIndices = deformer.clumpsToFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand);
    // The deformer's own settings, so that both sides deform alike.
    r.smoothingRadius = deformer.smoothingRadius();
    r.smoothingCount = static_cast<int>(deformer.smoothingCount());
    r.smoothingPower = deformer.smoothingPower();
    r.smoothingKey = deformer.smoothingKey();
    r.expandedBindingRadius = deformer.expandedBindingRadius();
    r.expandedBindingCount = static_cast<int>(deformer.expandedBindingCount());
    r.expandedBindingPower = deformer.expandedBindingPower();
    r.expandedBindingKey = deformer.expandedBindingKey();
    r.clumpSensitivty = deformer.clumpSensitivity();
    r.clumpPreservationCurve = deformer.clumpPreservationCurveTable();
    r.envelopeDefault = deformer.envelope();
    r.wetnessBiasDefault = deformer.wetnessBias();
    r.wetnessPowerDefault = deformer.wetnessPower();
    r.wetnessShortLengthDefault = deformer.wetnessShortLength();
    r.wetnessLongLengthDefault = deformer.wetnessLongLength();
    r.wetnessScragglePowerDefault = deformer.wetnessScragglePower();
    // A deformer live while the sample was taken carries its values at that sample too.
    r.envelope = {r.envelopeDefault};
    r.wetnessBias = {r.wetnessBiasDefault};
    r.wetnessPower = {r.wetnessPowerDefault};
    r.wetnessShortLength = {r.wetnessShortLengthDefault};
    r.wetnessLongLength = {r.wetnessLongLengthDefault};
    r.wetnessScragglePower = {r.wetnessScragglePowerDefault};
    std::vector<V3> cvs;
    // Fills cvs with the CVs of all curves end to end and nurbsCVCounts with the number per curve,
    // which is what lets a reader split the flat list again.
    deformer.curvesToFlatLists(YMavoGCD::kPose_Current, cvs, r.nurbsCVCounts, nullptr);
    // The outer list is per motion sample, the inner one the flat CVs of that sample. The counts
    // are stored once, outside the samples.
    r.nurbsCVs = {cvs};
    a.deformerData = {r};
    YNameValueMap map;
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded here and the string is returned regardless.
    EXPECT_TRUE(a.serialize(map));
    return map.flatString();
}

// A bound groom and its bind pose written out, its curves moved, the archive string made, and
// the core deformer's own result on the groom as the reference.
struct MovedCurves {
    // args names files inside this directory, so a test has to keep the whole struct alive until
    // its render or pose is finished.
    mavotest::TempDir dir;
    gcdtest::Bound b{6};
    std::string args;
    std::vector<V3> before, expected;
    MovedCurves() {
        const std::string groomPath = dir.file("g.mv"), bindPath = dir.file("g.mvb");
        // The groom and the bind pose are written before the curves move; written later, the file
        // would hold the moved curves as the bind pose and the render side would see no movement
        // to follow.
        EXPECT_EQ(YMavoGroomFileIO::write(*b.fur, groomPath, 6, 0), 0);
        EXPECT_TRUE(b.deformer.writeBindPoseFile(bindPath, 6));
        gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.3f), V3(0.2f, 0.0f, 0.1f));
        args = archiveWithDeformer(groomPath, bindPath, b.deformer, b.fur->density());
        // deform() changes the fur in place, so the undeformed positions have to be copied before
        // it and the reference positions after it.
        before = gcdtest::positions(*b.fur);
        EXPECT_TRUE(b.deformer.deform());
        expected = gcdtest::positions(*b.fur);
    }
};

// Takes the archive string all the way through the procedural and compares the resulting points
// with the core deformer's result. RenderFurPoseFollowsTheCurves makes the same comparison without
// Arnold, so a failure here alone points to the steps after the pose is built.
TEST(RenderGuideCurveDeformer, StrandsFollowTheSamplesCurves) {
    const MovedCurves m;
    const std::string& args = m.args;
    const std::vector<V3>& before = m.before;
    const std::vector<V3>& expected = m.expected;

    std::string error;
    const bool loaded = AiNodeEntryLookUp(AtString("MavoArnoldProcedural")) != nullptr ||
                        arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error);
    ASSERT_TRUE(loaded) << error;
    AtUniverse* u = AiUniverse();
    AtNode* p = AiNode(u, AtString("MavoArnoldProcedural"), AtString("fur"));
    AiNodeSetStr(p, AtString("args"), AtString(args.c_str()));
    mavotest::MessageCapture messages;
    mavotest::FdCapture err(2);
    const auto out = arnoldsim::render(u, 1);
    // Gathers stderr and the captured messages into one text, which the assertions below print
    // when they fail and search for a refused deformer.
    const std::string log = err.finish() + messages.errors() + messages.warnings();
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].nodes.size(), 1u);
    const AtArray* points = AiNodeGetArray(out[0].nodes[0], AtString("points"));
    ASSERT_NE(points, nullptr);
    // Equal sizes mean one point per strand vertex. The loop depends on this, because it takes
    // q[i] and expected[i] to be the same vertex.
    ASSERT_EQ(AiArrayGetNumElements(points), expected.size()) << log;
    EXPECT_EQ(log.find("cannot deform"), std::string::npos) << log;
    const auto* q = static_cast<const AtVector*>(AiArrayMapConst(points));
    // Largest distance a vertex travels in the reference result. Without a lower bound on it,
    // strands that were never deformed could pass the comparison if the curves had barely moved.
    double moved = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(q[i].x, expected[i].x, 1e-4f) << i << " before " << before[i].x << " " << before[i].y << " " << before[i].z << " got " << q[i].x << " " << q[i].y << " " << q[i].z;
        EXPECT_NEAR(q[i].y, expected[i].y, 1e-4f) << i;
        EXPECT_NEAR(q[i].z, expected[i].z, 1e-4f) << i;
        moved = std::max(moved, double((expected[i] - before[i]).length()));
    }
    EXPECT_GT(moved, 0.1);  // the curves' move is visible in the strands
    AiUniverseDestroy(u);
}

// Builds the deformer directly from hand-made records. An unusable record has to leave it
// uninitialised but still callable: deform() then reports that it cannot run and refers back to
// the first message.
TEST(RenderGuideCurveDeformer, RecordsThatCannotLoadSayWhy) {
    mavotest::TempDir dir;
    float density = 0;
    renderfurtest::writeGroom(dir.file("g.mv"), 3, 5, density);
    struct Case {
        const char* name;
        const char* path;
        const char* bind;
        std::vector<int> clumps;
        const char* message;
    };
    // Each row spoils a single field and fills in the others, so the expected message can be
    // traced to that field. With an empty name the message shows [?] in its place.
    const Case cases[] = {{"", "|d", "/b.mvb", {0}, "[?] -- name is empty"},
                          {"d", "", "/b.mvb", {0}, "[d] -- dag path is empty"},
                          {"d", "|d", "", {0}, "[d] -- bind file name is empty"},
                          {"d", "|d", "BIND_ERROR", {0}, "[d] -- the bind (in Maya) resulted in an error."},
                          {"d", "|d", "/b.mvb", {}, "[d] -- clump indices flat list is empty"}};
    for (const Case& c : cases) {
        renderfurtest::PlainRenderFur r;
        {
            // Capturing stderr in a scope of its own ends that capture before the deformer's
            // messages are collected.
            mavotest::FdCapture err(2);
            r.construct(renderfurtest::archiveString(dir.file("g.mv"), density, "RI_LINEAR", 1), "");
        }
        // Filled in by hand after construct(), with one entry in each list, so that index 0 passed
        // to the deformer below finds the record of this case.
        r.guideCurveDeformerNameList = {c.name};
        r.guideCurveDeformerDagPathList = {c.path};
        YxMavoArchive::DeformerData d;
        d.bindFileName = c.bind;
        d.strandClumpIndices = c.clumps;
        r.deformerData = {d};
        // Has to exist before the deformer, because the reason for the refusal is reported during
        // its construction and deform() adds just the general message.
        mavotest::MessageCapture messages;
        YxMavoGuideCurveDeformer g(&r, 0);
        EXPECT_FALSE(g.initialised());
        g.deform();
        EXPECT_NE(messages.errors().find(c.message), std::string::npos) << messages.errors();
        EXPECT_NE(messages.errors().find("cannot deform - see earlier error"), std::string::npos);
    }
}

}  // namespace

namespace {

// Checks the pose inside the render fur, before any curves node is made. construct() reads the
// archive and buildMotionPoseAtSample() must then leave the strands of r.fur() deformed for sample
// 0.
TEST(RenderGuideCurveDeformer, RenderFurPoseFollowsTheCurves) {
    const MovedCurves m;
    const std::string& args = m.args;
    const std::vector<V3>& undeformed = m.before;
    const std::vector<V3>& expected = m.expected;
    renderfurtest::PlainRenderFur r;
    mavotest::MessageCapture messages;
    mavotest::FdCapture err(2);
    ASSERT_TRUE(r.construct(args, ""));
    ASSERT_TRUE(r.buildMotionPoseAtSample(0, false));
    // Ends the capture before the comparisons, so that the log is complete for the size check.
    const std::string log = err.finish() + messages.errors() + messages.warnings();
    const std::vector<V3> got = gcdtest::positions(r.fur());
    ASSERT_EQ(got.size(), expected.size()) << log;
    // Measures the distance between whole positions. On failure it also prints how far the vertex
    // is from its undeformed place and how far it should have moved: a first number near zero
    // means that the deformer did nothing to it.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR((got[i] - expected[i]).length(), 0.0f, 1e-4f)
            << i << " from undeformed " << (got[i] - undeformed[i]).length() << " expected move "
            << (expected[i] - undeformed[i]).length();
}

}  // namespace
