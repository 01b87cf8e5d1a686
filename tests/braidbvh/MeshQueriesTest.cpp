// Mesh queries: closest points against CGAL's AABB tree on a 200k-triangle sphere, the sign and
// on-surface rules, ray crossings against a brute-force test of every triangle, the plane clamp
// and segment projection.
#include <gtest/gtest.h>

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/BVH.h"
#include "core/Mesh.h"
#include "core/MeshQueries.h"

using namespace orvo::trelix;

namespace {

using K = CGAL::Simple_cartesian<double>;
using Tri = K::Triangle_3;
using Primitive = CGAL::AABB_triangle_primitive<K, std::vector<Tri>::iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

/// A UV sphere of radius r, triangles facing outwards.
Mesh sphere(int rings, int segments, double r) {
    Mesh m;
    for (int i = 0; i <= rings; ++i)
        for (int s = 0; s < segments; ++s) {
            const double th = M_PI * i / rings, ph = 2 * M_PI * s / segments;
            m.vertices.insert(m.vertices.end(),
                              {r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th)});
        }
    for (int i = 0; i < rings; ++i)
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t a = i * segments + s, b = i * segments + (s + 1) % segments, c = a + segments,
                                d = b + segments;
            m.triangles.insert(m.triangles.end(), {a, c, d, a, d, b});
        }
    return m;
}

TEST(MeshQueries, ClosestPointsAgreeWithCgal) {
    const Mesh m = sphere(250, 400, 1.0);  // 200,000 triangles
    ASSERT_EQ(m.numTriangles(), 200000u);
    BVH bvh;
    BVHBuildFromMesh(bvh, m, 16);
    std::vector<Tri> tris;
    for (std::size_t t = 0; t < m.numTriangles(); ++t) {
        auto P = [&](int c) {
            const double* v = &m.vertices[3 * m.triangles[3 * t + c]];
            return K::Point_3(v[0], v[1], v[2]);
        };
        tris.emplace_back(P(0), P(1), P(2));
    }
    Tree tree(tris.begin(), tris.end());
    tree.accelerate_distance_queries();
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> u(-1.6, 1.6);
    // 10^5 queries where the build is optimised; the unoptimised sanitizer build, where CGAL's
    // templates run tens of times slower, checks a tenth of them within its time limit.
#ifdef NDEBUG
    const int numQueries = 100000;
#else
    const int numQueries = 10000;
#endif
    int onSurface = 0;
    for (int q = 0; q < numQueries; ++q) {
        double p[3] = {u(rng), u(rng), u(rng)};
        if (q % 10 == 0) {  // some right on the surface
            const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            for (double& x : p) x /= l;
        }
        double dir[3];
        std::uint32_t tri = 0;
        const double d = PointToMeshDistance(dir, p, m, bvh, &tri);
        const K::Point_3 cp = tree.closest_point(K::Point_3(p[0], p[1], p[2]));
        const double cd = std::sqrt(CGAL::squared_distance(cp, K::Point_3(p[0], p[1], p[2])));
        double closest[3];
        for (int k = 0; k < 3; ++k) closest[k] = p[k] - d * dir[k];
        const double r2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        if (cd * cd >= 1e-6) {
            ASSERT_NEAR(std::fabs(d), cd, 1e-12) << q;
            // Outside the sphere the normal side: positive.
            if (r2 > 1.0 + 1e-6) {
                EXPECT_GT(d, 0.0);
            }
            if (r2 < 0.99) {
                EXPECT_LT(d, 0.0);
            }
            EXPECT_NEAR(closest[0], cp.x(), 1e-9);
            EXPECT_NEAR(closest[1], cp.y(), 1e-9);
            EXPECT_NEAR(closest[2], cp.z(), 1e-9);
        } else {
            ++onSurface;
            // Within 1e-3: the triangle's unit normal and the tiny signed offset along it.
            EXPECT_NEAR(std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 1.0, 1e-12);
            EXPECT_LE(std::fabs(d), cd + 1e-12);
        }
        EXPECT_NEAR(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2], 1.0, 1e-12);
    }
    EXPECT_GT(onSurface, numQueries / 20);
}

TEST(MeshQueries, RayCrossingsEqualBruteForce) {
    const Mesh m = sphere(30, 50, 2.0);
    BVH bvh;
    BVHBuildFromMesh(bvh, m, 16);
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int q = 0; q < 2000; ++q) {
        const double o[3] = {u(rng) * 0.5, u(rng) * 0.5, u(rng) * 0.5};
        double d[3] = {u(rng), u(rng), u(rng)};
        // Brute force over every triangle, the same crossing test.
        double bestAhead = std::numeric_limits<double>::max(), bestBehind = -std::numeric_limits<double>::max();
        for (std::size_t t = 0; t < m.numTriangles(); ++t) {
            double a[3], b[3], c[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = m.vertices[3 * m.triangles[3 * t] + k] - o[k];
                b[k] = m.vertices[3 * m.triangles[3 * t + 1] + k] - o[k];
                c[k] = m.vertices[3 * m.triangles[3 * t + 2] + k] - o[k];
            }
            auto crs = [](double* r, const double* x, const double* y) {
                r[0] = x[1] * y[2] - x[2] * y[1];
                r[1] = x[2] * y[0] - x[0] * y[2];
                r[2] = x[0] * y[1] - x[1] * y[0];
            };
            auto dt = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
            double bc[3], ad[3], ab[3];
            crs(bc, b, c);
            const double A = dt(a, bc);
            if (A == 0) continue;
            crs(ad, a, d);
            crs(ab, a, b);
            const double s0 = dt(d, bc) / A, s1 = dt(c, ad) / A, s2 = dt(d, ab) / A;
            if (!((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))) continue;
            const double tt = 1.0 / (s0 + s1 + s2);
            if (tt > 0) bestAhead = std::min(bestAhead, tt);
            if (tt < 0) bestBehind = std::max(bestBehind, tt);
        }
        double t[2] = {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        std::uint64_t tris[2];
        double uv[2][2];
        const int mask = ComputeRayMeshIntersection(tris, uv, t, o, d, m, bvh);
        ASSERT_EQ((mask & 2) != 0, bestAhead < std::numeric_limits<double>::max()) << q;
        ASSERT_EQ((mask & 1) != 0, bestBehind > -std::numeric_limits<double>::max()) << q;
        if (mask & 2) {
            EXPECT_EQ(t[1], bestAhead);
        }
        if (mask & 1) {
            EXPECT_EQ(t[0], bestBehind);
        }
    }
}

