// Selection reading, shape paths and the ray cast onto a mesh.
#include <gtest/gtest.h>

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <mayasim/Arrays.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "YMavoMsgRouting.h"
#include "YmMavoHelpers.h"

#include <Eigen/Dense>

#include <string>
#include <vector>

namespace {

using namespace YmMavoHelpers;

class SelectionHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { yMavoAttachMessageRouting(); }
    void TearDown() override { yMavoDetachMessageRouting(); }

    // A mesh of the given triangles or quads under a new transform, renamed; returns the transform.
    static MObject makeMesh(const std::vector<MPoint>& points, const std::vector<std::vector<int>>& faces,
                            const char* name, const MObject& parent = MObject::kNullObj) {
        MPointArray p;
        for (const MPoint& q : points) p.append(q);
        MIntArray counts, connects;
        for (const auto& f : faces) {
            counts.append(int(f.size()));
            for (int v : f) connects.append(v);
        }
        MFnMesh fn;
        MStatus status;
        MObject made = fn.create(p.length(), counts.length(), p, counts, connects, parent, &status);
        EXPECT_TRUE(status);
        if (parent.isNull()) MFnDependencyNode(made).setName(name);
        return made;
    }
    static MObject makePlane(const char* name) {
        return makeMesh({MPoint(-1, 0, -1), MPoint(1, 0, -1), MPoint(1, 0, 1), MPoint(-1, 0, 1)}, {{0, 3, 2, 1}}, name);
    }
    static std::vector<std::string> names(const MDagPathArray& paths) {
        std::vector<std::string> out;
        for (unsigned i = 0; i < paths.length(); ++i) out.push_back(paths[i].partialPathName().asChar());
        return out;
    }
    mayasim::Session m_session;
};

TEST_F(SelectionHelpersTest, SelectedPathsAndNodesOfATypeName) {
    makePlane("planeA");
    makePlane("planeB");
    mayasim::createNode("transform", "empty");
    mayasim::createNode("time", "loose");
    ASSERT_TRUE(mayasim::executeMel("select -r planeB loose empty planeA", false));

    MDagPathArray paths;
    paths.append(MDagPath());
    ASSERT_TRUE(getSelectedDagPaths(paths));
    EXPECT_EQ(names(paths), (std::vector<std::string>{"planeB", "empty", "planeA"})) << "DG nodes have no path";

    std::vector<MDagPath> meshes(2);
    ASSERT_TRUE(findSelectedDagNodesByTypeName("mesh", meshes));
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(MFnDependencyNode(meshes[0].node()).typeName(), MString("mesh"));
    MDagPath parentB = meshes[0];
    parentB.pop();
    EXPECT_STREQ(parentB.partialPathName().asChar(), "planeB");
    EXPECT_FALSE(findSelectedDagNodesByTypeName("nurbsCurve", meshes));
    EXPECT_TRUE(meshes.empty());
}

TEST_F(SelectionHelpersTest, FiltersAppendAndSearchBelowOnlyWhenAsked) {
    makePlane("planeA");
    MObject group = mayasim::createNode("transform", "grp");
    makeMesh({MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(0, 0, 1)}, {{0, 2, 1}}, "tri1");
    makeMesh({MPoint(0, 1, 0), MPoint(1, 1, 0), MPoint(0, 1, 1)}, {{0, 2, 1}}, "tri2");
    ASSERT_TRUE(mayasim::executeMel("parent tri1 grp; parent tri2 grp;", false));
    (void)group;

    MSelectionList selection;
    ASSERT_TRUE(selection.add("grp"));
    MDagPathArray paths;
    EXPECT_FALSE(filterSelectionByType(selection, MFn::kMesh, false, paths)) << "a group is no shape";
    EXPECT_TRUE(filterSelectionByType(selection, MFn::kMesh, true, paths));
    ASSERT_EQ(paths.length(), 2u);
    for (unsigned i = 0; i < 2; ++i) EXPECT_TRUE(paths[i].node().hasFn(MFn::kMesh));

    MDagPathArray byName;
    EXPECT_TRUE(filterSelectionByTypeName(selection, "transform", true, byName));
    EXPECT_EQ(names(byName), (std::vector<std::string>{"grp", "tri1", "tri2"})) << "the start and breadth first";

    // Appending: what was there stays, and the answer is about the whole array.
    MSelectionList other;
    ASSERT_TRUE(other.add("planeA"));
    EXPECT_TRUE(filterSelectionByType(other, MFn::kNurbsCurve, true, paths));
    EXPECT_EQ(paths.length(), 2u);
    EXPECT_TRUE(filterSelectionByTypeName(other, "mesh", false, paths));
    EXPECT_EQ(paths.length(), 3u);
}

