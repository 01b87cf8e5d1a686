// The deformer stage and the deformer binding driven through the host: a guide-curve deformer bound and
// run by the fur node moves the strands exactly as the core library does on a copy of the same groom.
#include "DeformerScene.h"

#include "YmMavoGuideCurveDeformerNode.h"
#include "YmMavoWireDeformerNode.h"
#include "YmMavoWirePinFullNode.h"

#include "YMavoStrand.h"

#include "GuideCurveTestSupport.h"
#include "YMavoGuideCurveDeformer.h"
#include "YmMavoAttachedNodes.h"

#include <mavotest/BoolSourceNode.h>
#include <mavotest/MessageCapture.h>
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>

#include <maya/MAnimControl.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>
#include <maya/MTypeId.h>

#include <mayasim/Scripting.h>

#include <omp.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <filesystem>

namespace stagestest {
namespace {

std::string hexText(const std::string& text) {
    std::ostringstream s;
    for (unsigned char c : text) s << std::hex << std::setw(2) << std::setfill('0') << int(c);
    return s.str();
}

// The deformer no longer writes format 04; the independent writer of the core tests does, from the format's
// tables: two strands and two curves, enough for the file to be read.
bool writeFormat04(const std::string& path, YMavoFur& fur) {
    auto points = [](const std::vector<Yvec3<float>>& p) {
        std::ostringstream s;
        s << std::setprecision(9) << "[";
        for (std::size_t i = 0; i < p.size(); ++i) s << (i ? "," : "") << "[" << p[i].x << "," << p[i].y << "," << p[i].z << "]";
        return s.str() + "]";
    };
    std::ostringstream json;
    json << "{\"version\":4,\"header\":4,\"time\":1700000000123456,\"desc\":\"" << hexText(fur.furDescription())
         << "\",\"V\":" << fur.numVerticesPerStrand() << ",\"strands\":[";
    for (std::size_t s = 0; s < 2; ++s) {
        const YMavoStrand* strand = fur.strand(s);
        const std::vector<Yvec3<float>> v(strand->vertices(), strand->vertices() + fur.numVerticesPerStrand());
        json << (s ? "," : "") << "{\"index\":0,\"verts\":" << points(v) << ",\"clump\":0}";
    }
    json << "],\"curves\":[";
    for (int c = 0; c < 2; ++c)
        json << (c ? "," : "") << "{\"index\":" << c
             << ",\"matrix\":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],\"base\":0,\"sub\":0,\"u\":0.5,\"v\":0.5,"
             << "\"cvs\":" << points(gcdtest::curvePoints(gcdtest::kRoots[c].x, gcdtest::kRoots[c].y, 6)) << "}";
    json << "]}";
    const auto result = mavotest::runProcess({"/usr/bin/timeout", "60", mavotest::systemPython(),
                                              gcdtest::sourceDir() + "/bindpose_writer.py", path},
                                             json.str());
    return result.exitCode == 0;
}

float largestDifference(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
    EXPECT_EQ(a.size(), b.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, (a[i] - b[i]).length());
    return worst;
}

class DeformerStageTest : public DeformerSceneTest {
protected:
    // Two GC deformer nodes on the guide curves of the scene, on elements 0 and 1, bound by the node.
    void bindTwoDeformers(YMavoGuideCurveDeformer& first, YMavoGuideCurveDeformer& second, MObject& a, MObject& b) {
        for (YMavoGuideCurveDeformer* d : {&first, &second}) setCurves(*d, nodeFur());
        second.name() = "secondGcd";
        first.bindFileName(dir.file("first.gcd"));
        second.bindFileName(dir.file("second.gcd"));
        a = createGCDeformerNode(first, false, true);
        b = createGCDeformerNode(second, false, true);
        connect(plugOf(a, "deformer"), plug("deformers").elementByLogicalIndex(0));
        connect(plugOf(b, "deformer"), plug("deformers").elementByLogicalIndex(1));
        ASSERT_EQ(bindAt(0), 1);
        ASSERT_EQ(bindAt(1), 1);
    }
};

TEST_F(DeformerStageTest, BoundThroughTheNodeAndReadBackDeformsLikeTheCoreLibrary) {
    YMavoGuideCurveDeformer inputs;
    setCurves(inputs, nodeFur());
    inputs.bindFileName(dir.file("bind.gcd"));
    MObject binder = createGCDeformerNode(inputs, false, true);
    connect(plugOf(binder, "deformer"), plug("deformers").elementByLogicalIndex(0));
    ASSERT_EQ(bindAt(0), 1);
    ASSERT_TRUE(std::filesystem::exists(dir.file("bind.gcd")));
    EXPECT_TRUE(gcDeformerOf(binder).state(YMavoGuideCurveDeformer::kState_HaveBindPoseFile));

    // A node of the next session knows only its curves and file: the stage reads the bind pose back.
    MDGModifier modifier;
    ASSERT_TRUE(modifier.disconnect(plugOf(binder, "deformer"), plug("deformers").elementByLogicalIndex(0)));
    ASSERT_TRUE(modifier.doIt());
    MObject gc = createGCDeformerNode(inputs, true, true);
    connect(plugOf(gc, "deformer"), plug("deformers").elementByLogicalIndex(0));
    // The core library starts from the groom as the node's groom load reads it back from its file.
    reference = groomFromFile();
    YMavoGuideCurveDeformer direct;
    bindReference(direct);

    const auto rest = gcdtest::positions(nodeFur());
    ASSERT_EQ(largestDifference(rest, gcdtest::positions(*reference)), 0.0f);
    const Ymat3<float> turn = gcdtest::rotationZ(0.35f);
    const Yvec3<float> shift(0.2f, 0.1f, -0.3f);
    poseCurves(inputs, turn, shift);
    setGCCurves(gc, inputs);
    poseCurves(direct, turn, shift);
    play();
    evaluate();
    // Playback re-roots the strands and captures them for the deformers; the core library does the same.
    reference->rerootStrands(1.0f, false, false, true);
    ASSERT_TRUE(direct.deform());

    const auto moved = gcdtest::positions(nodeFur());
    EXPECT_GT(largestDifference(rest, moved), 0.1f) << "the strands moved with the curves";
    EXPECT_EQ(largestDifference(moved, gcdtest::positions(*reference)), 0.0f);
    EXPECT_TRUE(gcDeformerOf(gc).state(YMavoGuideCurveDeformer::kState_HaveBindPoseStrands));
}

// Each deformer reads the strands as the re-rooting left them, not as the deformers before it moved
// them: the play stage takes that copy while it pulls the deformers, on every thread count.
TEST_F(DeformerStageTest, EveryDeformerStartsFromThePlayedStrandsOnOneAndSixteenThreads) {
    const int savedThreads = omp_get_max_threads();
    for (const int threads : {1, 16}) {
        SCOPED_TRACE(threads);
        TearDown();
        SetUp();
        YMavoGuideCurveDeformer first, second;
        MObject a, b;
        ASSERT_NO_FATAL_FAILURE(bindTwoDeformers(first, second, a, b));
        for (const MObject& n : {a, b}) ASSERT_TRUE(plugOf(n, "isBound").setValue(true));
        reference = groomFromFile();
        YMavoGuideCurveDeformer directFirst, directSecond;
        bindReference(directFirst);
        bindReference(directSecond);

        const auto rest = gcdtest::positions(nodeFur());
        const std::pair<Ymat3<float>, Yvec3<float>> poses[2] = {
            {gcdtest::rotationZ(0.35f), Yvec3<float>(0.2f, 0.1f, -0.3f)},
            {gcdtest::rotationZ(-0.25f), Yvec3<float>(-0.1f, 0.0f, 0.2f)}};
        poseCurves(first, poses[0].first, poses[0].second);
        poseCurves(directFirst, poses[0].first, poses[0].second);
        poseCurves(second, poses[1].first, poses[1].second);
        poseCurves(directSecond, poses[1].first, poses[1].second);
        setGCCurves(a, first);
        setGCCurves(b, second);
        play();
        omp_set_num_threads(threads);
        evaluate();
        omp_set_num_threads(savedThreads);
        reference->rerootStrands(1.0f, false, false, true);
        ASSERT_TRUE(directFirst.deform());
        ASSERT_TRUE(directSecond.deform());

        const auto moved = gcdtest::positions(nodeFur());
        EXPECT_GT(largestDifference(rest, moved), 0.1f) << "the strands moved with the curves";
        EXPECT_EQ(largestDifference(moved, gcdtest::positions(*reference)), 0.0f);
    }
}

// Playback frames as an animator plays them: the time changes, the curves move, and a deformer is
// disconnected between frames. On sixteen threads the strands are re-rooted beside the pull of the
// deformers; every frame must come out as it does on one thread, where nothing runs beside.
TEST_F(DeformerStageTest, PlaybackFramesWithTheTimeChangedAndADeformerDisconnectedMatchOneThread) {
    const int savedThreads = omp_get_max_threads();
    std::vector<std::vector<Yvec3<float>>> frames[2];
    for (const int run : {0, 1}) {
        const int threads = run == 0 ? 1 : 16;
        SCOPED_TRACE(threads);
        TearDown();
        SetUp();
        YMavoGuideCurveDeformer first, second;
        MObject a, b;
        ASSERT_NO_FATAL_FAILURE(bindTwoDeformers(first, second, a, b));
        for (const MObject& n : {a, b}) {
            ASSERT_TRUE(plugOf(n, "isBound").setValue(true));
            const std::string name = MFnDependencyNode(n).name().asChar();
            ASSERT_TRUE(mayasim::executeMel("connectAttr -f time1.outTime " + name + ".time"));
        }
        play();
        omp_set_num_threads(threads);
        for (int frame = 1; frame <= 4; ++frame) {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(double(frame), MTime::kFilm)));
            if (frame == 3) {
                MDGModifier unplug;
                ASSERT_TRUE(unplug.disconnect(plugOf(b, "deformer"), plug("deformers").elementByLogicalIndex(1)));
                ASSERT_TRUE(unplug.doIt());
            }
            const float turn = 0.1f * float(frame);
            poseCurves(first, gcdtest::rotationZ(turn), Yvec3<float>(0.05f * float(frame), 0.1f, -0.2f));
            poseCurves(second, gcdtest::rotationZ(-turn), Yvec3<float>(-0.1f, 0.02f * float(frame), 0.2f));
            setGCCurves(a, first);
            setGCCurves(b, second);
            evaluate();
            frames[run].push_back(gcdtest::positions(nodeFur()));
        }
        omp_set_num_threads(savedThreads);
    }
    ASSERT_EQ(frames[0].size(), 4u);
    ASSERT_EQ(frames[1].size(), 4u);
    for (std::size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(largestDifference(frames[0][f], frames[1][f]), 0.0f) << "frame " << f + 1;
        if (f > 0) {
            EXPECT_GT(largestDifference(frames[1][f - 1], frames[1][f]), 0.01f) << "frame " << f + 1;
        }
    }
}

