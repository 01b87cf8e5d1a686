// Building braid meshes from polygon buffers: triangulation order and winding, and clipping by a
// per-vertex mask checked against a numpy reference (areas of the clipped regions, cut points on
// the half-value line, shared cut vertices).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Mesh.h"
#include "mavotest/FdCapture.h"
#include "mavotest/Process.h"

using orvo::trelix::Mesh;

namespace {

using Tri = std::vector<std::uint32_t>;

std::vector<Tri> trianglesOf(const Mesh& m) {
    std::vector<Tri> out;
    for (std::size_t t = 0; t < m.numTriangles(); ++t)
        out.push_back({m.triangles[3 * t], m.triangles[3 * t + 1], m.triangles[3 * t + 2]});
    return out;
}

double signedAreaXY(const Mesh& m) {
    double a = 0;
    for (std::size_t t = 0; t < m.numTriangles(); ++t) {
        const double* p = &m.vertices[3 * m.triangles[3 * t]];
        const double* q = &m.vertices[3 * m.triangles[3 * t + 1]];
        const double* r = &m.vertices[3 * m.triangles[3 * t + 2]];
        a += 0.5 * ((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1]));
    }
    return a;
}

/// The region above one half, worked out in numpy for each polygon: a quad is clipped as a whole
/// (Sutherland-Hodgman against the linearly interpolated value along its sides), any other polygon
/// per triangle of its fan, over which the value is linear. Prints per polygon: signed xy area,
/// kept vertex count, cut count, then the cut points sorted.
const char* kClipReference = R"PY(
import sys, numpy as np
def cross(p, q, cp, cq):
    t = (cp - 0.5) / (cp - cq)
    return p + t * (q - p)
def clip(poly, vals):
    out = []
    n = len(poly)
    for i in range(n):
        p, q, cp, cq = poly[i], poly[(i + 1) % n], vals[i], vals[(i + 1) % n]
        if cp > 0.5: out.append(p)
        if (cp > 0.5) != (cq > 0.5): out.append(cross(p, q, cp, cq))
    return out
def area(poly):
    a = 0.0
    for i in range(len(poly)):
        p, q = poly[i], poly[(i + 1) % len(poly)]
        a += 0.5 * (p[0] * q[1] - q[0] * p[1])
    return a
lines = sys.stdin.read().split('\n')
i = 0
while i < len(lines) and lines[i].strip():
    n, rev, nclip = map(int, lines[i].split()); i += 1
    pts, vals = [], []
    for k in range(n):
        x, y, z, c = lines[i].split(); i += 1
        pts.append(np.array([float(x), float(y), float(z)]))
        c = float(c)
        vals.append(c if (k < nclip and not np.isnan(c)) else 0.0)
    kept = sum(1 for k in range(n) if k < nclip and vals[k] > 0.5)
    order = list(range(n))[::-1] if rev else list(range(n))
    polys = [order] if n == 4 else [[order[0], order[k + 1], order[k + 2]] for k in range(n - 2)]
    total, cuts = 0.0, {}
    for poly in polys:
        total += area(clip([pts[k] for k in poly], [vals[k] for k in poly]))
        for j in range(len(poly)):
            a, b = poly[j], poly[(j + 1) % len(poly)]
            if (vals[a] > 0.5) != (vals[b] > 0.5):
                lo, hi = min(a, b), max(a, b)
                cuts[(lo, hi)] = cross(pts[lo], pts[hi], vals[lo], vals[hi])
    pts_out = sorted(tuple(c) for c in cuts.values())
    row = [total, kept, len(pts_out)] + [v for p in pts_out for v in p]
    print(' '.join(repr(float(v)) for v in row))
)PY";

struct Polygon {
    std::vector<double> xyz;  // 3 per corner
    std::vector<double> clip;
    std::size_t numClip;
    bool reverse;
};

