// The braid triangle mesh: sizing, edge data against a brute-force pairing of half-edges, vertex
// fans, bounds and OBJ export.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/Mesh.h"
#include "mavotest/FdCapture.h"
#include "mavotest/TempDir.h"

using orvo::trelix::HalfEdge;
using orvo::trelix::HalfEdgeCorner;
using orvo::trelix::HalfEdgeTriangle;
using orvo::trelix::Mesh;

namespace {

Mesh meshOf(const std::vector<std::uint32_t>& tris, std::size_t numVertices) {
    Mesh m;
    m.setNumVertices(numVertices);
    m.triangles = tris;
    return m;
}

/// A closed torus of nu x nv quads, each split along one diagonal (alternating), consistently
/// oriented; the triangles are shuffled so that no order of the builder is assumed.
Mesh torus(std::uint32_t nu, std::uint32_t nv, unsigned seed) {
    std::vector<std::uint32_t> tris;
    auto at = [&](std::uint32_t i, std::uint32_t j) { return (i % nu) * nv + (j % nv); };
    for (std::uint32_t i = 0; i < nu; ++i)
        for (std::uint32_t j = 0; j < nv; ++j) {
            const std::uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if ((i + j) % 2)
                tris.insert(tris.end(), {a, b, c, a, c, d});
            else
                tris.insert(tris.end(), {a, b, d, b, c, d});
        }
    std::vector<std::array<std::uint32_t, 3>> t(tris.size() / 3);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = {tris[3 * i], tris[3 * i + 1], tris[3 * i + 2]};
    std::mt19937 rng(seed);
    std::shuffle(t.begin(), t.end(), rng);
    // Rotate the corners of some triangles too: the same triangle, another corner 0.
    for (std::size_t i = 0; i < t.size(); ++i)
        std::rotate(t[i].begin(), t[i].begin() + rng() % 3, t[i].end());
    tris.clear();
    for (auto& x : t) tris.insert(tris.end(), x.begin(), x.end());
    return meshOf(tris, std::size_t(nu) * nv);
}

/// Edge data worked out by grouping every half-edge by its vertex pair, ordered as the edge data
/// promises: pairs ascending, within a pair by corner then triangle, paired two by two, an odd one
/// out on its own with code 0.
void expectEdgeDataMatchesBruteForce(const Mesh& m) {
    const std::size_t n = m.numTriangles();
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::pair<std::uint32_t, std::uint32_t>>>
        groups;
    for (std::uint32_t t = 0; t < n; ++t)
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t a = m.triangles[3 * t + k], b = m.triangles[3 * t + (k + 1) % 3];
            groups[{std::min(a, b), std::max(a, b)}].push_back({k, t});
        }
    std::vector<std::uint32_t> triangleEdges(3 * n, 0xFFFFFFFFu), edges;
    for (auto& g : groups) {
        auto& hs = g.second;
        std::sort(hs.begin(), hs.end());
        std::size_t i = 0;
        for (; i + 1 < hs.size(); i += 2) {
            const std::uint32_t e = static_cast<std::uint32_t>(edges.size());
            triangleEdges[3 * hs[i].second + hs[i].first] = e;
            triangleEdges[3 * hs[i + 1].second + hs[i + 1].first] = e;
            edges.push_back(HalfEdge(hs[i].second, hs[i].first) ^
                            HalfEdge(hs[i + 1].second, hs[i + 1].first));
        }
        if (i < hs.size()) {
            triangleEdges[3 * hs[i].second + hs[i].first] = static_cast<std::uint32_t>(edges.size());
            edges.push_back(0);
        }
    }
    EXPECT_EQ(m.triangleEdges, triangleEdges);
    EXPECT_EQ(m.edges, edges);
}

std::vector<std::uint32_t> neighbourVertices(const Mesh& m, std::uint32_t h) {
    std::vector<std::uint32_t> codes, out;
    m.getVertexNeighbours(codes, h);
    for (std::uint32_t c : codes) out.push_back(m.triangles[3 * HalfEdgeTriangle(c) + HalfEdgeCorner(c)]);
    return out;
}

}  // namespace

