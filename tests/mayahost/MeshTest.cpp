// The mesh shape and MFnMesh: creation and topology, edge numbering, UV sets, points in object and world
// space, normals (checked with numpy), ray intersection, mesh data, creases, face subdivision and
// MItMeshPolygon.
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <maya/MDagModifier.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MItMeshPolygon.h>
#include <mayasim/Arrays.h>
#include <mayasim/Session.h>

#include <cmath>
#include <sstream>

#include "DagFixtures.h"

using namespace mayahosttest;

namespace {

// Before each test the fixture opens a session, builds a cube and keeps a path to its shape;
// mesh() wraps that path in a fresh function set, so edits made through one are seen by the next.
// The cube spans 0 to 1 on each axis, with face 0 (0 2 3 1) at z = 0 and face 1 (4 5 7 6) at z =
// 1, and most expected numbers follow from this. A path gives world space its matrix, which is why
// tests move the transform first and then compare object and world results.
class MeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        xf = makeCube();
        shapePath = pathOf(xf);
        ASSERT_TRUE(shapePath.extendToShape());
    }
    MFnMesh mesh() { return MFnMesh(shapePath); }
    mayasim::Session session;
    MObject xf;
    MDagPath shapePath;
};

std::vector<int> items(const MIntArray& a) {
    return mayasim::values(a);
}

}  // namespace

// Vertex, edge and triangle numbers are checked exactly because callers store them as plain
// indices. The cube's 6 faces with 4 corners each give 24 face vertices, while each of the 12
// edges is shared by two faces and counted once.
TEST_F(MeshTest, CreationGivesCountsVerticesAndEdgesNumberedByFirstUse) {
    EXPECT_EQ(nameOf(xf), "polySurface1");
    EXPECT_EQ(nameOf(shapePath.node()), "polySurfaceShape1");
    MFnMesh fn = mesh();
    EXPECT_EQ(fn.numVertices(), 8);
    EXPECT_EQ(fn.numPolygons(), 6);
    EXPECT_EQ(fn.numEdges(), 12);
    EXPECT_EQ(fn.numFaceVertices(), 24);
    MIntArray counts, list;
    ASSERT_TRUE(fn.getVertices(counts, list));
    EXPECT_EQ(items(counts), std::vector<int>(6, 4));
    const std::vector<int> listValues = mayasim::values(list);
    // Only the first two faces are compared: with four corners each, they take the first eight
    // entries of the flat list.
    EXPECT_EQ(std::vector<int>(listValues.begin(), listValues.begin() + 8),
              (std::vector<int>{0, 2, 3, 1, 4, 5, 7, 6}));
    // Edges are numbered as the sides of the polygons first use them.
    int2 ends;
    ASSERT_TRUE(fn.getEdgeVertices(0, ends));
    EXPECT_EQ(ends[0], 0);
    EXPECT_EQ(ends[1], 2);
    MItMeshPolygon it(shapePath);
    MIntArray edges;
    ASSERT_TRUE(it.getEdges(edges));
    // Face 0 is visited first, so its sides 0-2, 2-3, 3-1 and 1-0 take the numbers 0 to 3 in that
    // order.
    EXPECT_EQ(items(edges), (std::vector<int>{0, 1, 2, 3}));
    it.next();
    it.next();
    // Face 1 has used 4 to 7 by now. The sides of face 2 are 0-1 (edge 3), 1-5 (new, 8), 5-4 (edge
    // 4) and 4-0 (new, 9), so a shared edge keeps its number whichever way it is walked.
    ASSERT_TRUE(it.getEdges(edges));
    EXPECT_EQ(items(edges), (std::vector<int>{3, 8, 4, 9})) << "face 2 (0 1 5 4) reuses edge 0-1 and 4-5";
    // Triangles: a fan from each polygon's first corner.
    MIntArray triCounts, triVerts;
    ASSERT_TRUE(fn.getTriangles(triCounts, triVerts));
    EXPECT_EQ(items(triCounts), std::vector<int>(6, 2));
    const std::vector<int> triValues = mayasim::values(triVerts);
    EXPECT_EQ(std::vector<int>(triValues.begin(), triValues.begin() + 6),
              (std::vector<int>{0, 2, 3, 0, 3, 1}));
    int tri[3];
    // Face 1 is 4 5 7 6, so its fan is (4, 5, 7) and (4, 7, 6). Triangle 1 is the second of these,
    // and index 2 is refused because a quad has just two.
    ASSERT_TRUE(fn.getPolygonTriangleVertices(1, 1, tri));
    EXPECT_EQ(std::vector<int>(tri, tri + 3), (std::vector<int>{4, 7, 6}));
    EXPECT_FALSE(fn.getPolygonTriangleVertices(1, 2, tri));
}

