#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SubdTestMeshes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"
#include "YMavoSubdPatchEval.h"

namespace {

using V3 = Yvec3<float>;
using V2 = Yvec2<float>;

// One query's answer, from the partition or from trying every patch.
struct Answer {
    bool found = false;
    std::uint32_t face = 0, subFace = 0;
    V2 uv{-1, -1};
    V3 point{0, 0, 0};
    float t = 0;  // distance squared (nearest) or ray parameter
};

Answer bruteNearest(const YMavoSubd& s, const V3& query) {
    Answer a;
    const V3 q = query - s.localOrigin;
    float best = 3.4028235e38f;
    for (std::uint32_t f = 0; f < s.numFaces(); ++f) {
        for (std::uint32_t k = 0; k < s.faceCornerCount(f); ++k) {
            V2 uv;
            const V3 p = YMavoSubdPatchEval(s, f, k).nearestPointLocal(uv, q);
            const V3 d = p - q;
            const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
            if (dd < best) {
                best = dd;
                a = Answer{true, f, k, uv, p + s.localOrigin, dd};
            }
        }
    }
    return a;
}

Answer bruteRay(const YMavoSubd& s, const V3& origin, const V3& dir, float tmin, float tmax) {
    Answer a;
    const V3 o = origin - s.localOrigin;
    for (std::uint32_t f = 0; f < s.numFaces(); ++f) {
        for (std::uint32_t k = 0; k < s.faceCornerCount(f); ++k) {
            V2 uv;
            float t;
            if (YMavoSubdPatchEval(s, f, k).intersectRayLocal(uv, t, o, dir) && tmin < t && t < tmax) {
                tmax = t;
                a = Answer{true, f, k, uv, V3(0, 0, 0), t};
            }
        }
    }
    return a;
}

Answer partitionNearest(const YMavoSubdPartition& p, const V3& query) {
    Answer a;
    a.found = p.nearestPoint(a.point, a.face, a.subFace, a.uv, query);
    if (a.found) {
        const V3 d = (a.point - p.surface->localOrigin) - (query - p.surface->localOrigin);
        a.t = d.x * d.x + d.y * d.y + d.z * d.z;
    }
    return a;
}

Answer partitionRay(const YMavoSubdPartition& p, const V3& origin, const V3& dir, float tmin, float tmax) {
    Answer a;
    V2 range(tmin, tmax);
    a.found = p.intersectRay(a.face, a.subFace, a.uv, range, origin, dir);
    if (a.found) a.t = range.y;
    return a;
}

// Equal answers; a different patch is allowed only at exactly the same distance (a tie).
::testing::AssertionResult same(const Answer& got, const Answer& want) {
    if (got.found != want.found)
        return ::testing::AssertionFailure() << "found " << got.found << " vs " << want.found;
    if (!got.found) return ::testing::AssertionSuccess();
    if (got.t != want.t) return ::testing::AssertionFailure() << "distance " << got.t << " vs " << want.t;
    if (got.face == want.face && got.subFace == want.subFace && !(got.uv == want.uv))
        return ::testing::AssertionFailure() << "same patch, other (u, v)";
    return ::testing::AssertionSuccess();
}

struct Box {
    V3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
};
Box boundsOf(const subdtest::Mesh& m) {
    Box b;
    for (std::size_t i = 0; i < m.points.size(); ++i) {
        b.lo[i % 3] = std::min(b.lo[i % 3], m.points[i]);
        b.hi[i % 3] = std::max(b.hi[i % 3], m.points[i]);
    }
    return b;
}

// Meshes for the query tests, one placed far from the world origin.
std::vector<subdtest::Mesh> queryMeshes() {
    std::vector<subdtest::Mesh> meshes = {subdtest::torus(24, 16), subdtest::mixed(), subdtest::fan(7),
                                          subdtest::bicone(17), subdtest::prism15()};
    subdtest::Mesh far = subdtest::grid(12, 9, 0.6f, 31);
    for (std::size_t i = 0; i < far.points.size(); i += 3) far.points[i] += 20000.0f;
    far.name = "far grid";
    meshes.push_back(far);
    return meshes;
}

TEST(YMavoSubdPartitionTest, EmptyOrNeverUpdatedFindsNothing) {
    YMavoSubd s;
    YMavoSubdPartition p(s);
    V3 point(7, 7, 7);
    std::uint32_t face = 99, sub = 99;
    V2 uv(5, 5), range(0, 100);
    EXPECT_FALSE(p.nearestPoint(point, face, sub, uv, V3(1, 2, 3)));
    EXPECT_FALSE(p.intersectRay(face, sub, uv, range, V3(0, 0, 5), V3(0, 0, -1)));
    p.update();
    EXPECT_FALSE(p.nearestPoint(point, face, sub, uv, V3(1, 2, 3)));

    ASSERT_TRUE(s.rebuildTopology(nullptr, nullptr, 0));
    const float one[3] = {4, 5, 6};
    s.updateVertices(one, 3, one);
    p.setDirty();
    p.update();
    EXPECT_FALSE(p.nearestPoint(point, face, sub, uv, V3(1, 2, 3)));
    EXPECT_FALSE(p.intersectRay(face, sub, uv, range, V3(0, 0, 5), V3(0, 0, -1)));

    // A surface with faces but a partition not yet updated: still nothing.
    subdtest::build(s, subdtest::cube());
    p.setDirty();
    EXPECT_FALSE(p.nearestPoint(point, face, sub, uv, V3(1, 2, 3)));
    EXPECT_EQ(point, V3(7, 7, 7));
    EXPECT_EQ(face, 99u);
    EXPECT_EQ(uv, V2(5, 5));
    EXPECT_EQ(range, V2(0, 100));
    p.update();
    YSubdF1Index packed;
    EXPECT_TRUE(p.nearestPoint(point, packed, uv, V3(0.5f, 0.5f, 3)));
    EXPECT_LT(packed.face(), 6u);
}

TEST(YMavoSubdPartitionTest, NearestPointsEqualABruteForceOverAllPatches) {
    std::mt19937 rng(41);
    int queries = 0, exact = 0;
    for (const subdtest::Mesh& m : queryMeshes()) {
        YMavoSubd s;
        subdtest::build(s, m);
        YMavoSubdPartition p(s);
        p.update();
        ASSERT_EQ(p.patchBoxes.size(), s.numCorners());
        const Box b = boundsOf(m);
        std::uniform_real_distribution<float> ux(b.lo.x - 1, b.hi.x + 1), uy(b.lo.y - 1, b.hi.y + 1),
            uz(b.lo.z - 1, b.hi.z + 1);
        for (int i = 0; i < 600; ++i) {
            const V3 q(ux(rng), uy(rng), uz(rng));
            const Answer got = partitionNearest(p, q), want = bruteNearest(s, q);
            ASSERT_TRUE(same(got, want)) << m.name << " query " << i;
            exact += got.face == want.face && got.subFace == want.subFace && got.point == want.point;
            // The packed form agrees.
            YSubdF1Index packed;
            V3 point;
            V2 uv;
            ASSERT_TRUE(p.nearestPoint(point, packed, uv, q));
            EXPECT_EQ(packed, YSubdF1Index(got.face, got.subFace));
            ++queries;
        }
        // A query on a level-1 vertex shared by several patches lands on it (up to the rounding
        // of the world position).
        const V3 corner = s.vl1()[0] + s.localOrigin;
        const Answer onCorner = partitionNearest(p, corner);
        ASSERT_TRUE(onCorner.found);
        EXPECT_TRUE(same(onCorner, bruteNearest(s, corner))) << m.name;
        EXPECT_LT(std::sqrt(onCorner.t), 1e-6f * (1.0f + corner.length())) << m.name;
    }
    EXPECT_EQ(queries, 3600);
    EXPECT_GT(exact, queries * 9 / 10);
}

TEST(YMavoSubdPartitionTest, RayHitsEqualABruteForceOverAllPatches) {
    std::mt19937 rng(43);
    int queries = 0, hits = 0;
    for (const subdtest::Mesh& m : queryMeshes()) {
        YMavoSubd s;
        subdtest::build(s, m);
        YMavoSubdPartition p(s);
        p.update();
        const Box b = boundsOf(m);
        const V3 size = b.hi - b.lo;
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        auto inBox = [&](float margin) {
            return V3(b.lo.x - margin + (size.x + 2 * margin) * unit(rng),
                      b.lo.y - margin + (size.y + 2 * margin) * unit(rng),
                      b.lo.z - margin + (size.z + 2 * margin) * unit(rng));
        };
        for (int i = 0; i < 600; ++i) {
            // Rays from outside and from inside the surface's box, some along an axis, some
            // starting past tmin = 0.
            const V3 o = i % 3 ? inBox(2.0f) : inBox(0.0f);
            V3 d = inBox(0.0f) - o;
            if (i % 7 == 0) d = V3(0, 0, d.z);
            if (i % 11 == 0) d = V3(d.x, 0, 0);
            const float tmin = i % 5 == 0 ? 0.3f : 0.0f, tmax = i % 13 == 0 ? 0.8f : 1e30f;
            const Answer got = partitionRay(p, o, d, tmin, tmax), want = bruteRay(s, o, d, tmin, tmax);
            ASSERT_TRUE(same(got, want)) << m.name << " ray " << i;
            hits += got.found;
            ++queries;
        }
    }
    EXPECT_EQ(queries, 3600);
    EXPECT_GT(hits, 1000);
    EXPECT_LT(hits, queries);
}

TEST(YMavoSubdPartitionTest, ConcurrentQueriesEqualTheBruteForce) {
    // Built on one thread: the concurrency checked here (also under ThreadSanitizer, which does
    // not see OpenMP's own synchronisation) is that of the queries.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    YMavoSubd s;
    subdtest::build(s, subdtest::torus(40, 24));
    YMavoSubdPartition p(s);
    p.update();
    omp_set_num_threads(saved);

    std::mt19937 rng(47);
    std::uniform_real_distribution<float> c(-5.0f, 5.0f);
    std::vector<V3> queries(100), dirs(100);
    std::vector<Answer> nearest, rays;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        queries[i] = V3(c(rng), c(rng), c(rng) * 0.4f);
        dirs[i] = V3(c(rng), c(rng), c(rng));
        nearest.push_back(bruteNearest(s, queries[i]));
        rays.push_back(bruteRay(s, queries[i], dirs[i], 0.0f, 1e30f));
    }
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < queries.size(); ++k) {
                const std::size_t i = (k * 7 + std::size_t(t) * 53) % queries.size();
                mismatches[t] += !same(partitionNearest(p, queries[i]), nearest[i]);
                mismatches[t] += !same(partitionRay(p, queries[i], dirs[i], 0.0f, 1e30f), rays[i]);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << t;
    EXPECT_GT(std::count_if(rays.begin(), rays.end(), [](const Answer& a) { return a.found; }), 20);
}

TEST(YMavoSubdPartitionTest, UpdateIsBitIdenticalOnOneAndSixteenThreads) {
    const subdtest::Mesh m = subdtest::torus(100, 60);
    const int saved = omp_get_max_threads();
    std::vector<std::vector<Ybbox3<float>>> boxes;
    std::vector<YMavoBVH::BVHArray<YMavoBVH::Node>> nodes;
    for (int threads : {1, 16}) {
        omp_set_num_threads(threads);
        YMavoSubd s;
        subdtest::build(s, m);
        YMavoSubdPartition p(s);
        p.update();
        boxes.push_back(p.patchBoxes);
        nodes.push_back(p.bvh.nodes);
    }
    omp_set_num_threads(saved);
    ASSERT_EQ(boxes[0].size(), boxes[1].size());
    EXPECT_EQ(0, std::memcmp(boxes[0].data(), boxes[1].data(), boxes[0].size() * sizeof(Ybbox3<float>)));
    ASSERT_EQ(nodes[0].size(), nodes[1].size());
    EXPECT_EQ(0, std::memcmp(nodes[0].data(), nodes[1].data(), nodes[0].size() * sizeof(YMavoBVH::Node)));
}

}  // namespace
