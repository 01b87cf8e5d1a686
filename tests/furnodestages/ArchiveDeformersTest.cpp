// Guide-curve deformers gathered into the render archive and sampled per motion sample, from GC deformer
// nodes and from older guide-curve deformer nodes; a deformer bound and posed through the fur node renders
// from the archive string to the node's own strands.
#include "DeformerScene.h"

#include "RenderFurSupport.h"
#include "YMavoGuideCurveDeformer.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"
#include "YmMavoAttachedNodes.h"
#include "YmMavoGuideCurveDeformerNode.h"

#include <mavotest/FdCapture.h>
#include <mavotest/MessageCapture.h>

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MTime.h>

#include <cfloat>

namespace stagestest {
namespace {

using V3 = Yvec3<float>;

class ArchiveDeformersTest : public DeformerSceneTest {
protected:
    // Feeds GC deformer node gc the description's curves and settings.
    void setData(const MObject& gc, const std::shared_ptr<YMavoGuideCurveDeformer>& deformer, bool isBound,
                 bool mayaLive, bool prmanLive) {
        setGCInputs(gc, *deformer, isBound, mayaLive, prmanLive, MString());
    }
    MObject attachGC(unsigned int index) {
        MObject gc = mayasim::createNode(YmMavoGCDeformerNode::typeName);
        connect(plugOf(gc, "deformer"), plug("deformers").elementByLogicalIndex(index));
        return gc;
    }
    // An older deformer node wired as a user wires it, fed the description's curves and settings, live in
    // the render as asked and never in the viewport (so the stage leaves the groom alone).
    MObject attachOlder(unsigned int index, const std::shared_ptr<YMavoGuideCurveDeformer>& deformer, bool live) {
        MObject n = attachOlderNode(*deformer, MString("olderDeformer") + index, index);
        EXPECT_TRUE(plugOf(n, "mayaLive").setValue(false));
        EXPECT_TRUE(plugOf(n, "prmanLive").setValue(live));
        EXPECT_TRUE(plugOf(n, "bindFileName").setValue(MString(deformer->bindFileName().c_str())));
        setOlderInputs(n, *deformer);
        return n;
    }
    // The description's current curves and per-sample settings on an older deformer node's inputs.
    void setOlderInputs(const MObject& n, YMavoGuideCurveDeformer& deformer) {
        setGCCurves(n, deformer);
        const std::pair<const char*, float> settings[] = {
            {"envelope", deformer.envelope()},
            {"wetnessBias", deformer.wetnessBias()},
            {"wetnessPower", deformer.wetnessPower()},
            {"wetnessShortLength", deformer.wetnessShortLength()},
            {"wetnessLongLength", deformer.wetnessLongLength()},
            {"wetnessScragglePower", deformer.wetnessScragglePower()}};
        for (const auto& [name, value] : settings) EXPECT_TRUE(plugOf(n, name).setValue(value)) << name;
    }
    // A deformer with the scene's curves and a bind file name, as a bound deformer has.
    std::shared_ptr<YMavoGuideCurveDeformer> namedDeformer() {
        auto deformer = std::make_shared<YMavoGuideCurveDeformer>();
        setCurves(*deformer, nodeFur());
        deformer->bindFileName(dir.file("bind.gcd"));
        return deformer;
    }
    // GC deformer node gc fed the scene's curves and bound through the fur node, live everywhere; the
    // description of its inputs is returned for the test to pose. The node is left playing at the
    // groom's own render density, as the render grows the groom file.
    std::shared_ptr<YMavoGuideCurveDeformer> bindThroughTheNode(const MObject& gc) {
        auto deformer = namedDeformer();
        setData(gc, deformer, false, true, true);
        EXPECT_EQ(bindAt(0), 1);
        EXPECT_TRUE(plugOf(gc, "isBound").setValue(true));
        play();
        EXPECT_TRUE(plug("masterDensity").setValue(static_cast<double>(nodeFur().density())));
        EXPECT_TRUE(plug("renderDensityScale").setValue(1.0));
        return deformer;
    }
    static float largestDifference(const std::vector<V3>& a, const std::vector<V3>& b) {
        EXPECT_EQ(a.size(), b.size());
        float worst = 0.0f;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, (a[i] - b[i]).length());
        return worst;
    }
    MDagPath furPath() {
        MDagPath path;
        EXPECT_TRUE(MDagPath::getAPathTo(node, path));
        return path;
    }
    static Ybbox3<float> openBox() { return Ybbox3<float>(V3(FLT_MAX, FLT_MAX, FLT_MAX), V3(-FLT_MAX, -FLT_MAX, -FLT_MAX)); }
    static std::vector<V3> currentCurves(const YMavoGuideCurveDeformer& deformer) {
        std::vector<V3> points;
        std::vector<int> counts;
        EXPECT_TRUE(deformer.curvesToFlatLists(YMavoGCD::kPose_Current, points, counts, nullptr));
        return points;
    }
    static std::string nameOf(const MObject& n) { return MFnDependencyNode(n).name().asChar(); }
    static std::string pathOf(const MObject& n) { return MFnDagNode(n).fullPathName().asChar(); }
};

// With a debris node, a skinning node and an intersector mesh attached as well, all of which the archive
// carries, the string still renders the node's strands.
TEST_F(ArchiveDeformersTest, NewerDeformerBoundThroughTheNodeRendersAsTheNodeDeforms) {
    MObject gc = attachGC(0);
    const MObject debris = mayasim::createNode(YmMavoDebrisNode::typeName);
    connect(plugOf(debris, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(0));
    const MObject skinning = mayasim::createNode(YmMavoFurSkinningNodeType::typeName);
    connect(plugOf(skinning, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(0));
    // Far above the strands: it cuts none of them.
    const Box cube(0.5);
    const MObject mesh = makeMesh(cube.points, cube.faces);
    ASSERT_TRUE(plugOf(MFnDagNode(mesh).parent(0), "translateY").setValue(50.0));
    connect(plugOf(mesh, "worldMesh").elementByLogicalIndex(0), plug("intersectorMeshes").elementByLogicalIndex(0));
    const auto rest = gcdtest::positions(nodeFur());
    auto inputs = bindThroughTheNode(gc);
    poseCurves(*inputs, gcdtest::rotationZ(0.35f), V3(0.2f, 0.1f, -0.3f));
    setGCCurves(gc, *inputs);
    evaluate();
    const auto deformed = gcdtest::positions(nodeFur());

    YmMavoArchive archive(furPath());
    ASSERT_TRUE(archive.init());
    archive.setMotionModeToUseSamples();
    Ybbox3<float> box = openBox();
    ASSERT_TRUE(archive.sample(0, 1, 0.0f, 0.0f, box));
    ASSERT_EQ(archive.state(), 0);
    ASSERT_EQ(archive.numGuideCurveDeformerNodes, 1);
    EXPECT_EQ(archive.guideCurveDeformerNameList, std::vector<std::string>{nameOf(gc)});
    EXPECT_EQ(archive.guideCurveDeformerDagPathList, std::vector<std::string>{pathOf(gc)});
    const YxMavoArchive::DeformerData& record = archive.deformerData.at(0);
    EXPECT_EQ(record.on, 1);
    EXPECT_EQ(record.bindFileName, dir.file("bind.gcd"));
    YMavoGuideCurveDeformer& deformer = gcDeformerOf(gc);
    EXPECT_EQ(record.strandClumpIndices,
              deformer.clumpsToFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand));
    ASSERT_EQ(record.nurbsCVs.size(), 1u);
    EXPECT_EQ(record.nurbsCVs[0], currentCurves(deformer));
    EXPECT_EQ(record.envelope, std::vector<float>{deformer.envelope()});
    EXPECT_EQ(archive.debrisDagPathList, std::vector<std::string>{pathOf(debris)});
    EXPECT_EQ(archive.skinningNodesDagPathPerNode, std::vector<std::string>{pathOf(skinning)});
    EXPECT_EQ(archive.intersectorDagPathList, std::vector<std::string>{pathOf(mesh)});
    EXPECT_FALSE(archive.intersectorSubdTopoList.at(0).empty());

    YNameValueMap map;
    ASSERT_TRUE(archive.serialize(map));
    renderfurtest::PlainRenderFur render;
    mavotest::MessageCapture messages;
    mavotest::FdCapture err(2);
    ASSERT_TRUE(render.construct(map.flatString(), ""));
    ASSERT_TRUE(render.buildMotionPoseAtSample(0, false));
    const std::string log = err.finish() + messages.errors();
    const auto rendered = gcdtest::positions(render.fur());
    ASSERT_EQ(rendered.size(), deformed.size()) << log;
    EXPECT_GT(largestDifference(deformed, rest), 0.1f) << "the curves' move shows in the strands";
    EXPECT_LT(largestDifference(rendered, deformed), 1e-4f) << log;
}

// Each motion sample renders the strands the node shows at that sample.
TEST_F(ArchiveDeformersTest, EveryMotionSampleRendersTheNodesStrandsOfItsTime) {
    const MObject gc = attachGC(0);
    auto deformer = bindThroughTheNode(gc);
    YmMavoArchive archive(furPath());
    ASSERT_TRUE(archive.init());
    archive.setMotionModeToUseSamples();
    std::vector<std::vector<V3>> shown(3);
    for (std::size_t k = 0; k < 3; ++k) {
        poseCurves(*deformer, gcdtest::rotationZ(0.15f * float(k)), V3(0.1f * float(k), 0.0f, -0.05f * float(k)));
        setGCCurves(gc, *deformer);
        evaluate();
        shown[k] = gcdtest::positions(nodeFur());
        Ybbox3<float> box = openBox();
        ASSERT_TRUE(archive.sample(k, 3, 0.0f, 0.5f, box));
    }
    ASSERT_EQ(archive.state(), 0);
    ASSERT_GT(largestDifference(shown[0], shown[2]), 0.1f) << "the samples differ";
    YNameValueMap map;
    ASSERT_TRUE(archive.serialize(map));
    renderfurtest::PlainRenderFur render;
    mavotest::MessageCapture messages;
    mavotest::FdCapture err(2);
    ASSERT_TRUE(render.construct(map.flatString(), ""));
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(render.buildMotionPoseAtSample(static_cast<int>(k), false));
        EXPECT_LT(largestDifference(gcdtest::positions(render.fur()), shown[k]), 1e-4f);
    }
}

// Both kinds of deformer node give their curves and settings at every sample: the newer kind was once
// gathered but never sampled, so motion-blurred renders lost its motion.
TEST_F(ArchiveDeformersTest, EveryMotionSampleCarriesTheCurvesOfItsOwnTime) {
    for (const bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "GC deformer node" : "older deformer node");
        TearDown();
        SetUp();
        auto deformer = namedDeformer();
        // Live in the render only: the stage leaves it alone, the archive takes it.
        const MObject gc = newer ? attachGC(0) : MObject();
        if (newer) setData(gc, deformer, true, false, true);
        const MObject older = newer ? MObject() : attachOlder(0, deformer, true);
        play();
        YmMavoArchive archive(furPath());
        ASSERT_TRUE(archive.init());
        archive.setMotionModeToUseSamples();
        std::vector<std::vector<V3>> expected(3);
        // Samples taken out of order each fill their own entry.
        for (const std::size_t k : {2u, 0u, 1u}) {
            poseCurves(*deformer, gcdtest::rotationZ(0.1f * float(k)), V3(0.05f * float(k), 0.0f, 0.0f));
            deformer->envelope() = 0.5f + 0.25f * float(k);
            deformer->wetnessBias() = 0.1f * float(k);
            if (newer) setData(gc, deformer, true, false, true);
            else setOlderInputs(older, *deformer);
            // Each sample is taken at its own time, which is what makes the fur node evaluate again and
            // ask the older node to read its inputs.
            ASSERT_TRUE(plug("time").setValue(MTime(10.0 + double(k), MTime::uiUnit())));
            expected[k] = currentCurves(*deformer);
            Ybbox3<float> box = openBox();
            ASSERT_TRUE(archive.sample(k, 3, 0.0f, 0.5f, box));
        }
        ASSERT_EQ(archive.state(), 0);
        ASSERT_EQ(archive.deformerData.size(), 1u);
        const YxMavoArchive::DeformerData& r = archive.deformerData[0];
        EXPECT_EQ(r.on, 1);
        EXPECT_EQ(r.nurbsCVs, expected);
        EXPECT_EQ(r.envelope, (std::vector<float>{0.5f, 0.75f, 1.0f}));
        EXPECT_EQ(r.wetnessBias, (std::vector<float>{0.0f, 0.1f, 0.2f}));
        EXPECT_NE(expected[0], expected[2]) << "the samples differ";

        // The samples travel: the string read back holds them for the render.
        YNameValueMap map;
        ASSERT_TRUE(archive.serialize(map));
        YNameValueMap parsed(map.flatString());
        YxMavoArchive back;
        ASSERT_TRUE(back.deserialize(parsed, false));
        ASSERT_EQ(back.deformerData.size(), 1u);
        EXPECT_EQ(back.deformerData[0].nurbsCVs, expected);
        EXPECT_EQ(back.deformerData[0].envelope, r.envelope);
    }
}