TEST_F(MeshTest, InvalidGeometryIsRefusedAndMakesNoNode) {
    // Counted before any attempt, so that a transform or shape left behind by a failed creation
    // would show up at the end.
    const size_t before = mayasim::nodeNames().size();
    MPointArray pts(3, MPoint());
    struct Case {
        std::vector<int> counts, connects;
    };
    // In order: a vertex index 5 where only three points exist, a polygon with two corners, and a
    // polygon that claims four corners while the list holds three.
    const Case cases[] = {{{3}, {0, 1, 5}}, {{2}, {0, 1}}, {{4}, {0, 1, 2}}};
    for (const Case& c : cases) {
        MFnMesh fn;
        MStatus s;
        EXPECT_TRUE(fn.create(3, 1, pts, mayasim::array<MIntArray>(c.counts),
                              mayasim::array<MIntArray>(c.connects), MObject::kNullObj, &s)
                        .isNull());
        EXPECT_EQ(s, MStatus::kInvalidParameter);
    }
    EXPECT_EQ(mayasim::nodeNames().size(), before);
}

TEST_F(MeshTest, UvSetsAssignmentsAndRefusals) {
    MFnMesh fn = mesh();
    MStringArray names;
    ASSERT_TRUE(fn.getUVSetNames(names));
    ASSERT_EQ(names.length(), 1u);
    EXPECT_EQ(names[0], MString("map1"));
    EXPECT_EQ(fn.currentUVSetName(), MString("map1"));
    EXPECT_EQ(fn.numUVs(), 8);
    MIntArray counts, ids;
    ASSERT_TRUE(fn.getAssignedUVs(counts, ids));
    EXPECT_EQ(items(counts), std::vector<int>(6, 4));
    int id = -1;
    // Corner 2 of face 1 is vertex 7, the cube's far corner; its UV id is 7 as well, and the
    // coordinates are (1, 1).
    ASSERT_TRUE(fn.getPolygonUVid(1, 2, id));
    EXPECT_EQ(id, 7);
    float u, v;
    ASSERT_TRUE(fn.getPolygonUV(1, 2, u, v));
    EXPECT_FLOAT_EQ(u, 1.f);
    EXPECT_FLOAT_EQ(v, 1.f);
    // A polygon has coordinates on all its corners or none; ids must exist.
    EXPECT_FALSE(
        fn.assignUVs(mayasim::array<MIntArray>(std::vector<int>{3, 4, 4, 4, 4, 4}), MIntArray(23, 0)));
    // The counts add up to zero, so the single id belongs to no corner and the two arrays
    // disagree.
    EXPECT_FALSE(fn.assignUVs(MIntArray(6, 0), MIntArray(1, 0)));
    // Counts and ids agree in number here, but the set has 8 coordinates, 0 to 7, so id 8 does not
    // exist.
    EXPECT_FALSE(fn.assignUVs(mayasim::array<MIntArray>(std::vector<int>{4, 0, 0, 0, 0, 0}),
                              mayasim::array<MIntArray>(std::vector<int>{0, 1, 2, 8})));
    // A second set with its own coordinates; the first is unchanged.
    const MString second = fn.createUVSetWithName("extra");
    EXPECT_EQ(second, MString("extra"));
    EXPECT_EQ(fn.createUVSetWithName("extra"), MString("extra1")) << "a taken name gets a number";
    MFloatArray us = mayasim::array<MFloatArray>(std::vector<float>{0.f, 0.5f});
    MFloatArray vs = mayasim::array<MFloatArray>(std::vector<float>{0.f, 0.25f});
    // Coordinates go in before the assignment, because assigned ids must already exist in the
    // named set.
    ASSERT_TRUE(fn.setUVs(us, vs, &second));
    // Face 0 gets coordinates and the other five faces have a count of zero, which is allowed. Its
    // four corners share ids 0 and 1, so the set still holds two coordinates.
    ASSERT_TRUE(fn.assignUVs(mayasim::array<MIntArray>(std::vector<int>{4, 0, 0, 0, 0, 0}),
                             mayasim::array<MIntArray>(std::vector<int>{0, 1, 1, 0}), &second));
    EXPECT_EQ(fn.numUVs(second), 2);
    // Without a name the current set is read. Creating a set does not make it current, so this is
    // still "map1" with its 8 coordinates.
    EXPECT_EQ(fn.numUVs(), 8);
    EXPECT_EQ(fn.getPolygonUVid(2, 0, id, &second), MStatus::kFailure) << "face 2 has no coordinates there";
    ASSERT_TRUE(fn.setCurrentUVSetName("extra"));
    EXPECT_EQ(fn.currentUVSetName(), MString("extra"));
    EXPECT_FALSE(fn.setCurrentUVSetName("missing"));
    // Clearing empties the set by name, whether or not it is the current one.
    ASSERT_TRUE(fn.clearUVs(&second));
    EXPECT_EQ(fn.numUVs(second), 0);
}