TEST_F(SelectionHelpersTest, ShapesDirectlyBelowAPath) {
    const MObject plane = makePlane("planeA");
    makeMesh({MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(0, 0, 1)}, {{0, 2, 1}}, "", plane);
    mayasim::createNode("transform", "empty");
    MDagPath planePath, emptyPath;
    MDagPath::getAPathTo(plane, planePath);
    MSelectionList list;
    ASSERT_TRUE(list.add("empty"));
    ASSERT_TRUE(list.getDagPath(0, emptyPath));

    MDagPathArray paths;
    extendPathToShapes(paths, emptyPath);
    EXPECT_EQ(names(paths), std::vector<std::string>{"empty"});
    extendPathToShapes(paths, planePath);
    ASSERT_EQ(paths.length(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_TRUE(paths[i].node().hasFn(MFn::kMesh));
        EXPECT_EQ(paths[i].length(), planePath.length() + 1);
    }
    EXPECT_FALSE(paths[0].node() == paths[1].node());
}

TEST_F(SelectionHelpersTest, SelectedComponentsOfOneKind) {
    makeMesh({MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(2, 0, 0), MPoint(0, 0, 1), MPoint(1, 0, 1), MPoint(2, 0, 1)},
             {{0, 3, 4, 1}, {1, 4, 5, 2}}, "strip");
    ASSERT_TRUE(mayasim::executeMel("select -r strip.vtx[1:3]; select -add strip.f[1]", false));
    MString node;
    MIntArray indices;
    ASSERT_TRUE(getSelectedComponents(kComponentVertex, node, indices, 0));
    EXPECT_EQ(mayasim::values(indices), (std::vector<int>{1, 2, 3}));
    EXPECT_NE(std::string(node.asChar()).find("strip"), std::string::npos);
    ASSERT_TRUE(getSelectedComponents(kComponentFace, node, indices, 1));
    EXPECT_EQ(mayasim::values(indices), std::vector<int>{1});
    ASSERT_TRUE(getSelectedComponents(kComponentEdge, node, indices, 0));
    EXPECT_EQ(indices.length(), 0u);
    EXPECT_FALSE(getSelectedComponents(kComponentVertex, node, indices, 7));
    EXPECT_FALSE(getSelectedComponents(kComponentVertex, node, indices, -1));
    EXPECT_EQ(node.length(), 0u);
}

TEST_F(SelectionHelpersTest, RayHitsWithTheBlendOfTheTrianglesVertexNormals) {
    // A tent: the ridge's normals lean both ways, so a hit between ridge and eave has a blended normal.
    const std::vector<MPoint> points = {MPoint(-1, 0, -1), MPoint(0, 1, -1), MPoint(1, 0, -1),
                                        MPoint(-1, 0, 1),  MPoint(0, 1, 1),  MPoint(1, 0, 1)};
    const MObject xf = makeMesh(points, {{0, 3, 4, 1}, {1, 4, 5, 2}}, "tent");
    MDagPath path;
    MDagPath::getAPathTo(xf, path);
    ASSERT_TRUE(path.extendToShape());
    MFnMesh mesh(path);

    const MPoint source(-0.25, 5, 0.3);
    MPoint hit;
    MVector normal;
    ASSERT_TRUE(findPointOnMesh(mesh, source, MVector(0, -1, 0), hit, normal));
    EXPECT_NEAR(hit.x, -0.25, 1e-5);
    EXPECT_NEAR(hit.y, 0.75, 1e-5);
    EXPECT_NEAR(hit.z, 0.3, 1e-5);
    EXPECT_EQ(hit.w, 1.0);

    // Expected: barycentric weights of the hit in the triangle that holds it, found here with Eigen,
    // over the host's vertex normals.
    const int triangles[][3] = {{0, 3, 4}, {0, 4, 1}};
    bool inside = false;
    for (const auto& t : triangles) {
        Eigen::Matrix2d m;
        m << points[t[0]].x - points[t[2]].x, points[t[1]].x - points[t[2]].x, points[t[0]].z - points[t[2]].z,
            points[t[1]].z - points[t[2]].z;
        const Eigen::Vector2d w = m.inverse() * Eigen::Vector2d(hit.x - points[t[2]].x, hit.z - points[t[2]].z);
        if (w.minCoeff() < -1e-9 || w.sum() > 1 + 1e-9) continue;
        inside = true;
        MVector n[3];
        for (int k = 0; k < 3; ++k) mesh.getVertexNormal(t[k], false, n[k], MSpace::kWorld);
        MVector expected = w[0] * n[0] + w[1] * n[1] + (1 - w.sum()) * n[2];
        expected.normalize();
        EXPECT_NEAR(normal.x, expected.x, 1e-5);
        EXPECT_NEAR(normal.y, expected.y, 1e-5);
        EXPECT_NEAR(normal.z, expected.z, 1e-5);
    }
    ASSERT_TRUE(inside);
    EXPECT_NEAR(normal.length(), 1.0, 1e-9);
    EXPECT_LT(normal.x, -1e-3) << "leans away from the ridge";

    struct Miss {
        MPoint source;
        MVector direction;
    };
    for (const Miss& miss : {Miss{MPoint(5, 5, 0), MVector(0, -1, 0)}, Miss{MPoint(0, 5, 0), MVector(0, 1, 0)},
                             Miss{MPoint(-0.5, 20000, 0), MVector(0, -1, 0)}}) {
        hit = MPoint(7, 7, 7);
        normal = MVector(7, 7, 7);
        EXPECT_FALSE(findPointOnMesh(mesh, miss.source, miss.direction, hit, normal));
        EXPECT_TRUE(hit == MPoint(0, 0, 0, 1));
        EXPECT_TRUE(normal == MVector(0, 0, 0));
    }
}

}  // namespace
