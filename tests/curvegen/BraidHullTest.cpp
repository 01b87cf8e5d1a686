// The braid hull: its layout, and its OBJ read back by CGAL as one consistently oriented polygon mesh
// open at ring 0.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/boost/graph/IO/polygon_mesh_io.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>

#include <fstream>
#include <set>

#include "Ybraid.h"
#include "YbraidHull.h"
#include "mavotest/TempDir.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

Ynunbsc bentCurve() {
    const Yvec3<double> cvs[] = {{0, 0, 0}, {3, 0.5, 0}, {6, -0.5, 1}, {10, 0, 2}};
    const double knots[] = {0, 0, 0, 1, 1, 1};
    return Ynunbsc(cvs, knots, 4, 3);
}

void setUpBraid(Ybraid& b, float portion) {
    const Ynunbsc c = bentCurve();
    b.setInputCurve(c);
    b.setBraidParams(float(c.chordlengthperspan(32)) * portion, 1.0f, false, 0.0f);
    b.setStrandParams(3, 1.0f, 30.0f, 1.0f, 0.5f, 0.0f, false);
    b.setUpVector(0, 1, 0);
    b.setUpSqueeze({{0.0f, {1.0f, YsplineAttr::Linear}}, {1.0f, {0.5f, YsplineAttr::Linear}}});
}

YbraidHullOptions defaults(const Ybraid& b) {
    YbraidHullOptions o;
    o.halfWidth = 0.5f * b.strandScale;
    o.halfHeight = o.halfWidth;
    return o;
}

}  // namespace

TEST(BraidHull, DefaultLayout) {
    Ybraid b;
    setUpBraid(b, 1.0f);
    ASSERT_TRUE(b.compute()) << b.error();
    YbraidHullMesh m;
    std::string why;
    ASSERT_TRUE(yBraidHull(b, defaults(b), m, why)) << why;
    EXPECT_EQ(36u, m.points.size());
    EXPECT_EQ(33u, m.faceCounts.size());
    EXPECT_EQ(132u, m.faceConnects.size());
    // The one cap closes the end ring and comes first.
    EXPECT_EQ((std::vector<int>{32, 33, 34, 35}), std::vector<int>(m.faceConnects.begin(), m.faceConnects.begin() + 4));
    for (int i = 0; i <= 8; ++i)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(float(i) / 8.0f, m.v[std::size_t(4 * i + c)]);
            EXPECT_FLOAT_EQ(float(c) / 3.0f, m.u[std::size_t(4 * i + c)]);
        }
    // The hull follows the whole curve, even when only part of it is braided.
    Ybraid half;
    setUpBraid(half, 0.5f);
    ASSERT_TRUE(half.compute());
    YbraidHullMesh hm;
    ASSERT_TRUE(yBraidHull(half, defaults(half), hm, why)) << why;
    Yvec3<double> end = 0.25 * (hm.points[32] + hm.points[33] + hm.points[34] + hm.points[35]);
    EXPECT_NEAR(0.0, (end - Yvec3<double>(10, 0, 2)).length(), 1e-6);
    // Internal faces: a cap at every ring but ring 0.
    YbraidHullOptions inner = defaults(b);
    inner.internalFaces = true;
    ASSERT_TRUE(yBraidHull(b, inner, m, why));
    EXPECT_EQ(8u + 32u, m.faceCounts.size());
    for (std::size_t f = 0; f < 8; ++f)
        EXPECT_NE(0, m.faceConnects[4 * f]);
    // Taper: the last ring shrinks by the tail scale.
    YbraidHullOptions taper = defaults(b);
    YbraidHullMesh plain, tapered;
    ASSERT_TRUE(yBraidHull(b, taper, plain, why));
    taper.taper = true;
    ASSERT_TRUE(yBraidHull(b, taper, tapered, why));
    EXPECT_NEAR(0.5 * (plain.points[34] - plain.points[32]).length(), (tapered.points[34] - tapered.points[32]).length(), 1e-6);
    EXPECT_NEAR((plain.points[2] - plain.points[0]).length(), (tapered.points[2] - tapered.points[0]).length(), 1e-6);
}

TEST(BraidHull, ObjIsAnOrientedMeshOpenAtRingZero) {
    Ybraid b;
    setUpBraid(b, 1.0f);
    ASSERT_TRUE(b.compute());
    YbraidHullMesh m;
    std::string why;
    ASSERT_TRUE(yBraidHull(b, defaults(b), m, why)) << why;
    mavotest::TempDir dir;
    const std::string path = dir.path() + "/hull.obj";
    {
        std::ofstream obj(path);
        obj.precision(17);
        for (const auto& p : m.points)
            obj << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
        std::size_t at = 0;
        for (int n : m.faceCounts) {
            obj << 'f';
            for (int k = 0; k < n; ++k)
                obj << ' ' << m.faceConnects[at + std::size_t(k)] + 1;
            at += std::size_t(n);
            obj << '\n';
        }
    }
    Mesh mesh;
    ASSERT_TRUE(CGAL::IO::read_polygon_mesh(path, mesh));  // refuses soups that are not an oriented mesh
    EXPECT_TRUE(mesh.is_valid());
    EXPECT_EQ(36u, mesh.number_of_vertices());
    EXPECT_EQ(33u, mesh.number_of_faces());
    std::vector<Mesh::Halfedge_index> cycles;
    CGAL::Polygon_mesh_processing::extract_boundary_cycles(mesh, std::back_inserter(cycles));
    ASSERT_EQ(1u, cycles.size());
    std::set<unsigned> ring;
    for (auto h : CGAL::halfedges_around_face(cycles[0], mesh))
        ring.insert(unsigned(mesh.target(h)));
    EXPECT_EQ((std::set<unsigned>{0, 1, 2, 3}), ring);
}

TEST(BraidHull, BraidsWithoutSamplesOrLengthGiveNoHull) {
    Ybraid never;
    YbraidHullMesh m;
    std::string why;
    EXPECT_FALSE(yBraidHull(never, YbraidHullOptions(), m, why));
    EXPECT_NE(std::string::npos, why.find("not been computed"));
    Ybraid b;
    setUpBraid(b, 1.0f);
    ASSERT_TRUE(b.compute());
    YbraidHullOptions none = defaults(b);
    none.segments = 0;
    EXPECT_FALSE(yBraidHull(b, none, m, why));
    EXPECT_TRUE(m.points.empty());
}
