// Maya meshes as braid scalps: world-space triangles, clipping by a painted mask, the size limit of
// the braid mesh's edge data, and the clip-mask attribute.
#include <gtest/gtest.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

#include "MayaMeshUtils.h"

namespace {

class ScalpMesh : public ::testing::Test {
protected:
    // An n x n grid of unit quads in the xz plane under a transform moved by (5, 1, 0).
    MObject grid(int n) {
        MPointArray points;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) points.append(MPoint(i, 0, j));
        MIntArray counts, connects;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                counts.append(4);
                const int a = j * (n + 1) + i;
                for (int v : {a, a + n + 1, a + n + 2, a + 1}) connects.append(v);
            }
        MObject transform = MFnTransform().create();
        MFnTransform(transform).setTranslation(MVector(5, 1, 0), MSpace::kTransform);
        MFnMesh fn;
        fn.create(points.length(), counts.length(), points, counts, connects, transform);
        shape = fn.object();
        return shape;
    }
    // What a braid node receives: the world-space mesh data of the shape's worldMesh[0].
    MObject worldData(const MObject& node) {
        return MFnDependencyNode(node).findPlug("worldMesh", true).elementByLogicalIndex(0).asMObject();
    }
    MObject shape;
    mayasim::Session session;
};

TEST_F(ScalpMesh, PolygonsBecomeWorldSpaceTriangles) {
    MObject mesh = worldData(grid(2));
    orvo::trelix::Mesh scalp;
    ASSERT_TRUE(ConvertFromMayaMesh(scalp, mesh, nullptr, 0));
    EXPECT_EQ(scalp.numVertices(), 9u);
    EXPECT_EQ(scalp.numTriangles(), 8u);
    EXPECT_FALSE(scalp.hasEdgeData());
    EXPECT_EQ(scalp.vertices[0], 5.0);
    EXPECT_EQ(scalp.vertices[1], 1.0);
    EXPECT_EQ(scalp.vertices[3 * 8 + 2], 2.0);
    for (std::uint32_t v : scalp.triangles) EXPECT_LT(v, 9u);
}

TEST_F(ScalpMesh, AMaskKeepsTheRegionAboveOneHalf) {
    MObject mesh = worldData(grid(2));
    orvo::trelix::Mesh scalp;
    std::vector<double> none(9, 0.5);
    ASSERT_TRUE(ConvertFromMayaMesh(scalp, mesh, none.data(), none.size()));
    EXPECT_EQ(scalp.numTriangles(), 0u) << "no value above one half";
    std::vector<double> all(9, 1.0);
    ASSERT_TRUE(ConvertFromMayaMesh(scalp, mesh, all.data(), all.size()));
    EXPECT_EQ(scalp.numTriangles(), 8u);
    // The first column only: the cut runs halfway to the next one.
    std::vector<double> column = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    ASSERT_TRUE(ConvertFromMayaMesh(scalp, mesh, column.data(), column.size()));
    ASSERT_GT(scalp.numTriangles(), 0u);
    for (std::size_t v = 0; v < scalp.numVertices(); ++v) EXPECT_LE(scalp.vertices[3 * v], 5.5);
}

TEST_F(ScalpMesh, WhatIsNoMeshGivesAnEmptyScalp) {
    orvo::trelix::Mesh scalp;
    MakeDefaultMesh(scalp);
    EXPECT_FALSE(ConvertFromMayaMesh(scalp, MFnTransform().create(), nullptr, 0));
    EXPECT_EQ(scalp.numVertices(), 0u);
    EXPECT_EQ(scalp.numTriangles(), 0u);
}

TEST_F(ScalpMesh, AScalpBeyondTheEdgeDataLimitsIsRefusedWithAWarning) {
    // One triangle over one vertex more than the edge data can number.
    const int n = static_cast<int>(orvo::trelix::Mesh::MaxEdgeDataVertices) + 1;
    MPointArray points(n, MPoint(0, 0, 0));
    points[1] = MPoint(1, 0, 0);
    points[2] = MPoint(0, 0, 1);
    MIntArray counts, connects;
    counts.append(3);
    for (int v : {0, 1, 2}) connects.append(v);
    MFnMesh fn;
    fn.create(n, 1, points, counts, connects);
    mayasim::clearMessages();
    orvo::trelix::Mesh scalp;
    EXPECT_FALSE(ConvertFromMayaMesh(scalp, worldData(fn.object()), nullptr, 0));
    EXPECT_EQ(scalp.numVertices(), 0u);
    EXPECT_EQ(scalp.numTriangles(), 0u);
    const auto warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("1048577 vertices"), std::string::npos) << warnings[0];
}

TEST_F(ScalpMesh, TheClipMaskIsCreatedOnceAndReadBack) {
    MObject mesh = grid(1);
    MFnDependencyNode fn(mesh);
    MDoubleArray values;
    EXPECT_FALSE(GetVertexClipMaskValues(values, mesh)) << "no data yet";
    EXPECT_TRUE(fn.hasAttribute("VertexClipMask"));
    const unsigned count = fn.attributeCount();
    MPlug plug;
    ASSERT_TRUE(GetVertexClipMaskPlug(plug, mesh));
    EXPECT_EQ(fn.attributeCount(), count);
    MDoubleArray mask;
    for (double v : {1.0, 0.0, 0.25, 1.0}) mask.append(v);
    ASSERT_TRUE(plug.setValue(MFnDoubleArrayData().create(mask)));
    ASSERT_TRUE(GetVertexClipMaskValues(values, mesh));
    ASSERT_EQ(values.length(), 4u);
    EXPECT_EQ(values[2], 0.25);
    MFnAttribute attr(fn.attribute("VertexClipMask"));
    EXPECT_TRUE(attr.isStorable());
    EXPECT_TRUE(attr.isKeyable());
    MObject curveLike = MFnTransform().create();
    EXPECT_FALSE(GetVertexClipMaskPlug(plug, curveLike));
}

}  // namespace