// A wire deformer, or a full-control pin, whose output a groomer wired into a GC deformer's setting is
// evaluated by the host while the fur node pulls its deformers, beside the re-rooting: it moves the strands
// it holds only once the re-rooting has ended, so every sixteen-thread frame is the one-thread frame.
TEST_F(DeformerStageTest, AWireNodePulledWithTheDeformersMovesItsStrandsAfterTheRerooting) {
    const int savedThreads = omp_get_max_threads();
    for (const bool pin : {false, true}) {
        SCOPED_TRACE(pin ? "full-control pin" : "wire deformer");
        std::vector<std::vector<Yvec3<float>>> frames[3];
        // Run 2 leaves the wire node out of the deformers' pull: playback never evaluates it then.
        for (const int run : {0, 1, 2}) {
            const int threads = run == 1 ? 16 : 1;
            SCOPED_TRACE(run);
            TearDown();
            SetUp();
            ASSERT_TRUE(registerWireNodes());
            YMavoGuideCurveDeformer first, second;
            MObject a, b;
            ASSERT_NO_FATAL_FAILURE(bindTwoDeformers(first, second, a, b));
            const std::string fur = MFnDependencyNode(node).name().asChar();
            const std::string gcd = MFnDependencyNode(a).name().asChar();
            for (const MObject& n : {a, b}) {
                ASSERT_TRUE(plugOf(n, "isBound").setValue(true));
                const std::string name = MFnDependencyNode(n).name().asChar();
                ASSERT_TRUE(mayasim::executeMel("connectAttr -f time1.outTime " + name + ".time"));
            }
            MPointArray cvs;
            for (int i = 0; i < 4; ++i) cvs.append(MPoint(0.5, 0.4 * double(i), 0.25));
            MDoubleArray knots;
            for (int i = 0; i < 4; ++i) knots.append(double(i));
            MStatus status;
            MFnNurbsCurve made;
            const MObject wireTransform =
                made.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
            ASSERT_TRUE(status);
            const MObject wire = MFnDagNode(wireTransform).child(0);
            const std::string wireName = MFnDependencyNode(wire).name().asChar();
            std::string output;
            if (pin) {
                const MObject full = mayasim::createNode(YmMavoWirePinFullNode::typeName, "fullShape", &status);
                ASSERT_TRUE(status);
                const std::string fp = MFnDagNode(full).fullPathName().asChar();
                ASSERT_TRUE(mayasim::executeMel("connectAttr " + wireName + ".worldSpace[0] " + fp + ".inputWireCurves[0]"));
                ASSERT_TRUE(mayasim::executeMel("setAttr " + fp + ".influencedStrands -type Int32Array 2 2 6"));
                ASSERT_TRUE(mayasim::executeMel("connectAttr " + fp + ".furChanged " + fur + ".furChanged[3]"));
                output = fp + ".furChanged";
            } else {
                const MObject deformer =
                    mayasim::createNode(YmMavoWireDeformerNode::typeName, "wireDeformerShape", &status);
                ASSERT_TRUE(status);
                const std::string wd = MFnDagNode(deformer).fullPathName().asChar();
                ASSERT_TRUE(mayasim::executeMel("connectAttr " + wireName + ".worldSpace[0] " + wd + ".inputWireCurve"));
                ASSERT_TRUE(mayasim::executeMel("connectAttr " + wd + ".wireChanged " + fur + ".furChanged[0]"));
                auto* wireNode = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(deformer).userNode());
                ASSERT_NE(wireNode, nullptr);
                std::vector<YMavoStrand*> bound;
                for (std::size_t k = 0; k < nodeFur().numStrands(); k += 2) bound.push_back(nodeFur().strand(k));
                wireNode->setStrands(bound);
                output = wd + ".wireChanged";
            }
            if (run != 2) {
                ASSERT_TRUE(mayasim::executeMel("connectAttr " + output + " " + gcd + ".mayaLive"));
            }
            play();
            omp_set_num_threads(threads);
            for (int frame = 1; frame <= 4; ++frame) {
                SCOPED_TRACE(frame);
                ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(double(frame), MTime::kFilm)));
                const float turn = 0.1f * float(frame);
                poseCurves(first, gcdtest::rotationZ(turn), Yvec3<float>(0.05f * float(frame), 0.1f, -0.2f));
                poseCurves(second, gcdtest::rotationZ(-turn), Yvec3<float>(-0.1f, 0.02f * float(frame), 0.2f));
                setGCCurves(a, first);
                setGCCurves(b, second);
                // The wire is bent further each frame (from frame 2 on: a deformer's first evaluation takes
                // its rest).
                MFnNurbsCurve curve(wire);
                ASSERT_TRUE(
                    curve.setCV(2, MPoint(0.5 + 0.2 * double(frame - 1), 0.8, 0.25 - 0.1 * double(frame - 1))));
                ASSERT_TRUE(curve.updateCurve());
                evaluate();
                frames[run].push_back(gcdtest::positions(nodeFur()));
            }
            omp_set_num_threads(savedThreads);
        }
        for (const auto& run : frames) ASSERT_EQ(run.size(), 4u);
        for (std::size_t f = 0; f < 4; ++f) {
            EXPECT_EQ(largestDifference(frames[0][f], frames[1][f]), 0.0f) << "frame " << f + 1;
        }
        EXPECT_GT(largestDifference(frames[0][3], frames[2][3]), 0.01f) << "the wire moved its strands in playback";
    }
}