TEST_F(MeshTest, PointsInObjectAndWorldSpaceKeepSinglePrecision) {
    ASSERT_TRUE(MFnTransform(xf).setTranslation(MVector(10, 0, 0), MSpace::kTransform));
    MFnMesh fn = mesh();
    MPointArray world, object;
    ASSERT_TRUE(fn.getPoints(world, MSpace::kWorld));
    ASSERT_TRUE(fn.getPoints(object, MSpace::kObject));
    // Vertex 7 sits at x = 1 in the shape's own space, and the transform moves it by 10.
    EXPECT_DOUBLE_EQ(world[7].x, 11.0);
    EXPECT_DOUBLE_EQ(object[7].x, 1.0);
    // World space needs a path (or the matrix mesh data carries).
    MFnMesh byNode(shapePath.node());
    EXPECT_EQ(byNode.getPoints(world, MSpace::kWorld), MStatus::kInvalidParameter);
    // Vertices are kept as floats.
    ASSERT_TRUE(fn.setPoint(3, MPoint(0.1, 0.2, 0.3)));
    MPoint p;
    ASSERT_TRUE(fn.getPoint(3, p));
    // Compared exactly: 0.1 stored as a float and widened again is not the double 0.1, so a mesh
    // that kept doubles would fail here.
    EXPECT_EQ(p.x, double(0.1f));
    // Raw points are packed as three floats per vertex with no fourth component, so z of vertex 3
    // is at 3 * 3 + 2 = 11.
    EXPECT_EQ(fn.getRawPoints(nullptr)[3 * 3 + 2], 0.3f);
    // A point given in world space is taken back through the path's matrix before it is stored: 12
    // - 10 = 2 in object space.
    ASSERT_TRUE(fn.setPoint(3, MPoint(12, 0, 0), MSpace::kWorld));
    ASSERT_TRUE(fn.getPoint(3, p, MSpace::kObject));
    EXPECT_DOUBLE_EQ(p.x, 2.0);
}

