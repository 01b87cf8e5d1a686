// Paint meshes from strand roots: the surface's control mesh with roots inserted, kept Delaunay.
#include <gtest/gtest.h>

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include "YMavoFur.h"
#include "YMavoMsgRouting.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "YmPaintMesh.h"

#include <Eigen/Dense>

#include <vector>

namespace {

// The fixture holds a groom with five vertices per strand on a small flat surface. A test calls
// grow to add strands, then builds the paint mesh from the groom and compares it with the
// surface's limit positions and the strand roots.
class PaintMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        yMavoAttachMessageRouting();
        // A flat 3 x 2 grid of quads in the y = 0 plane: 12 control vertices, 6 faces.
        std::vector<double> points;
        // Points are laid out row by row along x, so the vertex at (x, z) has index z * 4 + x.
        for (int z = 0; z <= 2; ++z)
            for (int x = 0; x <= 3; ++x) points.insert(points.end(), {double(x), 0.0, double(z)});
        std::vector<std::uint32_t> counts, indices;
        for (std::uint32_t z = 0; z < 2; ++z)
            for (std::uint32_t x = 0; x < 3; ++x) {
                const std::uint32_t v = z * 4 + x;
                counts.push_back(4);
                // Starts at the corner with the lowest x and z and goes along z first, which turns
                // the faces towards +y. Face 4, at x = 1 and z = 1, has v = 5 and the corners 5,
                // 9, 10, 6.
                indices.insert(indices.end(), {v, v + 4, v + 5, v + 1});
            }
        YMavoSubd& subd = m_fur.subd();
        // The order matters: the topology fixes how many vertices there are, the positions fill
        // them, and the limit positions are computed from those.
        ASSERT_TRUE(subd.rebuildTopology(counts.data(), indices.data(), counts.size()));
        subd.updateVertices(points.data(), 3, static_cast<const double*>(nullptr));
        subd.updateLimitVertices();
    }
    void TearDown() override { yMavoDetachMessageRouting(); }

    // Roots inside face 4 (x in 1..2, z in 1..2) and face 0, in a fixed order.
    void grow(int count) {
        for (int s = 0; s < count; ++s) {
            const float x = 1.1f + 0.08f * float(s), z = s % 2 ? 1.2f + 0.07f * float(s) : 0.3f + 0.05f * float(s);
            // Even strands lie in the row z 0..1 and odd ones in z 1..2. Strand 0 is at (1.1, 0.3)
            // in face 1 and strand 1 at (1.18, 1.27) in face 4. With ten strands x gets no further
            // than 1.82; face 2 would come in at strand 12, where x is 2.06.
            const std::uint32_t face = s % 2 ? 4u : (x < 2.0f ? 1u : 2u);
            std::vector<YMavoVertex> v(5);
            // Vertex 0 is the root at y = 0 on the surface, and the strand rises straight up to y
            // = 0.8.
            for (int i = 0; i < 5; ++i) v[std::size_t(i)].position = Yvec3<float>(x, 0.2f * float(i), z);
            ASSERT_NE(m_fur.addStrand(v, YSubdF1Index(face, 0), Yvec2<double>(0, 0), Yvec2<float>(0, 0), 0x1B, 1, 1),
                      nullptr);
        }
    }

    mayasim::Session m_session;
    // Declared after the session, so it is destroyed before it.
    YMavoFur m_fur{nullptr, 5};
};

TEST_F(PaintMeshTest, NoFractionIsTheTriangulatedControlMesh) {
    grow(10);
    // A negative fraction has to behave like zero and insert no roots.
    for (double fraction : {0.0, -2.0}) {
        YMavoMesh::Mesh mesh;
        ASSERT_TRUE(YmPaintMesh::BuildPaintTriangles(m_fur, fraction, mesh));
        EXPECT_EQ(mesh.numVertices(), 12u);
        // Six quads, each split into two triangles.
        ASSERT_EQ(mesh.numTriangles(), 12u);
        // Face 0 has corners 0, 4, 5, 1: triangles (0, 4, 5) and (0, 5, 1).
        EXPECT_EQ(std::vector<std::uint32_t>(mesh.triangles.begin(), mesh.triangles.begin() + 6),
                  (std::vector<std::uint32_t>{0, 4, 5, 0, 5, 1}));
        const YMavoSubd& subd = m_fur.subd();
        // The limit positions are stored behind the hull vertices and the level-1 points in the
        // same array, so both counts have to be skipped.
        const std::size_t limit = subd.numHullVertices() + subd.numLevel1Points();
        // Compared for exact equality, because the positions should be copied and not recomputed.
        for (std::size_t i = 0; i < 12; ++i)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(mesh.position(i)[c], (&subd.vertices[limit + i].x)[c]);
    }
}