// A node feeding the deformers whose evaluation throws, as a node of another plug-in may.
struct Throw {
    [[noreturn]] MStatus operator()() const { throw std::runtime_error("the source failed"); }
};
using ThrowingSource = mavotest::BoolSourceNode<Throw>;

// What the pull of the deformers throws leaves the play stage only once the re-rooting beside it has
// ended: the node's state is the caller's again, and the re-rooting never sees the update over.
TEST_F(DeformerStageTest, APullThatThrowsLeavesThePlayStageAfterTheRerooting) {
    ASSERT_TRUE(mayasim::registerNode("mavoTestThrowingSource", MTypeId(0x7ff0e1), ThrowingSource::creator,
                                      ThrowingSource::initialize, MPxNode::kDependNode));
    const MObject source = mayasim::createNode("mavoTestThrowingSource");
    connect(plugOf(source, "out"), plug("deformers").elementByLogicalIndex(0));
    ASSERT_TRUE(plugOf(source, "in").setValue(true));
    reference = groomFromFile();
    play();
    const int savedThreads = omp_get_max_threads();
    omp_set_num_threads(16);
    EXPECT_THROW(evaluate(), std::runtime_error);
    omp_set_num_threads(savedThreads);
    reference->rerootStrands(1.0f, false, false, true);
    EXPECT_EQ(largestDifference(gcdtest::positions(nodeFur()), gcdtest::positions(*reference)), 0.0f);
}