TEST_F(MeshTest, VertexNormalsMatchNumpyInObjectAndWorldSpace) {
    // A 3 x 3 vertex grid with uneven heights, so that angle weighting matters.
    const double heights[9] = {0, 0.3, 0, 0.5, 1.2, 0.1, 0, 0.7, 0.2};
    MPointArray pts;
    // The integer division i / 3 picks the row before it is scaled, so rows lie at z = 0, 1.5 and
    // 3. For i = 5 the point is (2, 0.1, 1.5).
    for (int i = 0; i < 9; ++i) pts.append(MPoint(i % 3, heights[i], i / 3 * 1.5));
    MIntArray counts(4, 4);
    MIntArray connects =
        mayasim::array<MIntArray>(std::vector<int>{0, 3, 4, 1, 1, 4, 5, 2, 3, 6, 7, 4, 4, 7, 8, 5});
    MObject parent = MFnDagNode().create("transform", "tilted");
    // The parent is turned about two axes so that world normals differ from object normals and a
    // wrong order of rotation shows.
    ASSERT_TRUE(MFnTransform(parent).setRotation(MEulerRotation(0.4, 0, 0.9)));
    MFnMesh fn;
    MObject shape = fn.create(9, 4, pts, counts, connects, parent);
    // World normals need the parent's matrix, so the function set is opened on a path to the new
    // shape.
    MFnMesh onPath(pathOf(shape));
    std::ostringstream input;
    for (int i = 0; i < 9; ++i)
        input << float(pts[i].x) << " " << float(pts[i].y) << " " << float(pts[i].z) << "\n";
    // The script works out the same normals independently and prints nine numbers per vertex: the
    // plain sum of face normals, the sum weighted by corner angle, and the plain one in world
    // space. Newell's method is used because uneven heights bend the quads, so three corners would
    // not stand for the whole face. Normals go through the inverse transpose, which for this pure
    // rotation equals the rotation itself.
    const auto rows = mavotest::pythonRows(R"(
import sys, numpy as np
p = np.array([list(map(float, l.split())) for l in sys.stdin if l.strip()])
faces = [[0,3,4,1],[1,4,5,2],[3,6,7,4],[4,7,8,5]]
rot = lambda a, ax: np.array([[1,0,0],[0,np.cos(a),np.sin(a)],[0,-np.sin(a),np.cos(a)]]) if ax == 0 else \
      np.array([[np.cos(a),np.sin(a),0],[-np.sin(a),np.cos(a),0],[0,0,1]])
world = rot(0.4, 0) @ rot(0.9, 2)       # row vectors: x first, then z
plain = np.zeros((9,3)); weighted = np.zeros((9,3))
for f in faces:
    n = np.zeros(3)
    for i in range(len(f)):                # Newell
        a, b = p[f[i]], p[f[(i+1) % len(f)]]
        n += [(a[1]-b[1])*(a[2]+b[2]), (a[2]-b[2])*(a[0]+b[0]), (a[0]-b[0])*(a[1]+b[1])]
    n /= np.linalg.norm(n)
    for i, v in enumerate(f):
        e1 = p[f[(i+1) % len(f)]] - p[v]; e2 = p[f[i-1]] - p[v]
        ang = np.arccos(np.clip(e1 @ e2 / np.linalg.norm(e1) / np.linalg.norm(e2), -1, 1))
        plain[v] += n; weighted[v] += n * ang
inv_t = np.linalg.inv(world).T
for v in range(9):
    a = plain[v] / np.linalg.norm(plain[v]); b = weighted[v] / np.linalg.norm(weighted[v])
    w = a @ inv_t; w /= np.linalg.norm(w)
    print(*a, *b, *w)
)",
                                           {}, input.str());
    // Stops before the loop indexes the rows if the script printed too few.
    ASSERT_EQ(rows.size(), 9u);
    for (int v = 0; v < 9; ++v) {
        MVector plain, weighted, world;
        ASSERT_TRUE(onPath.getVertexNormal(v, false, plain));
        ASSERT_TRUE(onPath.getVertexNormal(v, true, weighted));
        // The world normal is requested unweighted, to match columns 6 to 8, which the script
        // derives from the plain normal.
        ASSERT_TRUE(onPath.getVertexNormal(v, false, world, MSpace::kWorld));
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(plain[c], rows[v][c], 1e-6) << v;
            EXPECT_NEAR(weighted[c], rows[v][3 + c], 1e-6) << v;
            EXPECT_NEAR(world[c], rows[v][6 + c], 1e-6) << v;
        }
    }
}