TEST_F(ArchiveDeformersTest, DeformersThatCannotRenderAreReported) {
    const std::string curvesMissing = " YmMavoArchive::init() -- Guide curve deformer node ";
    struct Case {
        const char* name;
        bool curves, bindFile, live, normalState;
        bool initResult;
        int state, on;
        std::vector<std::string> messages;  // each the start of one error line
    };
    const Case cases[] = {
        {"renders", true, true, true, true, true, 0, 1, {}},
        {"not live", false, false, false, true, true, 0, 0, {}},
        {"no curves, no bind file", false, false, true, true, true, 1, 0,
         {curvesMissing, curvesMissing}},
        {"node state not normal", true, true, true, false, false, 1, 0,
         {"YmMavoArchive::init() -- Guide curve deformer node "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto deformer = std::make_shared<YMavoGuideCurveDeformer>();
        if (c.curves) setCurves(*deformer, nodeFur());
        if (c.bindFile) deformer->bindFileName(dir.file("bind.gcd"));
        MObject gc = attachGC(0);
        setData(gc, deformer, true, false, c.live);
        if (!c.normalState) {
            ASSERT_TRUE(plugOf(gc, "nodeState").setValue(static_cast<short>(1)));
        }
        mavotest::MessageCapture capture;
        YmMavoArchive archive(furPath());
        EXPECT_EQ(archive.init(), c.initResult);
        EXPECT_EQ(archive.state(), c.state);
        if (c.initResult) {
            ASSERT_EQ(archive.deformerData.size(), 1u);
            EXPECT_EQ(archive.deformerData[0].on, c.on);
            EXPECT_EQ(archive.guideCurveDeformerNameList[0], c.on ? nameOf(gc) : "");
        }
        std::vector<std::string> lines;
        std::istringstream errors(capture.errors());
        for (std::string line; std::getline(errors, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), c.messages.size()) << capture.errors();
        for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].rfind(c.messages[k], 0), 0u) << lines[k];
        if (c.messages.size() == 2) {
            // Curves first, then the bind file.
            EXPECT_NE(lines[0].find("has no curves controling it."), std::string::npos);
            EXPECT_NE(lines[1].find("has no bind file."), std::string::npos);
        }
    }
}