TEST_F(DeformerStageTest, ElementsThatAreNotBoundOrNotLiveAreSkipped) {
    struct Case {
        const char* name;
        bool isBound, mayaLive, transformStrands;
        short phase;
    };
    const Case cases[] = {
        {"not bound", false, true, true, 1},
        {"not live in Maya", true, false, true, 1},
        {"groom phase", true, true, true, 0},
        {"play without transforming strands", true, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Playing without transforming strands reads them from an update file: it is recorded first.
        if (!c.transformStrands) recordUpdateFile();
        YMavoGuideCurveDeformer inputs;
        setCurves(inputs, nodeFur());
        // No file exists there: reading it would fail loudly.
        inputs.bindFileName(dir.file("missing.gcd"));
        poseCurves(inputs, gcdtest::rotationZ(0.3f), Yvec3<float>(0, 0, 0));
        MObject gc = createGCDeformerNode(inputs, c.isBound, c.mayaLive);
        connect(plugOf(gc, "deformer"), plug("deformers").elementByLogicalIndex(0));
        ASSERT_TRUE(plug("transformStrands").setValue(c.transformStrands));
        ASSERT_TRUE(plug("phase").setValue(c.phase));
        // What the deformer stage is handed: the groom as it stands while grooming, the played strands
        // otherwise.
        const auto expected = c.phase == 0 ? gcdtest::positions(nodeFur())
                                           : gcdtest::positions(*playedGroom(c.transformStrands, true));
        mavotest::MessageCapture capture;
        evaluate();
        EXPECT_EQ(largestDifference(expected, gcdtest::positions(nodeFur())), 0.0f);
        EXPECT_EQ(capture.errors(), "");
    }
}

TEST_F(DeformerStageTest, AFailingDeformerStopsTheOnesAfterIt) {
    YMavoGuideCurveDeformer failing;
    setCurves(failing, nodeFur());
    failing.bindFileName(dir.file("missing.gcd"));
    YMavoGuideCurveDeformer good;
    setCurves(good, nodeFur());
    good.name() = "goodGcd";
    good.bindFileName(dir.file("good.gcd"));
    MObject first = createGCDeformerNode(failing, true, true);
    MObject second = createGCDeformerNode(good, false, true);
    connect(plugOf(first, "deformer"), plug("deformers").elementByLogicalIndex(0));
    connect(plugOf(second, "deformer"), plug("deformers").elementByLogicalIndex(1));
    // The good one is bound through the fur node, in memory, then its curves turn.
    ASSERT_EQ(bindAt(1), 1);
    ASSERT_TRUE(plugOf(second, "isBound").setValue(true));
    poseCurves(good, gcdtest::rotationZ(0.3f), Yvec3<float>(0, 0, 0));
    setGCCurves(second, good);
    play();
    const auto rest = gcdtest::positions(nodeFur());
    {
        mavotest::MessageCapture capture;
        evaluate();
        // The bind-pose reader tells why, and nothing else goes wrong.
        EXPECT_EQ(capture.errors(), "YMavoGuideCurveDeformer::readBindPoseFile() -- [gcdTest] -- Could not open '" +
                                        dir.file("missing.gcd") + "' for reading.\n");
    }
    EXPECT_EQ(largestDifference(rest, gcdtest::positions(nodeFur())), 0.0f);

    // With the failing element gone the good deformer, bound in memory, runs without reading a file.
    MDGModifier modifier;
    ASSERT_TRUE(modifier.disconnect(plugOf(first, "deformer"), plug("deformers").elementByLogicalIndex(0)));
    ASSERT_TRUE(modifier.doIt());
    evaluate();
    EXPECT_GT(largestDifference(rest, gcdtest::positions(nodeFur())), 0.1f);
}

TEST_F(DeformerStageTest, BindPoseFilesOfFormat04AreRefused) {
    YMavoGuideCurveDeformer writer;
    bindReference(writer);
    for (long version : {4L, 5L, 6L}) {
        SCOPED_TRACE(version);
        const std::string path = dir.file("bind" + std::to_string(version) + ".gcd");
        if (version == 4) ASSERT_TRUE(writeFormat04(path, nodeFur()));
        else ASSERT_TRUE(writer.writeBindPoseFile(path, version));
        YMavoGuideCurveDeformer inputs;
        setCurves(inputs, nodeFur());
        inputs.bindFileName(path);
        MObject gc = createGCDeformerNode(inputs, true, true);
        connect(plugOf(gc, "deformer"), plug("deformers").elementByLogicalIndex(0));
        play();
        mavotest::MessageCapture capture;
        evaluate();
        const std::string refusal = "furShape: Bind file format 4 not supported anymore.";
        if (version == 4) EXPECT_NE(capture.errors().find(refusal), std::string::npos) << capture.errors();
        else EXPECT_EQ(capture.errors(), "");
        MDGModifier modifier;
        ASSERT_TRUE(modifier.disconnect(plugOf(gc, "deformer"), plug("deformers").elementByLogicalIndex(0)));
        ASSERT_TRUE(modifier.doIt());
    }
}

TEST_F(DeformerStageTest, OlderDeformerNodesRecomputeOnlyWithoutNewOnes) {
    YMavoGuideCurveDeformer curves;
    setCurves(curves, nodeFur());
    const MObject legacy = attachOlderNode(curves);
    const auto& older = *YmMavoGuideCurveDeformerNode::guideCurveDeformerNode(legacy);
    // A source of another type in the same array is ignored.
    MObject other = createSelectNode(false, {});
    connect(plugOf(other, "update"), plug("updateDeformers").elementByLogicalIndex(1));
    play();
    evaluate();
    EXPECT_EQ(older.requestCount(), 1u);
    EXPECT_EQ(older.bindingState(), YmMavoGuideCurveDeformerNode::kBound);
    EXPECT_TRUE(plugOf(legacy, "triggerUpdate").asBool());
    evaluate();
    EXPECT_EQ(older.requestCount(), 2u);

    // A bound GC deformer node, its bind pose written by the core library.
    YMavoGuideCurveDeformer writer;
    bindReference(writer);
    ASSERT_TRUE(writer.writeBindPoseFile(dir.file("bind.gcd"), 6));
    YMavoGuideCurveDeformer inputs;
    setCurves(inputs, nodeFur());
    inputs.bindFileName(dir.file("bind.gcd"));
    MObject gc = createGCDeformerNode(inputs, true, true);
    connect(plugOf(gc, "deformer"), plug("deformers").elementByLogicalIndex(0));
    mavotest::MessageCapture capture;
    evaluate();
    EXPECT_EQ(older.requestCount(), 2u);
    EXPECT_NE(capture.warnings().find("furShape: Fur node has both, legacy deformer nodes and new deformer nodes "
                                      "connected. Both types of nodes are not supported at the same time, ignoring "
                                      "legacy guide curve deformer nodes."),
              std::string::npos);
}

// An older deformer node deforms only when asked through its request, which marks it as updating for
// the pull alone; a plain pull of its update, or a request for a node of another type, does nothing.
TEST_F(DeformerStageTest, OlderDeformerNodesDeformOnlyOnRequest) {
    YMavoGuideCurveDeformer curves;
    setCurves(curves, nodeFur());
    const MObject legacy = attachOlderNode(curves);
    const auto& node = *YmMavoGuideCurveDeformerNode::guideCurveDeformerNode(legacy);
    play();
    plugOf(legacy, "update").asBool();
    EXPECT_EQ(node.computeCount(), 1u) << "a plain pull evaluates";
    EXPECT_EQ(node.requestCount(), 0u) << "but serves no request";
    EXPECT_EQ(node.bindingState(), YmMavoGuideCurveDeformerNode::kUnbound);
    EXPECT_EQ(YmMavoGuideCurveDeformerNode::computeUpdate(legacy, true), MStatus::kSuccess);
    EXPECT_EQ(node.requestCount(), 1u);
    EXPECT_EQ(node.bindingState(), YmMavoGuideCurveDeformerNode::kBound);
    EXPECT_TRUE(plugOf(legacy, "triggerUpdate").asBool());
    EXPECT_FALSE(node.updateRequested());
    EXPECT_EQ(YmMavoGuideCurveDeformerNode::computeUpdate(legacy, false), MStatus::kSuccess);
    EXPECT_EQ(node.requestCount(), 1u) << "update was clean: nothing to compute";
    EXPECT_FALSE(YmMavoGuideCurveDeformerNode::computeUpdate(createSelectNode(false, {}), true));
    EXPECT_FALSE(YmMavoGuideCurveDeformerNode::computeUpdate(MObject(), true));
    EXPECT_EQ(node.requestCount(), 1u);
}

TEST_F(DeformerStageTest, BindingAnswersByCase) {
    YMavoGuideCurveDeformer inputs;
    setCurves(inputs, nodeFur());
    MObject gc = createGCDeformerNode(inputs, false, true);
    connect(plugOf(gc, "deformer"), plug("deformers").elementByLogicalIndex(2));
    EXPECT_EQ(bindAt(0), 0) << "no element there";
    EXPECT_EQ(bindAt(-1), 0);
    {
        mavotest::MessageCapture capture;
        EXPECT_EQ(bindAt(2), -1) << "no bind file name";
        EXPECT_NE(capture.errors().find("gcdTest: Can't write deformer binding information into file, no output "
                                        "bind file name has been set."),
                  std::string::npos);
    }
    inputs.bindFileName(dir.file("region.gcd"));
    setGCInputs(gc, inputs, false, true, "left");
    {
        mavotest::MessageCapture capture;
        EXPECT_EQ(bindAt(2), -1) << "no attribute for the region";
        EXPECT_NE(capture.errors().find("furShape: Can't initialise deformer, failed to read attribute "
                                        "clumpIndex_left on this fur node."),
                  std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir.file("region.gcd")));
    }
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln clumpIndex_left -dt Int32Array furShape"));
    setIntArray(plug("clumpIndex_left"), records);
    setIntArray(plug("clumpIndex"), ints({3, 0, 1}));  // damaged: the default region is not read here
    plug("deformerIndex").setValue(0);
    EXPECT_EQ(bindAt(2), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("region.gcd")));

    // Damaged clump records of the region are refused, not half applied.
    setIntArray(plug("clumpIndex_left"), ints({2, 0, 1, 5, 3}));
    mavotest::MessageCapture capture;
    plug("deformerIndex").setValue(0);
    EXPECT_EQ(bindAt(2), -1);
    EXPECT_NE(capture.errors().find("were refused"), std::string::npos) << capture.errors();
}

}  // namespace
}  // namespace stagestest