std::vector<std::vector<double>> cutPointsOf(const Mesh& m, std::size_t kept) {
    std::vector<std::vector<double>> pts;
    for (std::size_t v = kept; v < m.numVertices(); ++v)
        pts.push_back({m.vertices[3 * v], m.vertices[3 * v + 1], m.vertices[3 * v + 2]});
    std::sort(pts.begin(), pts.end());
    return pts;
}

/// Every index inside the vertex list, no placeholder left.
void expectWellFormed(const Mesh& m) {
    for (std::uint32_t e : m.triangles) EXPECT_LT(e, m.numVertices());
    EXPECT_TRUE(m.edges.empty());
    EXPECT_TRUE(m.triangleEdges.empty());
}

}  // namespace

TEST(BraidMeshBuild, NoPolygonsGiveNoTriangles) {
    Mesh m;
    m.vertices = {1, 2, 3};
    m.triangles = {0, 0, 0};
    m.buildTrianglesFromBuffers(nullptr, nullptr, 0, false);
    EXPECT_TRUE(m.triangles.empty());
    EXPECT_EQ(m.vertices.size(), 3u);

    const double clip[2] = {1.0, 1.0};
    const double pos[6] = {0, 0, 0, 1, 1, 1};
    m.buildFromBuffers(nullptr, nullptr, 0, clip, 2, pos, 2, 3, false);
    EXPECT_TRUE(m.triangles.empty());
    EXPECT_EQ(m.vertices, (std::vector<double>{0, 0, 0, 1, 1, 1}));
}