TEST(MeshQueries, ClampAndProjection) {
    const double V0[3] = {0, 0, 0}, V1[3] = {1, 0, 0}, V2[3] = {0, 1, 0};
    const double plane[4] = {1, 0, 0, -0.5};  // x >= 0.5
    double uv[2] = {0.1, 0.1};
    EXPECT_TRUE(ClampPointOnTriangleToPositivePlane(uv, plane, V0, V1, V2));
    EXPECT_NEAR(uv[0], 0.5, 1e-15);
    double inside[2] = {0.7, 0.1};
    EXPECT_TRUE(ClampPointOnTriangleToPositivePlane(inside, plane, V0, V1, V2));
    EXPECT_EQ(inside[0], 0.7);
    const double never[4] = {0, 0, 1, -1};
    double uv2[2] = {0.2, 0.2};
    EXPECT_FALSE(ClampPointOnTriangleToPositivePlane(uv2, never, V0, V1, V2));
    EXPECT_EQ(uv2[0], 0.2);
    // A chord of the sphere dropped onto it.
    const Mesh m = sphere(60, 120, 1.0);
    BVH bvh;
    BVHBuildFromMesh(bvh, m, 16);
    const double p0[3] = {1, 0, 0}, p1[3] = {0, 1, 0};
    double out[9][3];
    ProjectSegmentOnMesh(out, 9, p0, p1, m, bvh, nullptr);
    for (auto& o : out) EXPECT_NEAR(std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]), 1.0, 2e-3);
}

// Every sign pattern of the plane at the corners with a corner on each side, against the zero line
// clipped to the triangle by its three half-planes: a point on the negative side lands on that
// clipped line where it is nearest in (u, v), both coordinates checked.
TEST(MeshQueries, ClampOntoThePlaneForEveryCornerCase) {
    const double V0[3] = {0, 0, 0}, V1[3] = {1, 0, 0}, V2[3] = {0, 1, 0};
    // Plane values at V0, V1, V2; one row per code (l < 0) + 2 (m < 0) + 4 (k < 0) from 1 to 6.
    const double corners[6][3] = {{-0.7, 0.4, 0.9},  {0.6, -0.5, 0.8}, {-0.3, -0.6, 0.5},
                                  {0.5, 0.7, -0.9},  {-0.4, 0.3, -0.8}, {0.8, -0.2, -0.6}};
    for (int c = 0; c < 6; ++c) {
        const double l = corners[c][0], m = corners[c][1], k = corners[c][2];
        ASSERT_EQ((l < 0) + 2 * (m < 0) + 4 * (k < 0), c + 1);
        const double plane[4] = {m - l, k - l, 0, l};
        // The zero line p0 + s t and the range of s inside u >= 0, v >= 0, u + v <= 1.
        const double n[2] = {m - l, k - l}, nn = n[0] * n[0] + n[1] * n[1];
        const double p0[2] = {-l * n[0] / nn, -l * n[1] / nn}, t[2] = {-n[1], n[0]};
        double lo = -1e300, hi = 1e300;
        auto keep = [&](double a, double b) {  // a + b s >= 0
            if (b > 0) lo = std::max(lo, -a / b);
            else if (b < 0) hi = std::min(hi, -a / b);
        };
        keep(p0[0], t[0]);
        keep(p0[1], t[1]);
        keep(1 - p0[0] - p0[1], -t[0] - t[1]);
        ASSERT_LT(lo, hi) << c;
        int tried = 0;
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; i + j <= 20; ++j) {
                double uv[2] = {i / 20.0, j / 20.0};
                if (l + uv[0] * n[0] + uv[1] * n[1] >= 0) continue;
                const double s = std::clamp(((uv[0] - p0[0]) * t[0] + (uv[1] - p0[1]) * t[1]) / nn, lo, hi);
                const double want[2] = {p0[0] + s * t[0], p0[1] + s * t[1]};
                ASSERT_TRUE(ClampPointOnTriangleToPositivePlane(uv, plane, V0, V1, V2)) << c;
                EXPECT_NEAR(uv[0], want[0], 1e-12) << "case " << c + 1 << " at " << i << " " << j;
                EXPECT_NEAR(uv[1], want[1], 1e-12) << "case " << c + 1 << " at " << i << " " << j;
                ++tried;
            }
        EXPECT_GT(tried, 5) << c;
    }
}

}  // namespace
