// The spline node: a curve on a scalp mesh between an input curve's end points. The plug-in does not
// register it; the tests register it under a name of their own.
#include <maya/MDGModifier.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BraidSessionTest.h"
#include "MayaRMSplineNode.h"

namespace {

using braidmayatest::BraidSessionTest;

class SplineNode : public BraidSessionTest {
protected:
    void SetUp() override {
        BraidSessionTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode("testRMSpline", MayaRMSplineNode::getTypeId(),
                                          MayaRMSplineNode::creator, MayaRMSplineNode::initialize));
    }
    void TearDown() override {
        session.resetScene();
        mayasim::flushUndo();
        EXPECT_TRUE(mayasim::deregisterNode(MayaRMSplineNode::getTypeId()));
        BraidSessionTest::TearDown();
    }
    /// A flat grid of unit quads in the plane y = 0 over x and z from -2 to 10.
    MObject makePlane() {
        const int n = 12;
        MPointArray points;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) points.append(MPoint(i - 2.0, 0.0, j - 2.0));
        MIntArray counts, connects;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                counts.append(4);
                const int a = j * (n + 1) + i;
                for (int v : {a, a + n + 1, a + n + 2, a + 1}) connects.append(v);
            }
        MFnMesh fn;
        fn.create(points.length(), counts.length(), points, counts, connects, MFnTransform().create());
        return fn.object();
    }
    /// A cubic input curve from (0, h, 0) to (6, h, 3) whose inner points bulge by `bulge` in z.
    MObject makeInput(double h, double bulge) {
        MPointArray points;
        for (int k = 0; k < 5; ++k)
            points.append(MPoint(1.5 * k, h, 0.75 * k + (k > 0 && k < 4 ? bulge : 0.0)));
        MDoubleArray knots;
        for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0}) knots.append(k);
        MObject parent = MFnTransform().create();
        MFnNurbsCurve fn;
        return fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, parent);
    }
    MPointArray outputCVs(const MObject& node) {
        MPointArray cvs;
        MObject data = Plug(node, "outCurve").asMObject();
        EXPECT_FALSE(data.isNull());
        if (!data.isNull()) MFnNurbsCurve(data).getCVs(cvs);
        return cvs;
    }
};

TEST_F(SplineNode, DeclaresItsAttributesAndIsNotRegisteredByThePlugin) {
    EXPECT_EQ(MayaRMSplineNode::getTypeId().id(), 0x11B2FAu);
    MObject node = mayasim::createNode("testRMSpline");
    MFnDependencyNode fn(node);
    const struct {
        const char* name;
        bool storable, writable;
    } rows[] = {{"numSamples", true, true},   {"splineIsCubic", true, true}, {"lockStartPoint", true, true},
                {"lockEndPoint", true, true}, {"inMesh", false, true},       {"inCurve", false, true},
                {"outCurve", true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MFnAttribute a(fn.attribute(row.name));
        EXPECT_EQ(a.isStorable(), row.storable);
        EXPECT_EQ(a.isWritable(), row.writable);
        EXPECT_EQ(std::string(a.shortName().asChar()), "");
    }
    EXPECT_EQ(Plug(node, "numSamples").asInt(), 10);
    EXPECT_TRUE(Plug(node, "splineIsCubic").asBool());
    EXPECT_FALSE(Plug(node, "lockStartPoint").asBool());
    MFnNumericAttribute samples(fn.attribute("numSamples"));
    double lo = 0, hi = 0;
    samples.getMin(lo);
    samples.getMax(hi);
    EXPECT_EQ(lo, 5.0);
    EXPECT_EQ(hi, 1000.0);
    // The registration table leaves the spline node out.
    MFnPlugin plugin(pluginObject);
    EXPECT_TRUE(uninitializePlugin_braids(pluginObject, plugin));
    ASSERT_TRUE(initializePlugin_braids(pluginObject, plugin));
    EXPECT_EQ(std::string(MFnDependencyNode(node).typeName().asChar()), "testRMSpline");
}

TEST_F(SplineNode, AFlatScalpKeepsTheSamplesOnItAndTheEndsAtTheCurvesEnds) {
    MObject plane = makePlane();
    MObject input = makeInput(0.0, 0.0);
    MObject node = mayasim::createNode("testRMSpline");
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(Plug(plane, "worldMesh").elementByLogicalIndex(0), Plug(node, "inMesh")));
    ASSERT_TRUE(mod.connect(Plug(input, "worldSpace").elementByLogicalIndex(0), Plug(node, "inCurve")));
    ASSERT_TRUE(mod.doIt());
    // Not cubic: the geodesic between the end points, in the plane and ending at them.
    ASSERT_TRUE(Plug(node, "splineIsCubic").setValue(false));
    ASSERT_TRUE(Plug(node, "numSamples").setValue(7));
    MPointArray cvs = outputCVs(node);
    ASSERT_EQ(cvs.length(), 9u) << "a cubic through 7 edit points";
    EXPECT_LT(cvs[0].distanceTo(MPoint(0, 0, 0)), 1e-6);
    EXPECT_LT(cvs[8].distanceTo(MPoint(6, 0, 3)), 1e-6);
    for (unsigned k = 0; k < cvs.length(); ++k) EXPECT_NEAR(cvs[k].y, 0.0, 1e-6) << k;
    const MPointArray geodesic = cvs;

    // Above the plane, locked ends are moved down onto it; the bulge bends the spline.
    MObject lifted = makeInput(0.75, 1.0);
    MDGModifier rewire;
    ASSERT_TRUE(rewire.disconnect(Plug(input, "worldSpace").elementByLogicalIndex(0), Plug(node, "inCurve")));
    ASSERT_TRUE(rewire.connect(Plug(lifted, "worldSpace").elementByLogicalIndex(0), Plug(node, "inCurve")));
    ASSERT_TRUE(rewire.doIt());
    ASSERT_TRUE(Plug(node, "splineIsCubic").setValue(true));
    ASSERT_TRUE(Plug(node, "lockStartPoint").setValue(true));
    ASSERT_TRUE(Plug(node, "lockEndPoint").setValue(true));
    cvs = outputCVs(node);
    ASSERT_EQ(cvs.length(), 9u);
    EXPECT_LT(cvs[0].distanceTo(MPoint(0, 0, 0)), 1e-6);
    EXPECT_LT(cvs[8].distanceTo(MPoint(6, 0, 3)), 1e-6);
    double off = 0;
    for (unsigned k = 0; k < cvs.length(); ++k) {
        EXPECT_NEAR(cvs[k].y, 0.0, 1e-6) << k;
        off = std::max(off, cvs[k].distanceTo(geodesic[k]));
    }
    EXPECT_GT(off, 0.1) << "the tangents bend the spline away from the geodesic";
}