TEST(BraidMeshBuild, TrianglesFillFromTheBackQuadsFromTheFront) {
    const std::uint32_t triCounts[3] = {3, 3, 3};
    const std::uint32_t triIdx[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    Mesh m;
    m.buildTrianglesFromBuffers(triCounts, triIdx, 3, false);
    EXPECT_EQ(trianglesOf(m), (std::vector<Tri>{{6, 7, 8}, {3, 4, 5}, {0, 1, 2}}));
    m.buildTrianglesFromBuffers(triCounts, triIdx, 3, true);
    EXPECT_EQ(trianglesOf(m), (std::vector<Tri>{{8, 7, 6}, {5, 4, 3}, {2, 1, 0}}));

    // A triangle, a quad, a pentagon: the quad's pair first, then the others from the back.
    const std::uint32_t counts[3] = {3, 4, 5};
    const std::uint32_t idx[12] = {0, 1, 2, 10, 11, 12, 13, 20, 21, 22, 23, 24};
    m.buildTrianglesFromBuffers(counts, idx, 3, false);
    EXPECT_EQ(
        trianglesOf(m),
        (std::vector<Tri>{{10, 11, 12}, {12, 13, 10}, {20, 23, 24}, {20, 22, 23}, {20, 21, 22}, {0, 1, 2}}));
    m.buildTrianglesFromBuffers(counts, idx, 3, true);
    EXPECT_EQ(
        trianglesOf(m),
        (std::vector<Tri>{{13, 12, 11}, {11, 10, 13}, {24, 21, 20}, {24, 22, 21}, {24, 23, 22}, {2, 1, 0}}));
}

TEST(BraidMeshBuild, ShortPolygonsMakeNothingAndKeepTheRestInStep) {
    // Polygons of fewer than three corners would make a negative number of triangles; they are
    // passed over with their indices, so the polygons after them still read their own.
    const std::uint32_t counts[4] = {2, 3, 0, 4};
    const std::uint32_t idx[9] = {7, 8, 0, 1, 2, 3, 4, 5, 6};
    Mesh m;
    m.buildTrianglesFromBuffers(counts, idx, 4, false);
    EXPECT_EQ(trianglesOf(m), (std::vector<Tri>{{3, 4, 5}, {5, 6, 3}, {0, 1, 2}}));
    const std::uint32_t one[1] = {1};
    m.buildTrianglesFromBuffers(one, idx, 1, false);
    EXPECT_TRUE(m.triangles.empty());
}

TEST(BraidMeshBuild, FanTriangulationPreservesAreaAndWindingAgainstScipy) {
    // Convex polygons of 3 to 9 corners on circles; scipy's convex hull gives each polygon's area.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::uint32_t> counts, idx;
    std::vector<double> xy;
    std::ostringstream in;
    for (int p = 0; p < 40; ++p) {
        const std::uint32_t n = 3 + p % 7;
        std::vector<double> ang;
        for (std::uint32_t k = 0; k < n; ++k) ang.push_back(6.283185307179586 * u(rng));
        std::sort(ang.begin(), ang.end());
        const double cx = 10 * u(rng), cy = 10 * u(rng), r = 0.5 + u(rng);
        counts.push_back(n);
        in << n;
        for (double a : ang) {
            idx.push_back(static_cast<std::uint32_t>(xy.size() / 2));
            xy.push_back(cx + r * std::cos(a));
            xy.push_back(cy + r * std::sin(a));
            in.precision(17);
            in << ' ' << xy[xy.size() - 2] << ' ' << xy.back();
        }
        in << '\n';
    }
    const auto ref = mavotest::pythonRows(R"PY(
import sys, numpy as np
from scipy.spatial import ConvexHull
for line in sys.stdin:
    v = line.split()
    if not v: continue
    n = int(v[0]); pts = np.array([float(x) for x in v[1:]]).reshape(n, 2)
    print(repr(ConvexHull(pts).volume))
)PY",
                                          {}, in.str());
    ASSERT_EQ(ref.size(), counts.size());
    for (bool reverse : {false, true}) {
        Mesh m;
        m.buildTrianglesFromBuffers(counts.data(), idx.data(), counts.size(), reverse);
        ASSERT_EQ(m.numTriangles(), idx.size() - 2 * counts.size());
        // Give each triangle back to its polygon by its vertices and sum the signed areas.
        std::vector<double> area(counts.size(), 0.0);
        std::vector<std::size_t> polygonOf(xy.size() / 2);
        for (std::size_t p = 0, off = 0; p < counts.size(); off += counts[p++])
            for (std::uint32_t k = 0; k < counts[p]; ++k) polygonOf[idx[off + k]] = p;
        for (const Tri& t : trianglesOf(m)) {
            const double* a = &xy[2 * t[0]];
            const double* b = &xy[2 * t[1]];
            const double* c = &xy[2 * t[2]];
            const double s = 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
            EXPECT_EQ(polygonOf[t[1]], polygonOf[t[0]]);
            EXPECT_EQ(polygonOf[t[2]], polygonOf[t[0]]);
            // Counter-clockwise polygons give counter-clockwise triangles, reversed ones clockwise.
            EXPECT_GE(reverse ? -s : s, -1e-12);
            area[polygonOf[t[0]]] += s;
        }
        for (std::size_t p = 0; p < counts.size(); ++p)
            EXPECT_NEAR(reverse ? -area[p] : area[p], ref[p][0], 1e-9 * (1 + ref[p][0])) << p;
    }
}

