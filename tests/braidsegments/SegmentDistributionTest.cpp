// Segment distribution (pinned results computed with libstdc++'s heap algorithms), exact totals,
// and the A* path search against Boost.Graph's Dijkstra over the same edge graph.
#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/Mesh.h"
#include "core/SegmentDistribution.h"
#include "mavotest/FdCapture.h"

using namespace orvo::trelix;

namespace {

// Counts go in as 99, so one that is left unwritten shows up in the result. The weights must come
// back unchanged and in their order, or count i would not belong to w[i].
std::vector<std::uint64_t> distribute(const std::vector<double>& w, std::uint64_t n) {
    std::vector<std::pair<std::uint64_t, double>> e;
    for (double x : w) e.emplace_back(99, x);
    DistributeSegmentsAmongEdges(e, n);
    std::vector<std::uint64_t> c;
    for (std::size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].second, w[i]);
        c.push_back(e[i].first);
    }
    return c;
}

TEST(SegmentDistribution, PinnedResults) {
    // Equal shares of 1.5 leave a tie, so which edges get 2 depends on the heap's order; that
    // order is what is pinned here.
    EXPECT_EQ(distribute({1, 1, 1, 1}, 6), (std::vector<std::uint64_t>{1, 2, 1, 2}));
    // Shares are 16/6, 32/6 and 8, about 2.67, 5.33 and 8.
    EXPECT_EQ(distribute({1, 2, 3}, 16), (std::vector<std::uint64_t>{3, 5, 8}));
    // The first share is only about 0.025, yet the edge ends with one segment: starting with none
    // is not final.
    EXPECT_EQ(distribute({0.01, 1, 1}, 5), (std::vector<std::uint64_t>{1, 2, 2}));
    // Shares are 16/7, about 2.29. Two apiece makes 14, and both remaining segments land on the
    // last edge.
    EXPECT_EQ(distribute({1, 1, 1, 1, 1, 1, 1}, 16), (std::vector<std::uint64_t>{2, 2, 2, 2, 2, 2, 4}));
    EXPECT_EQ(distribute({1, 2, 3}, 0), (std::vector<std::uint64_t>{0, 0, 0}));
    EXPECT_TRUE(distribute({}, 5).empty());
    // A share below 0.1 starts with none, one between 0.1 and 0.5 with one.
    EXPECT_EQ(distribute({0.05, 0.3, 9.65}, 10)[0], 0u);
    // The weights add up to 10, the number of segments, so a weight equals its share.
    EXPECT_EQ(distribute({0.05, 0.3, 9.65}, 10)[1], 1u);
    // With no weight at all there are no proportions to follow, and the first edge takes the whole
    // total.
    EXPECT_EQ(distribute({0, 0, 0}, 4), (std::vector<std::uint64_t>{4, 0, 0}));
}

TEST(SegmentDistribution, CountsAlwaysSumToTheTotal) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> u(0, 1);
    for (int r = 0; r < 2000; ++r) {
        std::vector<double> w(1 + rng() % 20);
        // About one weight in five is below 0.001, which mixes near-zero shares with ordinary
        // ones.
        for (double& x : w) x = rng() % 5 == 0 ? 0.001 * u(rng) : u(rng);
        // The total runs from 0 to 99, so it can be smaller than the number of edges.
        const std::uint64_t n = rng() % 100;
        const auto c = distribute(w, n);
        std::uint64_t s = 0;
        for (auto x : c) s += x;
        ASSERT_EQ(s, n) << r;
    }
}

/// A perturbed grid of triangles, optionally with a second, separate grid beside it.
Mesh grid(int n, bool twoPieces, std::mt19937& rng) {
    // Vertices lie one unit apart, so shifts of at most 0.3 keep neighbours at least 0.4 apart and
    // no edge has zero length.
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    Mesh m;
    for (int piece = 0; piece < (twoPieces ? 2 : 1); ++piece) {
        // Taken before the piece adds its vertices: with n = 4 the second piece starts at 25 and
        // shares no vertex with the first.
        const std::uint32_t base = static_cast<std::uint32_t>(m.numVertices());
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) m.vertices.insert(m.vertices.end(), {i + u(rng) + 100.0 * piece, j + u(rng), u(rng)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // For n = 4, base 0, j = 1, i = 2 the cell's corners are a = 7, b = 8, c = 12, d =
                // 13.
                const std::uint32_t a = base + j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                m.triangles.insert(m.triangles.end(), {a, b, d, a, d, c});
            }
    }
    // Needs the finished vertices and triangles; the path search returns false on a mesh without
    // edge data.
    EXPECT_TRUE(m.computeEdgeData());
    return m;
}

