// The vertex-copy node evaluated through the Maya host layer: matching and mapped sources,
// weights, relative factors, driven weights, the node state and the map lengths.

#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include "vertcopy/maya/YmVertCopyNode.h"

#include <cmath>
#include <vector>

namespace {

using Node = ymVertCopy::ymVertCopyNode;

// A strip of quads with n vertices (n even), two rows, moved by `offset`.
MObject strip(int n, double offset) {
    MPointArray pts;
    for (int i = 0; i < n; ++i) pts.append(MPoint(i / 2 + offset, i % 2 + offset, offset));
    MIntArray counts, connects;
    for (int q = 0; q + 1 < n / 2; ++q) {
        counts.append(4);
        for (int v : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1}) connects.append(v);
    }
    MFnMesh fn;
    // Without a parent the host makes a transform and returns it; the function set holds the shape.
    fn.create(n, int(counts.length()), pts, counts, connects, MObject::kNullObj);
    return fn.object();
}

struct VertCopyNode : ::testing::Test {
    mayasim::Session session;
    MObject node, driven;
    std::vector<MObject> sources;
    MDGModifier mod;

    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("ymVertCopy", Node::id, Node::creator, Node::initialize));
        node = mayasim::createNode("ymVertCopy");
        ASSERT_FALSE(node.isNull());
    }
    void setDriven(MObject shape) {
        driven = shape;
        mod.connect(MFnDependencyNode(shape).findPlug("outMesh", true), MPlug(node, Node::iDrivenGeo));
        ASSERT_TRUE(mod.doIt());
    }
    void addSource(MObject shape, int topo) {
        const unsigned i = unsigned(sources.size());
        sources.push_back(shape);
        mod.connect(MFnDependencyNode(shape).findPlug("outMesh", true),
                    MPlug(node, Node::iSourceGeo).elementByLogicalIndex(i));
        ASSERT_TRUE(mod.doIt());
        MPlug(node, Node::iSourceTopo).elementByLogicalIndex(i).setShort(short(topo));
        MPlug(node, Node::numSource).setInt(int(sources.size()));
    }
    void setMap(unsigned i, const std::vector<int>& entries) {
        MIntArray a;
        for (int e : entries) a.append(e);
        MFnIntArrayData d;
        MPlug(node, Node::vertMap).elementByLogicalIndex(i).setMObject(d.create(a));
    }
    void setDoubles(MPlug plug, const std::vector<double>& values) {
        MDoubleArray a;
        for (double v : values) a.append(v);
        MFnDoubleArrayData d;
        plug.setMObject(d.create(a));
    }
    MPointArray output() {
        MObject geo = MPlug(node, Node::oDrivenGeo).asMObject();
        MPointArray pts;
        MFnMesh(geo).getPoints(pts);
        return pts;
    }
    MPointArray points(const MObject& shape) {
        MPointArray pts;
        MFnMesh(shape).getPoints(pts);
        return pts;
    }
};