TEST(BraidMeshBuild, DefaultMeshIsAClosedOutwardOctahedron) {
    Mesh m;
    m.vertices.assign(30, 5.0);
    m.triangles = {1, 2, 3};
    m.edges = {3, 4};
    m.triangleEdges = {0, 1, 1};
    orvo::trelix::MakeDefaultMesh(m);
    EXPECT_EQ(m.vertices,
              (std::vector<double>{-0.1, 0, 0, 0.1, 0, 0, 0, -0.1, 0, 0, 0.1, 0, 0, 0, -0.1, 0, 0, 0.1}));
    ASSERT_EQ(m.numTriangles(), 8u);
    EXPECT_EQ(trianglesOf(m).front(), (Tri{0, 5, 3}));
    EXPECT_EQ(trianglesOf(m).back(), (Tri{0, 4, 2}));
    // The former mesh's edge data is gone.
    EXPECT_TRUE(m.edges.empty());
    EXPECT_TRUE(m.triangleEdges.empty());
    // Each face's normal points away from the centre; every edge has two sides.
    for (const Tri& t : trianglesOf(m)) {
        const double* a = &m.vertices[3 * t[0]];
        const double* b = &m.vertices[3 * t[1]];
        const double* c = &m.vertices[3 * t[2]];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                     v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double nrm[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
        EXPECT_GT(
            nrm[0] * (a[0] + b[0] + c[0]) + nrm[1] * (a[1] + b[1] + c[1]) + nrm[2] * (a[2] + b[2] + c[2]),
            0.0);
    }
    ASSERT_TRUE(m.computeEdgeData());
    EXPECT_EQ(m.edges.size(), 12u);
    EXPECT_EQ(std::count(m.edges.begin(), m.edges.end(), 0u), 0);
}

TEST(BraidMeshClip, ClipBoundsKeepOrDropEverything) {
    // Two quads and a triangle over six vertices.
    const std::uint32_t counts[3] = {4, 4, 3};
    const std::uint32_t idx[11] = {0, 1, 4, 3, 1, 2, 5, 4, 0, 4, 5};
    std::vector<double> pos;
    for (int v = 0; v < 6; ++v) pos.insert(pos.end(), {double(v % 3), double(v / 3), 0.25 * v});
    Mesh m;
    const std::vector<double> none = {0.5, 0.2, 0.0, std::nan(""), 0.5, -1.0};
    m.buildFromBuffers(counts, idx, 3, none.data(), 6, pos.data(), 6, 3, false);
    EXPECT_TRUE(m.triangles.empty());
    EXPECT_TRUE(m.vertices.empty());

    const std::vector<double> all = {1, 0.75, 0.51, 2, 0.9, 1};
    m.buildFromBuffers(counts, idx, 3, all.data(), 6, pos.data(), 6, 3, false);
    EXPECT_EQ(m.vertices, pos);
    EXPECT_EQ(trianglesOf(m), (std::vector<Tri>{{0, 1, 4}, {4, 3, 0}, {1, 2, 5}, {5, 4, 1}, {0, 4, 5}}));

    // Clip values for the first five vertices only: vertex 5 is outside, as is anything at 0.5.
    const std::vector<double> shortList = {1, 1, 1, 1, 1};
    m.buildFromBuffers(counts, idx, 3, shortList.data(), 5, pos.data(), 6, 3, false);
    expectWellFormed(m);
    // The second quad cuts 2-5 and 4-5, the triangle 0-5 and 4-5: three cut vertices in pair order,
    // each halfway, since the missing value counts as 0.
    ASSERT_EQ(m.numVertices(), 5u + 3u);
    EXPECT_EQ(std::vector<double>(m.vertices.begin() + 15, m.vertices.end()),
              (std::vector<double>{1, 0.5, 0.625, 2, 0.5, 0.875, 1.5, 1, 1.125}));
}

TEST(BraidMeshClip, OneCornerInsideCutsAtEdgeMidpoints) {
    const std::uint32_t counts[1] = {3};
    const std::uint32_t idx[3] = {0, 1, 2};
    const double pos[9] = {0, 0, 0, 2, 0, 0, 0, 4, 2};
    const double clip[3] = {1.0, 0.0, 0.0};
    Mesh m;
    m.buildFromBuffers(counts, idx, 1, clip, 3, pos, 3, 3, false);
    EXPECT_EQ(m.vertices, (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 2, 1}));
    EXPECT_EQ(trianglesOf(m), (std::vector<Tri>{{0, 1, 2}}));
}