/// A half-edge code that starts at vertex v.
std::uint32_t codeAt(const Mesh& m, std::uint32_t v) {
    // The first corner found will do, since the tests compare vertices and not half-edges. Grid
    // vertices all belong to some triangle, so the final return is not reached for them.
    for (std::size_t t = 0; t < m.numTriangles(); ++t)
        for (std::uint32_t k = 0; k < 3; ++k)
            if (m.triangles[3 * t + k] == v) return HalfEdge(static_cast<std::uint32_t>(t), k);
    return 0;
}

TEST(MeshPathSearch, ShortestAsBoostDijkstra) {
    std::mt19937 rng(5);
    const Mesh m = grid(20, false, rng);
    using G = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, double>>;
    G g(m.numVertices());
    auto len = [&](std::uint32_t a, std::uint32_t b) {
        const double* p = &m.vertices[3 * a];
        const double* q = &m.vertices[3 * b];
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
    };
    for (std::size_t t = 0; t < m.numTriangles(); ++t)
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = m.triangles[3 * t + k], b = m.triangles[3 * t + (k + 1) % 3];
            // An edge shared by two triangles is added twice with the same length, which leaves
            // the shortest distances unchanged.
            boost::add_edge(a, b, len(a, b), g);
        }
    // Heap and path are reused by all queries, so what one search leaves behind must not affect
    // the next.
    Heap<double, unsigned long> heap;
    std::vector<std::uint32_t> path;
    for (int q = 0; q < 30; ++q) {
        const std::uint32_t va = rng() % m.numVertices(), vb = rng() % m.numVertices();
        std::vector<double> d(m.numVertices());
        boost::dijkstra_shortest_paths(g, va, boost::distance_map(d.data()));
        mavotest::FdCapture out(1);
        ASSERT_TRUE(FindPathOnMesh(path, heap, codeAt(m, va), codeAt(m, vb), m));
        EXPECT_EQ(out.finish(), "A* " + std::to_string(va) + " to " + std::to_string(vb) + ": " +
                                    std::to_string(path.size()) + " vertices\n");
        ASSERT_EQ(path.front(), va);
        ASSERT_EQ(path.back(), vb);
        double l = 0;
        for (std::size_t i = 1; i < path.size(); ++i) l += len(path[i - 1], path[i]);
        // Lengths are compared, not vertices, so an equally short route passes. The tolerance is
        // relative above length 1 and absolute below it.
        EXPECT_NEAR(l, d[vb], 1e-9 * std::max(1.0, d[vb])) << q;
    }
}

TEST(MeshPathSearch, SameVertexDisconnectedAndNoEdgeData) {
    std::mt19937 rng(6);
    const Mesh m = grid(4, true, rng);
    Heap<double, unsigned long> heap;
    std::vector<std::uint32_t> path;
    {
        mavotest::FdCapture out(1);
        ASSERT_TRUE(FindPathOnMesh(path, heap, codeAt(m, 3), codeAt(m, 3), m));
        EXPECT_EQ(path, std::vector<std::uint32_t>{3});
        out.finish();
    }
    {
        mavotest::FdCapture out(1);
        // Pieces of 25 vertices put 0 in the first and 30 in the second, with no edge between
        // them.
        EXPECT_FALSE(FindPathOnMesh(path, heap, codeAt(m, 0), codeAt(m, 30), m));
        EXPECT_EQ(out.finish(), "A*: could not find path from vertex 0 to vertex 30\n");
    }
    // The triangles stay, so half-edge codes taken from m still fit the copy.
    Mesh bare = m;
    bare.edges.clear();
    bare.triangleEdges.clear();
    mavotest::FdCapture out(1);
    EXPECT_FALSE(FindPathOnMesh(path, heap, codeAt(m, 0), codeAt(m, 5), bare));
    // Silence tells this early refusal from a search that ran and found nothing, which prints a
    // line.
    EXPECT_EQ(out.finish(), "");
}

TEST(MeshPathSearch, HeapKeepsHandles) {
    Heap<double, unsigned long> h;
    std::mt19937 rng(2);
    std::vector<double> keys;
    for (int i = 0; i < 200; ++i) {
        keys.push_back(double(rng() % 1000));
        // Handles count up from 0 in push order, which lets keys be indexed by handle below.
        EXPECT_EQ(h.push(keys.back()), static_cast<unsigned long>(i));
    }
    for (int i = 0; i < 200; i += 3) {
        // Keys only grow here, and the copy in keys must follow for the comparison after the pops.
        keys[i] += 500;
        h.raise(i, keys[i]);
    }
    double last = 1e300;
    while (!h.empty()) {
        // The entry is copied, so handle is still usable after the pop.
        const auto [k, handle] = h.top();
        EXPECT_EQ(k, keys[handle]);
        // The largest key comes out first, so the sequence may repeat a key but not rise.
        EXPECT_LE(k, last);
        last = k;
        h.pop();
        EXPECT_FALSE(h.queued(handle));
    }
}

}  // namespace