TEST_F(MeshTest, RaysHitTheClosestTriangleWithinTheParameterAndDirection) {
    // After the move the cube spans z = -2 to -1, with face 1 on the side nearest the ray's
    // source.
    ASSERT_TRUE(MFnTransform(xf).setTranslation(MVector(0, 0, -2), MSpace::kTransform));
    MFnMesh fn = mesh();
    MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
    MFloatPoint hit;
    float t = 0, b1 = 0, b2 = 0;
    int face = -1, tri = -1;
    // The point (0.25, 0.75) keeps off the diagonal x = y that splits both faces the ray crosses,
    // so it meets one triangle in each and the hit is unambiguous.
    const MFloatPoint source(0.25f, 0.75f, 3.f);
    ASSERT_TRUE(fn.closestIntersection(source, MFloatVector(0, 0, -2), nullptr, nullptr, false,
                                       MSpace::kWorld, 9999.9f, false, &accel, hit, &t, &face, &tri, &b1, &b2,
                                       1e-6f));
    EXPECT_FLOAT_EQ(hit.z, -1.f) << "the top face of the moved cube";
    EXPECT_FLOAT_EQ(t, 2.f) << "parameters count in direction vectors";
    EXPECT_EQ(face, 1);
    // The barycentric weights rebuild the hit from the triangle's vertices, first vertex first.
    int tv[3];
    ASSERT_TRUE(fn.getPolygonTriangleVertices(face, tri, tv));
    MPoint corner[3];
    for (int k = 0; k < 3; ++k) fn.getPoint(tv[k], corner[k], MSpace::kWorld);
    // Two weights are returned and the third is what remains of 1. In triangle (4, 7, 6) the point
    // (0.25, 0.75) has weights 0.25, 0.25 and 0.5.
    const MVector rebuilt =
        MVector(corner[0]) * b1 + MVector(corner[1]) * b2 + MVector(corner[2]) * (1 - b1 - b2);
    EXPECT_TRUE(rebuilt.isEquivalent(MVector(hit.x, hit.y, hit.z), 1e-6));
    // Too short, or the wrong way without testing both directions: no hit.
    EXPECT_FALSE(fn.closestIntersection(source, MFloatVector(0, 0, -2), nullptr, nullptr, false,
                                        MSpace::kWorld, 1.9f, false, &accel, hit, &t, &face, &tri, &b1, &b2));
    EXPECT_FALSE(fn.closestIntersection(source, MFloatVector(0, 0, 2), nullptr, nullptr, false,
                                        MSpace::kWorld, 100.f, false, &accel, hit, &t, &face, &tri, &b1,
                                        &b2));
    // With both directions allowed, a hit behind the source counts and has a negative parameter: 3
    // + 2t = -1 gives t = -2.
    ASSERT_TRUE(fn.closestIntersection(source, MFloatVector(0, 0, 2), nullptr, nullptr, false, MSpace::kWorld,
                                       100.f, true, &accel, hit, &t, &face, &tri, &b1, &b2));
    EXPECT_FLOAT_EQ(t, -2.f);
    // All hits, sorted along the ray; a face list restricts the test.
    MFloatPointArray hits;
    MFloatArray params;
    MIntArray faces;
    // The direction has length 1 here, so parameters are distances: from z = 3 to the near face at
    // -1 is 4, and to the far face at -2 is 5. The flag after the accelerator asks for sorted
    // hits, which the order of params and faces relies on.
    ASSERT_TRUE(fn.allIntersections(source, MFloatVector(0, 0, -1), nullptr, nullptr, false, MSpace::kWorld,
                                    1000.f, false, &accel, true, hits, &params, &faces, nullptr, nullptr,
                                    nullptr, 1e-5f));
    ASSERT_EQ(hits.length(), 2u);
    EXPECT_FLOAT_EQ(params[0], 4.f);
    EXPECT_FLOAT_EQ(params[1], 5.f);
    EXPECT_EQ(items(faces), (std::vector<int>{1, 0}));
    // One element with the value 0, which is a list naming face 0 and not an empty list; the near
    // face 1 is then ignored.
    MIntArray only(1, 0);
    ASSERT_TRUE(fn.allIntersections(source, MFloatVector(0, 0, -1), &only, nullptr, false, MSpace::kWorld,
                                    1000.f, false, &accel, true, hits, &params, nullptr, nullptr, nullptr,
                                    nullptr));
    EXPECT_EQ(hits.length(), 1u);
    // Just past an edge: the tolerance decides.
    const MFloatPoint edge(1.00001f, 0.5f, 3.f);
    // The ray passes 1e-5 outside the face's edge at x = 1: more than the tolerance of 1e-6, so it
    // misses, but less than the 1e-3 of the next call.
    EXPECT_FALSE(fn.closestIntersection(edge, MFloatVector(0, 0, -1), nullptr, nullptr, false, MSpace::kWorld,
                                        100.f, false, &accel, hit, &t, &face, &tri, &b1, &b2, 1e-6f));
    EXPECT_TRUE(fn.closestIntersection(edge, MFloatVector(0, 0, -1), nullptr, nullptr, false, MSpace::kWorld,
                                       100.f, false, &accel, hit, &t, &face, &tri, &b1, &b2, 1e-3f));
}