TEST(BraidMeshClip, OppositeCornersMakeAHexagonAndPairsComeFirst) {
    // A unit square with corners 0 and 2 inside, then a triangle with one corner inside.
    const std::uint32_t counts[2] = {3, 4};
    const std::uint32_t idx[7] = {4, 5, 6, 0, 1, 2, 3};
    const double pos[21] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 0, 6, 5, 0, 5, 6, 0};
    const double clip[7] = {1, 0, 1, 0, 1, 0, 0};
    Mesh m;
    m.buildFromBuffers(counts, idx, 2, clip, 7, pos, 7, 3, false);
    expectWellFormed(m);
    // Kept 0, 2, 4 -> 0, 1, 2; the cut vertices follow in order of their vertex pairs.
    ASSERT_EQ(m.numVertices(), 3u + 6u);
    // Pairs (0,1) (0,3) (1,2) (2,3) (4,5) (4,6) -> 3..8.
    EXPECT_EQ(cutPointsOf(m, 3).size(), 6u);
    EXPECT_EQ(std::vector<double>(m.vertices.begin() + 9, m.vertices.end()),
              (std::vector<double>{0.5, 0, 0, 0, 0.5, 0, 1, 0.5, 0, 0.5, 1, 0, 5.5, 5, 0, 5, 5.5, 0}));
    // Hexagon A=0, B=1, C=2, D=3: (cutAB, cutBC, C), (C, A, cutAB), (cutCD, cutDA, A), (A, C, cutCD);
    // the triangle from the clipped fan comes last although it was made first.
    EXPECT_EQ(trianglesOf(m), (std::vector<Tri>{{3, 5, 1}, {1, 0, 3}, {6, 4, 0}, {0, 1, 6}, {2, 7, 8}}));
    EXPECT_NEAR(signedAreaXY(m), 0.75 + 0.125, 1e-15);
}

TEST(BraidMeshClip, SharedCutEdgeGetsOneVertex) {
    // Two quads side by side sharing edge 1-4, which the clip line crosses.
    const std::uint32_t counts[2] = {4, 4};
    const std::uint32_t idx[8] = {0, 1, 4, 3, 1, 2, 5, 4};
    std::vector<double> pos;
    for (int v = 0; v < 6; ++v) pos.insert(pos.end(), {double(v % 3), double(v / 3), 0.0});
    const double clip[6] = {1, 1, 1, 0, 0, 0};
    Mesh m;
    m.buildFromBuffers(counts, idx, 2, clip, 6, pos.data(), 6, 3, false);
    expectWellFormed(m);
    // Kept 0, 1, 2 and one cut vertex per crossed edge: 0-3, 1-4, 2-5.
    ASSERT_EQ(m.numVertices(), 6u);
    ASSERT_TRUE(m.computeEdgeData());
    // Two rectangles glued along the cut vertex of 1-4: one interior edge pair per quad plus the
    // glued edge, nothing left open inside.
    EXPECT_EQ(std::count_if(m.edges.begin(), m.edges.end(), [](std::uint32_t c) { return c != 0; }), 3);
    EXPECT_NEAR(signedAreaXY(m), 1.0, 1e-15);
}