TEST_F(ArchiveDeformersTest, GroomPhaseSamplesOnlyTheFirst) {
    auto deformer = namedDeformer();
    const MObject gc = attachGC(0);
    setData(gc, deformer, true, false, true);
    YmMavoArchive archive(furPath());
    ASSERT_TRUE(archive.init());
    archive.setMotionModeToUseSamples();
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(plugOf(gc, "envelope").setValue(0.25f * float(k + 1)));
        Ybbox3<float> box = openBox();
        ASSERT_TRUE(archive.sample(k, 3, 0.0f, 0.5f, box));
        // Later samples leave the box alone.
        if (k > 0) {
            EXPECT_EQ(box.min.x, FLT_MAX);
        }
    }
    EXPECT_EQ(archive.numMotionSamples, 1);
    EXPECT_EQ(archive.deformerData.at(0).envelope, std::vector<float>{0.25f});
    EXPECT_EQ(archive.deformerData[0].nurbsCVs.size(), 1u);
}

TEST_F(ArchiveDeformersTest, SamplesThatCannotTakeTheDeformerFailForGood) {
    struct Case {
        const char* name;
        bool dropCurves, stateNotNormal;
        std::string message;
    };
    const Case cases[] = {
        {"curves gone", true, false, " YmMavoArchive::sample() -- Guide curve deformer node "},
        {"node state not normal", false, true, "YmMavoArchive::sample() -- Guide curve deformer node "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto deformer = namedDeformer();
        const MObject gc = attachGC(0);
        setData(gc, deformer, true, false, true);
        play();
        YmMavoArchive archive(furPath());
        ASSERT_TRUE(archive.init());
        archive.setMotionModeToUseSamples();
        if (c.dropCurves) {
            deformer->gcdCurvesEdit().clear();
            setGCCurves(gc, *deformer);
        }
        if (c.stateNotNormal) {
            ASSERT_TRUE(plugOf(gc, "nodeState").setValue(static_cast<short>(2)));
        }
        mavotest::MessageCapture capture;
        Ybbox3<float> box = openBox();
        EXPECT_FALSE(archive.sample(0, 2, 0.0f, 0.5f, box));
        EXPECT_EQ(archive.state(), 1);
        const std::string first = capture.errors();
        const std::string expected = c.message + (c.dropCurves ? pathOf(gc) + " has no curves connected." : nameOf(gc));
        EXPECT_EQ(first.rfind(expected, 0), 0u) << first;
        EXPECT_FALSE(archive.sample(1, 2, 0.0f, 0.5f, box));
        EXPECT_EQ(capture.errors().substr(first.size()),
                  "YmMavoArchive::sample() -- A serious error occurred earlier. Leaving.\n");
    }
}

TEST_F(ArchiveDeformersTest, OlderDeformersAreGatheredOnlyWithoutNewerOnes) {
    auto older = namedDeformer();
    const MObject o = attachOlder(0, older, true);
    // The node reads its inputs when the fur node evaluates, as it has in a scene about to render.
    play();
    evaluate();
    {
        YmMavoArchive archive(furPath());
        ASSERT_TRUE(archive.init());
        EXPECT_EQ(archive.guideCurveDeformerNameList, std::vector<std::string>{nameOf(o)});
    }
    const MObject a = attachGC(0), b = attachGC(4);
    setData(a, namedDeformer(), true, false, true);
    setData(b, namedDeformer(), true, false, false);
    YmMavoArchive archive(furPath());
    ASSERT_TRUE(archive.init());
    ASSERT_EQ(archive.numGuideCurveDeformerNodes, 2);
    EXPECT_EQ(archive.guideCurveDeformerNameList, (std::vector<std::string>{nameOf(a), ""}));
    EXPECT_EQ(archive.deformerData[0].on, 1);
    EXPECT_EQ(archive.deformerData[1].on, 0);
}

}  // namespace
}  // namespace stagestest