TEST_F(MeshTest, MeshDataCarriesTheWorldMatrixOfItsInstance) {
    ASSERT_TRUE(MFnTransform(xf).setTranslation(MVector(0, 5, 0), MSpace::kTransform));
    // worldMesh is an array with one element per instance of the shape; element 0 belongs to the
    // single instance under the moved transform.
    MPlug world = MFnDependencyNode(shapePath.node()).findPlug("worldMesh", true).elementByLogicalIndex(0);
    MObject data = world.asMObject();
    ASSERT_TRUE(data.hasFn(MFn::kMeshData));
    ASSERT_TRUE(data.hasFn(MFn::kMesh));
    MFnMesh onData(data);
    MPoint p;
    // No path is involved: the matrix stored with the data turns y = 1 into 6, while object space
    // below still reads 1.
    ASSERT_TRUE(onData.getPoint(6, p, MSpace::kWorld));
    EXPECT_DOUBLE_EQ(p.y, 6.0);
    ASSERT_TRUE(onData.getPoint(6, p, MSpace::kObject));
    EXPECT_DOUBLE_EQ(p.y, 1.0);
    MMatrix carried;
    ASSERT_TRUE(MFnGeometryData(data).getMatrix(carried));
    // Matrices act on row vectors, so the translation is in row 3 and column 1 of that row is y.
    EXPECT_DOUBLE_EQ(carried(3, 1), 5.0);
    MDataHandle h = world.asMDataHandle();
    EXPECT_DOUBLE_EQ(h.geometryTransformMatrix()(3, 1), 5.0);
    EXPECT_EQ(h.type(), MFnData::kMesh);
    // Here the matrix has been applied to the points themselves, so even object space reads 1 + 5
    // = 6.
    MFnMesh transformed(h.asMeshTransformed());
    ASSERT_TRUE(transformed.getPoint(6, p, MSpace::kObject));
    EXPECT_DOUBLE_EQ(p.y, 6.0) << "the transformed copy has world points";
    // The handle obtained from the plug is given back only after its last use.
    world.destructHandle(h);
    // Mesh data made by the data function set takes a mesh of its own.
    MFnMeshData dataFn;
    MObject own = dataFn.create();
    MFnMesh fn;
    MPointArray tri;
    tri.append(MPoint(0, 0, 0));
    tri.append(MPoint(1, 0, 0));
    tri.append(MPoint(0, 1, 0));
    // With a data object as the parent, create fills that object and returns it, where a transform
    // parent would receive a new shape node.
    EXPECT_TRUE(fn.create(3, 1, tri, MIntArray(1, 3), mayasim::array<MIntArray>(std::vector<int>{0, 1, 2}),
                          own) == own);
    EXPECT_EQ(MFnMesh(own).numPolygons(), 1);
}