TEST(BraidMeshClip, ClippedPolygonsMatchTheNumpyReference) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Polygon> polys;
    for (int p = 0; p < 400; ++p) {
        Polygon poly;
        const std::uint32_t n = p % 3 == 0 ? 4 : 3 + rng() % 6;
        std::vector<double> ang;
        for (std::uint32_t k = 0; k < n; ++k) ang.push_back(6.283185307179586 * u(rng));
        std::sort(ang.begin(), ang.end());
        for (double a : ang) {
            const double x = std::cos(a), y = std::sin(a);
            poly.xyz.insert(poly.xyz.end(), {x, y, 0.3 * x - 0.2 * y + 1.0});
            // Values straddling one half, some exactly on it, the odd NaN.
            const unsigned r = rng() % 16;
            poly.clip.push_back(r == 0 ? 0.5 : r == 1 ? std::nan("") : r == 2 ? 1.0 : u(rng));
        }
        poly.numClip = rng() % 5 == 0 ? n - 1 : n;
        poly.reverse = rng() % 2 == 0;
        polys.push_back(poly);
    }
    std::ostringstream in;
    in.precision(17);
    for (const Polygon& p : polys) {
        const std::size_t n = p.clip.size();
        in << n << ' ' << int(p.reverse) << ' ' << p.numClip << '\n';
        for (std::size_t k = 0; k < n; ++k)
            in << p.xyz[3 * k] << ' ' << p.xyz[3 * k + 1] << ' ' << p.xyz[3 * k + 2] << ' '
               << (std::isnan(p.clip[k]) ? std::string("nan") : std::to_string(p.clip[k])) << '\n';
    }
    // The reference reads the values as printed; the mesh gets the same ones.
    for (Polygon& p : polys)
        for (double& c : p.clip)
            if (!std::isnan(c)) c = std::stod(std::to_string(c));
    const auto ref = mavotest::pythonRows(kClipReference, {}, in.str());
    ASSERT_EQ(ref.size(), polys.size());
    for (std::size_t i = 0; i < polys.size(); ++i) {
        const Polygon& p = polys[i];
        const std::uint32_t n = static_cast<std::uint32_t>(p.clip.size());
        std::vector<std::uint32_t> idx(n);
        for (std::uint32_t k = 0; k < n; ++k) idx[k] = k;
        Mesh m;
        m.buildFromBuffers(&n, idx.data(), 1, p.clip.data(), p.numClip, p.xyz.data(), n, 3, p.reverse);
        expectWellFormed(m);
        const std::vector<double>& r = ref[i];
        ASSERT_GE(r.size(), 3u);
        const std::size_t kept = static_cast<std::size_t>(r[1]);
        EXPECT_EQ(m.numVertices() - kept, static_cast<std::size_t>(r[2])) << i;
        EXPECT_NEAR(signedAreaXY(m), r[0], 1e-12) << i;
        const auto cuts = cutPointsOf(m, kept);
        ASSERT_EQ(cuts.size() * 3 + 3, r.size()) << i;
        for (std::size_t c = 0; c < cuts.size(); ++c)
            for (int a = 0; a < 3; ++a) EXPECT_NEAR(cuts[c][a], r[3 + 3 * c + a], 1e-12) << i;
        // Every triangle keeps the polygon's winding (the polygons are counter-clockwise in xy).
        for (const Tri& t : trianglesOf(m)) {
            const double* a = &m.vertices[3 * t[0]];
            const double* b = &m.vertices[3 * t[1]];
            const double* c = &m.vertices[3 * t[2]];
            const double s = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
            EXPECT_GE(p.reverse ? -s : s, -1e-12) << i;
        }
    }
}