// A change of the scalp input is said on standard output once, at the next evaluation of the
// output curve, as connected or disconnected; other changes (samples, the input curve) say nothing
// of the scalp. (The path search over the scalp says its own line as well.)
TEST_F(SplineNode, AChangeOfTheScalpInputIsSaidOnceAtTheNextEvaluation) {
    MObject plane = makePlane();
    MObject input = makeInput(0.0, 0.0);
    MObject node = mayasim::createNode("testRMSpline");
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(Plug(input, "worldSpace").elementByLogicalIndex(0), Plug(node, "inCurve")));
    ASSERT_TRUE(mod.doIt());
    // The lines about the scalp input that one step and the evaluation after it write.
    const auto said = [&](const std::function<void()>& step) {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        step();
        Plug(node, "outCurve").asMObject();
        std::fflush(stdout);
        std::istringstream out(testing::internal::GetCapturedStdout());
        std::vector<std::string> lines;
        for (std::string line; std::getline(out, line);)
            if (line.rfind("input scalp mesh", 0) == 0) lines.push_back(line);
        return lines;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(said([] {}), Lines{}) << "the scalp input never changed";
    const MPlug mesh = Plug(plane, "worldMesh").elementByLogicalIndex(0);
    EXPECT_EQ(said([&] {
                  MDGModifier connect;
                  connect.connect(mesh, Plug(node, "inMesh"));
                  connect.doIt();
              }),
              Lines{"input scalp mesh connected"});
    EXPECT_EQ(said([] {}), Lines{});
    EXPECT_EQ(said([&] { Plug(node, "numSamples").setValue(8); }), Lines{});
    EXPECT_EQ(said([&] {
                  MDGModifier bend;
                  MObject lifted = makeInput(0.5, 1.0);
                  bend.disconnect(Plug(input, "worldSpace").elementByLogicalIndex(0), Plug(node, "inCurve"));
                  bend.connect(Plug(lifted, "worldSpace").elementByLogicalIndex(0), Plug(node, "inCurve"));
                  bend.doIt();
              }),
              Lines{});
    // A mesh node without geometry gives no mesh to read: the scalp is emptied.
    EXPECT_EQ(said([&] {
                  MDGModifier rewire;
                  rewire.disconnect(mesh, Plug(node, "inMesh"));
                  rewire.doIt();
                  ASSERT_TRUE(mel("createNode transform -n bare; createNode mesh -n bareShape -p bare;"
                                  "connectAttr bareShape.worldMesh[0] " +
                                  std::string(MFnDependencyNode(node).name().asChar()) + ".inMesh"));
              }),
              Lines{"input scalp mesh disconnected"});
}

}  // namespace