void expectNear(const MPoint& a, const MPoint& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

TEST_F(VertCopyNode, NoSourcesOrNoEffectPassTheDrivenGeometryThrough) {
    setDriven(strip(8, 0.0));
    MPointArray out = output();
    ASSERT_EQ(out.length(), 8u);
    for (unsigned k = 0; k < 8; ++k) expectNear(out[k], points(driven)[k], "no sources");
    addSource(strip(10, 5.0), 1);
    out = output();
    expectNear(out[0], points(sources[0])[0], "matched");
    MPlug(node, Node::state).setShort(1);
    out = output();
    for (unsigned k = 0; k < 8; ++k) expectNear(out[k], points(driven)[k], "has no effect");
    MPlug(node, Node::state).setShort(0);
    // A driven weight of 0 everywhere.
    MPlug(node, Node::iDrivenW1).setDouble(0.0);
    out = output();
    for (unsigned k = 0; k < 8; ++k) expectNear(out[k], points(driven)[k], "driven weight 0");
}

TEST_F(VertCopyNode, MatchDrivesTheCommonVertices) {
    setDriven(strip(8, 0.0));
    addSource(strip(10, 5.0), 1);
    const MPointArray out = output(), src = points(sources[0]);
    ASSERT_EQ(out.length(), 8u);
    for (unsigned k = 0; k < 8; ++k) expectNear(out[k], src[k], "match");
}

TEST_F(VertCopyNode, MapsAreIndexedByTheSmallerSide) {
    // Source of 10 vertices, driven of 8: entry k names the source vertex of driven vertex k.
    setDriven(strip(8, 0.0));
    addSource(strip(10, 5.0), 0);
    setMap(0, {9, -1, 0, 42});
    MPointArray out = output();
    const MPointArray src = points(sources[0]), in = points(driven);
    expectNear(out[0], src[9], "entry 0");
    expectNear(out[1], in[1], "-1 leaves the vertex");
    expectNear(out[2], src[0], "entry 2");
    expectNear(out[3], in[3], "past the source");
    expectNear(out[4], in[4], "past the map");
    EXPECT_EQ(MPlug(node, Node::vertMapLen).elementByLogicalIndex(0).asInt(), 4);
    EXPECT_EQ(MPlug(node, Node::vertMapLen).elementByLogicalIndex(1).asInt(), 0);
}

TEST_F(VertCopyNode, MapsOfASmallerSourceNameDrivenVertices) {
    setDriven(strip(10, 0.0));
    addSource(strip(6, 5.0), 0);
    setMap(0, {9, 2});
    const MPointArray out = output(), src = points(sources[0]), in = points(driven);
    expectNear(out[9], src[0], "source 0 drives 9");
    expectNear(out[2], src[1], "source 1 drives 2");
    expectNear(out[0], in[0], "untouched");
}

TEST_F(VertCopyNode, WeightsRelativeFactorsAndDrivenWeights) {
    setDriven(strip(4, 0.0));
    const MObject target = strip(4, 2.0);
    addSource(target, 1);
    addSource(target, 1);
    for (unsigned i = 0; i < 2; ++i) MPlug(node, Node::iSourceW1).elementByLogicalIndex(i).setDouble(0.5);
    MPointArray out = output();
    const MPointArray in = points(driven), dst = points(target);
    // Two halves towards the same point: 0.75 of the way.
    for (unsigned k = 0; k < 4; ++k) expectNear(out[k], in[k] + (dst[k] - in[k]) * 0.75, "two halves");

    // A per-vertex map: value 0 gives weight w0 (0 here), so vertex 1 stays.
    setDoubles(MPlug(node, Node::iSourceW).elementByLogicalIndex(0), {1, 0});
    setDoubles(MPlug(node, Node::iSourceW).elementByLogicalIndex(1), {1, 0});
    out = output();
    expectNear(out[1], in[1], "map value 0");
    expectNear(out[0], in[0] + (dst[0] - in[0]) * 0.75, "map value 1");
    expectNear(out[2], in[2] + (dst[2] - in[2]) * 0.75, "past the map: weight w1");

    // A driven weight of 0 puts a touched vertex back at its input.
    setDoubles(MPlug(node, Node::iDrivenW), {0, 1, 1, 1});
    out = output();
    expectNear(out[0], in[0], "driven weight 0");
    expectNear(out[2], in[2] + (dst[2] - in[2]) * 0.75, "driven weight 1");
}

TEST_F(VertCopyNode, RelativeFactorOneAddsTheSourceOffset) {
    setDriven(strip(4, 0.0));
    const MObject target = strip(4, 2.0);
    addSource(target, 1);
    MPlug(node, Node::iSourceRel).elementByLogicalIndex(0).setDouble(1.0);
    MPlug(node, Node::iSourceW1).elementByLogicalIndex(0).setDouble(0.25);
    const MPointArray out = output(), in = points(driven), dst = points(target);
    // q + (p - r) * f with q = r = the input.
    for (unsigned k = 0; k < 4; ++k) expectNear(out[k], in[k] + (dst[k] - in[k]) * 0.25, "blend");
}

}  // namespace