TEST(BraidMeshClip, GridClipPreservesAreaAndSharesCutVertices) {
    // A 6 x 5 grid of quads with a pentagon and two triangles beside it, clipped by a linear field:
    // the numpy reference gives the area and the distinct crossed edges for the whole mesh.
    const std::uint32_t nx = 6, ny = 5;
    std::vector<double> pos, clip;
    for (std::uint32_t j = 0; j <= ny; ++j)
        for (std::uint32_t i = 0; i <= nx; ++i) {
            pos.insert(pos.end(), {double(i), double(j), 0.0});
            clip.push_back(0.15 * i - 0.1 * j + 0.2);
        }
    std::vector<std::uint32_t> counts, idx;
    for (std::uint32_t j = 0; j < ny; ++j)
        for (std::uint32_t i = 0; i < nx; ++i) {
            const std::uint32_t a = j * (nx + 1) + i;
            counts.push_back(4);
            idx.insert(idx.end(), {a, a + 1, a + nx + 2, a + nx + 1});
        }
    const std::uint32_t base = static_cast<std::uint32_t>(pos.size() / 3);
    // Right of the grid: a pentagon and two triangles on extra vertices, sharing the grid's edge.
    const double extra[5][2] = {{7, 0}, {8, 1}, {8, 2}, {7, 3}, {8, 4}};
    for (auto& e : extra) {
        pos.insert(pos.end(), {e[0], e[1], 0.0});
        clip.push_back(0.15 * e[0] - 0.1 * e[1] + 0.2);
    }
    counts.insert(counts.end(), {5, 3, 3});
    idx.insert(idx.end(), {nx, base, base + 1, base + 2, nx + 3 * (nx + 1)});
    idx.insert(idx.end(), {nx + 3 * (nx + 1), base + 2, base + 3});
    idx.insert(idx.end(), {base + 3, base + 4, nx + 4 * (nx + 1)});
    const std::size_t nv = pos.size() / 3;

    std::ostringstream script;
    script << "import numpy as np\n"
           << "pos = np.array([";
    for (double v : pos) script << v << ',';
    script << "]).reshape(-1, 3)\nval = 0.15 * pos[:, 0] - 0.1 * pos[:, 1] + 0.2\n";
    script << "counts = [";
    for (auto c : counts) script << c << ',';
    script << "]\nidx = [";
    for (auto c : idx) script << c << ',';
    script << R"PY(]
def clip(poly):
    out = []
    for i in range(len(poly)):
        a, b = poly[i], poly[(i + 1) % len(poly)]
        if val[a] > 0.5: out.append(pos[a])
        if (val[a] > 0.5) != (val[b] > 0.5):
            out.append(pos[a] + (val[a] - 0.5) / (val[a] - val[b]) * (pos[b] - pos[a]))
    return out
def area(p):
    return sum(0.5 * (p[i][0] * p[(i + 1) % len(p)][1] - p[(i + 1) % len(p)][0] * p[i][1]) for i in range(len(p)))
total, off, crossed = 0.0, 0, set()
for n in counts:
    poly = idx[off:off + n]; off += n
    pieces = [poly] if n == 4 else [[poly[0], poly[k + 1], poly[k + 2]] for k in range(n - 2)]
    for q in pieces:
        total += area(clip(q))
        for i in range(len(q)):
            a, b = q[i], q[(i + 1) % len(q)]
            if (val[a] > 0.5) != (val[b] > 0.5): crossed.add((min(a, b), max(a, b)))
print(repr(total), int((val > 0.5).sum()), len(crossed))
)PY";
    const auto ref = mavotest::pythonRows(script.str());
    ASSERT_EQ(ref.size(), 1u);
    ASSERT_EQ(ref[0].size(), 3u);
    Mesh m;
    m.buildFromBuffers(counts.data(), idx.data(), counts.size(), clip.data(), nv, pos.data(), nv, 3, false);
    expectWellFormed(m);
    EXPECT_NEAR(signedAreaXY(m), ref[0][0], 1e-9);
    EXPECT_EQ(m.numVertices(), static_cast<std::size_t>(ref[0][1] + ref[0][2]));
    // Every cut vertex sits where the linear field is one half.
    for (std::size_t v = static_cast<std::size_t>(ref[0][1]); v < m.numVertices(); ++v)
        EXPECT_NEAR(0.15 * m.vertices[3 * v] - 0.1 * m.vertices[3 * v + 1] + 0.2, 0.5, 1e-12) << v;
    // A cut edge shared by two polygons or two fan triangles made one vertex: no two coincide.
    std::vector<std::vector<double>> all = cutPointsOf(m, 0);
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(BraidMeshClip, FloatTwinInterpolatesInSinglePrecisionWithStride) {
    // Maya points: four floats per vertex. The cut of each edge is computed in floats, as numpy's
    // float32 arithmetic does it step by step.
    const std::uint32_t counts[2] = {4, 3};
    const std::uint32_t idx[7] = {0, 1, 2, 3, 1, 4, 2};
    const float pos[20] = {0.1f, 0.2f, 0.3f, 1,    1.7f, 0.3f, -0.2f, 1,    1.9f, 1.3f,
                           0.7f, 1,    0.3f, 1.1f, 0.1f, 1,    3.1f,  0.9f, 0.2f, 1};
    const float clip[5] = {0.93f, 0.17f, 0.71f, 0.05f, 0.6f};
    Mesh m;
    m.buildFromBuffers(counts, idx, 2, clip, 5, pos, 5, 4, false);
    expectWellFormed(m);
    std::ostringstream script;
    script.precision(9);
    script << "import numpy as np\nf = np.float32\npos = np.array([";
    for (float v : pos) script << v << ',';
    script << "], dtype=np.float32).reshape(-1, 4)\nclip = np.array([";
    for (float v : clip) script << v << ',';
    script << R"PY(], dtype=np.float32)
kept = [v for v in range(5) if clip[v] > f(0.5)]
for v in kept: print(*[repr(float(x)) for x in pos[v][:3]])
for a, b in [(0, 1), (0, 3), (1, 2), (1, 4), (2, 3), (2, 4)]:
    if (clip[a] > f(0.5)) == (clip[b] > f(0.5)): continue
    ca, cb = clip[a] - f(0.5), clip[b] - f(0.5)
    t = ca / (ca - cb)
    print(*[repr(float(pos[a][i] + t * (pos[b][i] - pos[a][i]))) for i in range(3)])
)PY";
    const auto ref = mavotest::pythonRows(script.str());
    ASSERT_EQ(ref.size(), m.numVertices());
    for (std::size_t v = 0; v < ref.size(); ++v)
        for (int a = 0; a < 3; ++a) EXPECT_EQ(m.vertices[3 * v + a], ref[v][a]) << v << ' ' << a;
}