TEST_F(MeshTest, CreasesRoundTripInEdgeOrder) {
    MFnMesh fn = mesh();
    // Given out of order to show that reading back sorts by edge id and that each value moves with
    // its edge: 2 pairs with 3.0 and 7 with 1.5.
    ASSERT_TRUE(fn.setCreaseEdges(mayasim::array<MUintArray>(std::vector<unsigned int>{7, 2}),
                                  mayasim::array<MDoubleArray>(std::vector<double>{1.5, 3.0})));
    MUintArray ids;
    MDoubleArray values;
    ASSERT_TRUE(fn.getCreaseEdges(ids, values));
    EXPECT_EQ(mayasim::values(ids), (std::vector<unsigned int>{2, 7}));
    EXPECT_EQ(mayasim::values(values), (std::vector<double>{3.0, 1.5}));
    EXPECT_FALSE(fn.setCreaseEdges(MUintArray(1, 12), MDoubleArray(1, 1.0))) << "no edge 12";
    // A crease of zero removes the edge from the list. Edges not named keep theirs, so edge 2 is
    // the one left.
    ASSERT_TRUE(fn.setCreaseEdges(MUintArray(1, 7), MDoubleArray(1, 0.0)));
    fn.getCreaseEdges(ids, values);
    EXPECT_EQ(ids.length(), 1u);
}

TEST_F(MeshTest, SubdivideFacesSplitsIntoQuadsAndRefusesBadInput) {
    MFnMesh fn = mesh();
    struct Case {
        std::vector<int> faces;
        int divisions;
    };
    // In order: no faces, no divisions, a face past the last index 5, and a negative face. The
    // polygon count after the loop shows that a refused call changes nothing.
    const Case bad[] = {{{}, 1}, {{0}, 0}, {{6}, 1}, {{-1}, 1}};
    for (const Case& c : bad)
        EXPECT_EQ(fn.subdivideFaces(mayasim::array<MIntArray>(c.faces), c.divisions),
                  MStatus::kInvalidParameter);
    EXPECT_EQ(fn.numPolygons(), 6);
    // One division turns the quad into four: 6 - 1 + 4 = 9 faces. It adds a point on each of the
    // four edges and one in the middle: 8 + 4 + 1 = 13 vertices.
    ASSERT_TRUE(fn.subdivideFaces(MIntArray(1, 0), 1));
    EXPECT_EQ(fn.numPolygons(), 9);
    EXPECT_EQ(fn.numVertices(), 13);
    // The four neighbours take the new edge points.
    MIntArray counts, list;
    fn.getVertices(counts, list);
    int fivesided = 0;
    // Each comparison adds 1 or 0. A neighbour shares one edge with face 0 and so gains one
    // corner, while the opposite face shares none and stays a quad.
    for (int c : counts) fivesided += c == 5;
    EXPECT_EQ(fivesided, 4);
    // Every division splits each quad in four again, so two of them make 4 * 4 = 16 faces in place
    // of one.
    ASSERT_TRUE(fn.subdivideFaces(MIntArray(1, 1), 2));
    EXPECT_EQ(fn.numPolygons(), 9 - 1 + 16);
}

TEST_F(MeshTest, PolygonIteratorWalksAllFacesOrAComponent) {
    MItMeshPolygon all(shapePath.node());
    EXPECT_EQ(all.count(), 6);
    all.next();
    EXPECT_EQ(all.index(), 1);
    EXPECT_EQ(all.polygonVertexCount(), 4u);
    EXPECT_EQ(all.vertexIndex(2), 7);
    // The centre is the mean of the face's corners: 0.5 in x and y, on the plane z = 1.
    EXPECT_TRUE(all.center().isEquivalent(MPoint(0.5, 0.5, 1.0), 1e-12));
    MFnSingleIndexedComponent comp;
    MObject faces = comp.create(MFn::kMeshPolygonComponent);
    // Added as 4 then 2, yet visited as 2 then 4: the component orders its elements, so the walk
    // does not follow the order of insertion.
    comp.addElement(4);
    comp.addElement(2);
    MItMeshPolygon some(shapePath, faces);
    std::vector<int> seen;
    for (; !some.isDone(); some.next()) seen.push_back(some.index());
    EXPECT_EQ(seen, (std::vector<int>{2, 4}));
}