TEST(BraidMesh, SizingKeepsValuesAndFollowsEdgeDataPresence) {
    Mesh m;
    EXPECT_EQ(m.numVertices(), 0u);
    m.setNumVertices(2);
    m.vertices = {1, 2, 3, 4, 5, 6};
    m.setNumVertices(3);
    EXPECT_EQ(m.vertices, (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0, 0}));
    m.setNumVertices(1);
    EXPECT_EQ(m.vertices, (std::vector<double>{1, 2, 3}));

    // Without edge data the corner-edge array stays empty; with it, it follows the triangles.
    m.setNumTriangles(2);
    EXPECT_EQ(m.triangles.size(), 6u);
    EXPECT_TRUE(m.triangleEdges.empty());
    m.setNumEdges(3);
    EXPECT_EQ(m.edges, (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_TRUE(m.hasEdgeData());
    m.setNumTriangles(4);
    EXPECT_EQ(m.triangles.size(), 12u);
    EXPECT_EQ(m.triangleEdges.size(), 12u);
}

TEST(BraidMesh, SingleTriangleHasThreeBoundaryEdgesInVertexPairOrder) {
    // Corner 0 runs 2->0 (pair 0,2), corner 1 runs 0->1 (pair 0,1), corner 2 runs 1->2 (pair 1,2).
    Mesh m = meshOf({2, 0, 1}, 3);
    ASSERT_TRUE(m.computeEdgeData());
    EXPECT_EQ(m.edges, (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_EQ(m.triangleEdges, (std::vector<std::uint32_t>{1, 0, 2}));
    expectEdgeDataMatchesBruteForce(m);
}

TEST(BraidMesh, SharedEdgeCodeLeadsAcrossBothWays) {
    // Triangles (0,1,2) and (2,1,3) share 1-2: corner 1 of the first, corner 0 of the second.
    Mesh m = meshOf({0, 1, 2, 2, 1, 3}, 4);
    ASSERT_TRUE(m.computeEdgeData());
    ASSERT_EQ(m.edges.size(), 5u);
    const std::uint32_t a = HalfEdge(0, 1), b = HalfEdge(1, 0);
    const std::uint32_t code = m.edges[m.triangleEdges[1]];
    EXPECT_EQ(m.triangleEdges[1], m.triangleEdges[3]);
    EXPECT_NE(code, 0u);
    EXPECT_EQ(a ^ code, b);
    EXPECT_EQ(b ^ code, a);
    expectEdgeDataMatchesBruteForce(m);
}

TEST(BraidMesh, ThirdHalfEdgeOnOnePairIsAnEdgeOfItsOwn) {
    // Three triangles on the pair (0, 1): corners 0, 0 and 1 of triangles 0, 1, 2. Sorted by corner
    // then triangle, the half-edges of triangles 0 and 1 pair up and triangle 2's stands alone.
    Mesh m = meshOf({0, 1, 2, 1, 0, 3, 4, 0, 1}, 5);
    ASSERT_TRUE(m.computeEdgeData());
    const std::uint32_t e01 = m.triangleEdges[0];
    EXPECT_EQ(m.triangleEdges[3], e01);
    EXPECT_EQ(m.edges[e01], HalfEdge(0, 0) ^ HalfEdge(1, 0));
    const std::uint32_t lone = m.triangleEdges[3 * 2 + 1];
    EXPECT_NE(lone, e01);
    EXPECT_EQ(m.edges[lone], 0u);
    expectEdgeDataMatchesBruteForce(m);
}

TEST(BraidMesh, EdgeDataOfClosedAndOpenMeshesMatchesBruteForce) {
    for (unsigned seed : {1u, 2u, 3u}) {
        Mesh m = torus(7, 5, seed);
        ASSERT_TRUE(m.computeEdgeData());
        expectEdgeDataMatchesBruteForce(m);
        // A closed manifold: every edge has two sides, E = 3T / 2, and each side leads to the other.
        EXPECT_EQ(m.edges.size(), 3 * m.numTriangles() / 2);
        for (std::uint32_t t = 0; t < m.numTriangles(); ++t)
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::uint32_t h = HalfEdge(t, k), o = h ^ m.edges[m.triangleEdges[3 * t + k]];
                ASSERT_LT(HalfEdgeTriangle(o), m.numTriangles());
                EXPECT_EQ(m.triangles[3 * t + k],
                          m.triangles[3 * HalfEdgeTriangle(o) + (HalfEdgeCorner(o) + 1) % 3]);
                EXPECT_EQ(m.triangles[3 * t + (k + 1) % 3],
                          m.triangles[3 * HalfEdgeTriangle(o) + HalfEdgeCorner(o)]);
            }
    }
    // An open strip with a few triangles removed from a torus has boundary edges of code 0.
    Mesh open = torus(6, 6, 9);
    open.triangles.resize(open.triangles.size() - 3 * 5);
    ASSERT_TRUE(open.computeEdgeData());
    expectEdgeDataMatchesBruteForce(open);
    EXPECT_NE(std::count(open.edges.begin(), open.edges.end(), 0u), 0);
}

TEST(BraidMesh, DegenerateCornerOnVertexZeroStillGetsAnEdge) {
    // Triangle 0 corner 0 runs 0->0: its packed key is 0, which must not be taken for "no key".
    Mesh m = meshOf({0, 0, 1, 1, 0, 2}, 3);
    ASSERT_TRUE(m.computeEdgeData());
    for (std::uint32_t e : m.triangleEdges) EXPECT_LT(e, m.edges.size());
    expectEdgeDataMatchesBruteForce(m);
}

TEST(BraidMesh, EdgeDataIsRefusedBeyondItsLimits) {
    Mesh m = meshOf({0, 1, std::uint32_t(Mesh::MaxEdgeDataVertices)}, Mesh::MaxEdgeDataVertices + 1);
    m.edges = {7};  // stale data from before must not survive a refusal
    mavotest::FdCapture err(2);
    EXPECT_FALSE(m.computeEdgeData());
    const std::string text = err.finish();
    EXPECT_EQ(text.rfind("[Trelix] ", 0), 0u) << text;
    EXPECT_TRUE(m.edges.empty());
    EXPECT_TRUE(m.triangleEdges.empty());
    // The largest vertex inside the limit is fine.
    Mesh ok = meshOf({0, 1, std::uint32_t(Mesh::MaxEdgeDataVertices - 1)}, Mesh::MaxEdgeDataVertices);
    EXPECT_TRUE(ok.computeEdgeData());
    EXPECT_EQ(ok.edges.size(), 3u);
    // An empty mesh has no edges and that is no failure.
    Mesh empty;
    EXPECT_TRUE(empty.computeEdgeData());
    EXPECT_TRUE(empty.edges.empty());
}

TEST(BraidMesh, InteriorVertexFanIsComplete) {
    Mesh m = torus(6, 8, 4);
    ASSERT_TRUE(m.computeEdgeData());
    std::map<std::uint32_t, std::set<std::uint32_t>> adjacent;
    std::map<std::uint32_t, std::size_t> incident;
    for (std::size_t t = 0; t < m.numTriangles(); ++t)
        for (int k = 0; k < 3; ++k) {
            adjacent[m.triangles[3 * t + k]].insert(m.triangles[3 * t + (k + 1) % 3]);
            adjacent[m.triangles[3 * t + (k + 1) % 3]].insert(m.triangles[3 * t + k]);
            ++incident[m.triangles[3 * t + k]];
        }
    for (std::uint32_t t = 0; t < m.numTriangles(); ++t)
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t v = m.triangles[3 * t + k];
            const std::vector<std::uint32_t> nb = neighbourVertices(m, HalfEdge(t, k));
            // One entry per incident triangle, each neighbour once, consecutive entries adjacent.
            ASSERT_EQ(nb.size(), incident[v]);
            EXPECT_EQ(std::set<std::uint32_t>(nb.begin(), nb.end()), adjacent[v]);
            for (std::size_t i = 0; i < nb.size(); ++i)
                EXPECT_TRUE(adjacent[nb[i]].count(nb[(i + 1) % nb.size()])) << v;
        }
}

TEST(BraidMesh, BoundaryVertexFanWalksForwardThenBackward) {
    // Three triangles around vertex 0, open between 1 and 4. From the middle triangle the forward
    // walk reaches 2 then 1 (boundary), the backward walk then 3 and 4.
    Mesh m = meshOf({0, 1, 2, 0, 2, 3, 0, 3, 4}, 5);
    ASSERT_TRUE(m.computeEdgeData());
    EXPECT_EQ(neighbourVertices(m, HalfEdge(1, 0)), (std::vector<std::uint32_t>{2, 1, 3, 4}));
    // From the first triangle: forward at once to the boundary, then the whole fan backward.
    EXPECT_EQ(neighbourVertices(m, HalfEdge(0, 0)), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    // A boundary corner that is not the fan's centre: vertex 2 of triangle 0.
    EXPECT_EQ(neighbourVertices(m, HalfEdge(0, 2)), (std::vector<std::uint32_t>{0, 3, 1}));
}

TEST(BraidMesh, NeighbourWalkStaysInsideTheMesh) {
    Mesh m = meshOf({0, 1, 2, 0, 2, 3}, 4);
    std::vector<std::uint32_t> out = {42};
    m.getVertexNeighbours(out, HalfEdge(0, 0));  // no edge data
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(m.computeEdgeData());
    m.getVertexNeighbours(out, HalfEdge(2, 0));  // no such triangle
    EXPECT_TRUE(out.empty());
    m.getVertexNeighbours(out, 3u << 30);  // corner 3 does not exist
    EXPECT_TRUE(out.empty());

    // Inconsistently oriented fans (second triangle flipped) and a non-manifold pair: the walk ends.
    Mesh flipped = meshOf({0, 1, 2, 0, 3, 2, 0, 3, 4, 0, 4, 1}, 5);
    ASSERT_TRUE(flipped.computeEdgeData());
    for (std::uint32_t t = 0; t < 4; ++t) {
        flipped.getVertexNeighbours(out, HalfEdge(t, 0));
        EXPECT_LE(out.size(), 2 * flipped.numTriangles() + 2);
    }
    Mesh fins = meshOf({0, 1, 2, 1, 0, 3, 0, 1, 4, 1, 0, 5}, 6);
    ASSERT_TRUE(fins.computeEdgeData());
    for (std::uint32_t t = 0; t < 4; ++t)
        for (std::uint32_t k = 0; k < 3; ++k) {
            fins.getVertexNeighbours(out, HalfEdge(t, k));
            EXPECT_LE(out.size(), 2 * fins.numTriangles() + 2);
        }
}

TEST(BraidMesh, BoundingBox) {
    Mesh empty;
    double lo[3], hi[3];
    empty.computeBBox(lo, hi);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(lo[a], 1.7976931348623157e308);
        EXPECT_EQ(hi[a], -1.7976931348623157e308);
    }
    Mesh m;
    m.vertices = {1, -2, 3, -4, 5, 0.5, 2, 2, -7};
    m.computeBBox(lo, hi);
    EXPECT_EQ(std::vector<double>(lo, lo + 3), (std::vector<double>{-4, -2, -7}));
    EXPECT_EQ(std::vector<double>(hi, hi + 3), (std::vector<double>{2, 5, 3}));
}

TEST(BraidMesh, ObjExportWritesVerticesThenOneBasedFaces) {
    mavotest::TempDir dir;
    Mesh m;
    m.vertices = {0, 0, 0, 1, 0, 0, 0, 1.5, -2};
    m.triangles = {0, 1, 2};
    const std::string path = dir.file("tri.obj");
    ASSERT_TRUE(orvo::trelix::ExportMeshOBJ(path.c_str(), m));
    EXPECT_EQ(mavotest::readFile(path),
              "v 0.000000 0.000000 0.000000\nv 1.000000 0.000000 0.000000\nv 0.000000 1.500000 -2.000000\n"
              "f 1 2 3\n");
    // A path that cannot be opened writes nothing; a device that refuses the bytes is a failure too.
    EXPECT_FALSE(orvo::trelix::ExportMeshOBJ(dir.file("no/such/folder/x.obj").c_str(), m));
    EXPECT_FALSE(orvo::trelix::ExportMeshOBJ("/dev/full", m));
    EXPECT_FALSE(orvo::trelix::ExportMeshOBJ(nullptr, m));
}