TEST_F(PaintMeshTest, TheShareOfRootsRoundsHalfUpAndStaysDelaunay) {
    grow(10);
    struct Case {
        double fraction;
        std::size_t inserted;
    };
    // Of ten roots, 0.25 gives 2.5 and rounds up to 3, while 0.24 gives 2.4 and rounds down to 2.
    // A fraction above 1 is capped at all ten.
    for (const Case& c : {Case{0.25, 3}, Case{0.24, 2}, Case{1.0, 10}, Case{7.0, 10}}) {
        SCOPED_TRACE(c.fraction);
        YMavoMesh::Mesh mesh;
        ASSERT_TRUE(YmPaintMesh::BuildPaintTriangles(m_fur, c.fraction, mesh));
        ASSERT_EQ(mesh.numVertices(), 12 + c.inserted);
        for (std::size_t s = 0; s < c.inserted; ++s) {
            // Roots are taken from the first strand on and appended behind the 12 control
            // vertices, so strand s becomes vertex 12 + s.
            const Yvec3<float>& root = m_fur.strand(s)->vertices()[0];
            EXPECT_EQ(mesh.position(12 + s)[0], root.x);
            EXPECT_EQ(mesh.position(12 + s)[2], root.z);
        }
        // Empty circumcircles in the mesh's plane, checked with Eigen's determinant.
        for (std::size_t t = 0; t < mesh.numTriangles(); ++t) {
            const std::uint32_t* tri = &mesh.triangles[3 * t];
            for (std::size_t v = 0; v < mesh.numVertices(); ++v) {
                // A triangle's own corners lie on its circle and would give a determinant of about
                // zero.
                if (v == tri[0] || v == tri[1] || v == tri[2]) continue;
                Eigen::Matrix3d m;
                for (int k = 0; k < 3; ++k) {
                    const double dx = mesh.position(tri[k])[0] - mesh.position(v)[0];
                    const double dz = mesh.position(tri[k])[2] - mesh.position(v)[2];
                    // This is the in-circle determinant with the tested vertex moved to the
                    // origin. For a counterclockwise triangle it is positive when that vertex lies
                    // inside the circle.
                    m.row(k) << dx, dz, dx * dx + dz * dz;
                }
                // Orientation in (x, z) decides the sign of "inside".
                Eigen::Matrix2d o;
                o << mesh.position(tri[1])[0] - mesh.position(tri[0])[0], mesh.position(tri[1])[2] - mesh.position(tri[0])[2],
                    mesh.position(tri[2])[0] - mesh.position(tri[0])[0], mesh.position(tri[2])[2] - mesh.position(tri[0])[2];
                // A clockwise triangle reverses the sign, so it is turned back here. The triangle
                // (0, 4, 5) of the plain mesh, with corners (0,0), (0,1), (1,1), has orientation
                // -1 and needs this.
                const double side = m.determinant() * (o.determinant() > 0 ? 1.0 : -1.0);
                // The corners of a grid square share one circle, so values of zero are legitimate.
                // The small margin also absorbs float rounding.
                EXPECT_LE(side, 1e-5) << "vertex " << v << " inside the circle of triangle " << t;
            }
        }
    }
}

TEST_F(PaintMeshTest, TheMayaMeshIsInWorldSpace) {
    grow(4);
    // The translation stands in row 3, as the matrix is applied to row vectors.
    m_fur.surfaceMatrix()(3, 0) = 1.0;
    m_fur.surfaceMatrix()(3, 1) = 2.0;
    m_fur.surfaceMatrix()(3, 2) = 3.0;
    YMavoMesh::Mesh local;
    // Built from the same groom with the same fraction, so its vertices match those of the Maya
    // mesh by index.
    ASSERT_TRUE(YmPaintMesh::BuildPaintTriangles(m_fur, 0.5, local));
    const MObject made = YmPaintMesh::CreatePaintMeshFromStrandRoots(m_fur, 0.5, nullptr);
    ASSERT_FALSE(made.isNull());
    MDagPath path;
    MDagPath::getAPathTo(made, path);
    path.extendToShape();
    MFnMesh fn(path);
    ASSERT_EQ(std::size_t(fn.numVertices()), local.numVertices());
    EXPECT_EQ(std::size_t(fn.numPolygons()), local.numTriangles());
    MPointArray points;
    // Reads object space, which ignores any transform above the shape. The offset (1, 2, 3) must
    // therefore be in the points themselves.
    fn.getPoints(points, MSpace::kObject);
    for (unsigned i = 0; i < points.length(); ++i) {
        EXPECT_NEAR(points[i].x, local.position(i)[0] + 1.0, 1e-6);
        EXPECT_NEAR(points[i].y, local.position(i)[1] + 2.0, 1e-6);
        EXPECT_NEAR(points[i].z, local.position(i)[2] + 3.0, 1e-6);
    }
}

// The surface of this groom is never built. Asking for all the roots must still end in false and a
// null object.
TEST(PaintMeshWithoutSurfaceTest, AGroomWithoutASurfaceGivesNoMesh) {
    mayasim::Session session;
    YMavoFur fur{nullptr, 5};
    YMavoMesh::Mesh mesh;
    EXPECT_FALSE(YmPaintMesh::BuildPaintTriangles(fur, 1.0, mesh));
    EXPECT_TRUE(YmPaintMesh::CreatePaintMeshFromStrandRoots(fur, 1.0, nullptr).isNull());
}

}  // namespace