TEST(BraidMeshClip, OutsideValuesWithoutANumberCountAsZero) {
    // Vertex 1 has a NaN clip value and vertex 2 none at all: both are outside, and a cut toward
    // them uses 0. An infinite inside value puts the cut on the outer vertex.
    const std::uint32_t counts[1] = {3};
    const std::uint32_t idx[3] = {0, 1, 2};
    const double pos[9] = {0, 0, 0, 4, 0, 0, 0, 4, 0};
    const double clip[2] = {1.0, std::nan("")};
    Mesh m;
    m.buildFromBuffers(counts, idx, 1, clip, 2, pos, 3, 3, false);
    EXPECT_EQ(m.vertices, (std::vector<double>{0, 0, 0, 2, 0, 0, 0, 2, 0}));
    const double inf[3] = {std::numeric_limits<double>::infinity(), 0.0, 0.0};
    m.buildFromBuffers(counts, idx, 1, inf, 3, pos, 3, 3, false);
    EXPECT_EQ(m.vertices, (std::vector<double>{0, 0, 0, 4, 0, 0, 0, 4, 0}));
}

TEST(BraidMeshClip, BadIndicesAndCutsBeyondTheRecordLimitsLeaveAnEmptyMesh) {
    const std::uint32_t counts[1] = {3};
    const double pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const double clip[3] = {1, 0, 0};
    Mesh m;
    m.edges = {1};
    {
        const std::uint32_t idx[3] = {0, 1, 3};
        mavotest::FdCapture err(2);
        m.buildFromBuffers(counts, idx, 1, clip, 3, pos, 3, 3, false);
        EXPECT_EQ(err.finish().rfind("[Trelix] ", 0), 0u);
        EXPECT_TRUE(m.vertices.empty());
        EXPECT_TRUE(m.triangles.empty());
        EXPECT_TRUE(m.edges.empty());
    }
    // A mesh of 2^20 + 3 vertices: a triangle on the last three, wholly inside, needs no cut record
    // and is kept; the same triangle cut through needs vertex indices that do not fit one.
    const std::size_t nv = (std::size_t(1) << 20) + 3;
    std::vector<double> big(3 * nv, 0.0), bigClip(nv, 1.0);
    const std::uint32_t last[3] = {std::uint32_t(nv - 3), std::uint32_t(nv - 2), std::uint32_t(nv - 1)};
    big[3 * (nv - 2)] = 1.0;
    big[3 * (nv - 1) + 1] = 1.0;
    m.buildFromBuffers(counts, last, 1, bigClip.data(), nv, big.data(), nv, 3, false);
    EXPECT_EQ(m.numVertices(), nv);
    EXPECT_EQ(trianglesOf(m), (std::vector<Tri>{{last[0], last[1], last[2]}}));
    bigClip[nv - 2] = bigClip[nv - 1] = 0.0;
    mavotest::FdCapture err(2);
    m.buildFromBuffers(counts, last, 1, bigClip.data(), nv, big.data(), nv, 3, false);
    EXPECT_EQ(err.finish().rfind("[Trelix] ", 0), 0u);
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.triangles.empty());
}
