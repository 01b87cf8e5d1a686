// The restricted power diagram: cells on a planar grid against CGAL's Delaunay triangulation (their
// Voronoi cells clipped to the square), the mesh handed back bit for bit, loops on the cell
// boundaries, fitted spheres and planes, and the small cases of the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "ClippedVoronoi.h"
#include "core/Mesh.h"
#include "core/RestrictedPowerDiagram.h"

using namespace orvo::trelix;

namespace {

using clippedvoronoi::Delaunay;
using clippedvoronoi::K;

/// The unit square as a g x g grid of quads, two triangles each, facing +z.
Mesh gridMesh(int g) {
    Mesh m;
    for (int j = 0; j <= g; ++j)
        for (int i = 0; i <= g; ++i) {
            m.vertices.push_back(double(i) / g);
            m.vertices.push_back(double(j) / g);
            m.vertices.push_back(0.0);
        }
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < g; ++i) {
            const std::uint32_t a = j * (g + 1) + i, b = a + 1, c = a + g + 1, d = c + 1;
            for (std::uint32_t v : {a, b, d, a, d, c}) m.triangles.push_back(v);
        }
    return m;
}

/// The grid triangle holding (x, y).
std::uint64_t gridTriangle(int g, double x, double y) {
    const int i = std::min(g - 1, int(x * g)), j = std::min(g - 1, int(y * g));
    const double fx = x * g - i, fy = y * g - j;
    return 2 * std::uint64_t(j * g + i) + (fy > fx ? 1 : 0);
}

struct SiteSet {
    std::vector<double> sites;
    std::vector<std::uint64_t> triangles;
    RestrictedPowerDiagram d;
};

SiteSet randomSites(std::mt19937& rng, int g, std::size_t n, double lo = 0.05, double hi = 0.95) {
    std::uniform_real_distribution<double> u(lo, hi);
    SiteSet r;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        r.sites.insert(r.sites.end(), {x, y, 0.0});
        r.triangles.push_back(gridTriangle(g, x, y));
    }
    r.d.sites = r.sites.data();
    r.d.siteTriangles = r.triangles.data();
    r.d.numSites = n;
    return r;
}

/// The two smallest squared distances from p to the sites.
std::pair<double, double> twoNearest(const double* p, const std::vector<Vec3dWrapper>& sites) {
    double d1 = std::numeric_limits<double>::max(), d2 = d1;
    for (const auto& s : sites) {
        const double d = std::sqrt((p[0] - s.v[0]) * (p[0] - s.v[0]) + (p[1] - s.v[1]) * (p[1] - s.v[1]) +
                                   (p[2] - s.v[2]) * (p[2] - s.v[2]));
        if (d < d1) {
            d2 = d1;
            d1 = d;
        } else if (d < d2) {
            d2 = d;
        }
    }
    return {d1, d2};
}

class PowerDiagram : public ::testing::Test {
protected:
    void SetUp() override { builder = RPDBuilderMake(); }
    void TearDown() override { RPDBuilderDelete(builder); }
    RPDBuilder* builder = nullptr;
};

}  // namespace

TEST_F(PowerDiagram, PlanarCellsAreCgalsVoronoiCellsClippedToTheSquare) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        const int g = 24;
        Mesh mesh = gridMesh(g);
        SiteSet r = randomSites(rng, g, 12 + 6 * seed);
        RPDBuilderUpdate(r.d, builder, mesh);
        // The last cells were grown from the positions the last step started from; the step then
        // moved the sites to those cells' centroids.
        const std::vector<Vec3dWrapper>& cellSites = builder->nextPositions;
        ASSERT_EQ(cellSites.size(), r.d.numSites);
        Delaunay dt;
        std::map<Delaunay::Vertex_handle, std::size_t> index;
        std::vector<Delaunay::Vertex_handle> handles;
        for (std::size_t i = 0; i < r.d.numSites; ++i) {
            auto h = dt.insert(K::Point_2(cellSites[i].v[0], cellSites[i].v[1]));
            index[h] = i;
            handles.push_back(h);
        }
        double total = 0;
        for (std::size_t i = 0; i < r.d.numSites; ++i) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " site " << i);
            const std::array<double, 3> cell = clippedvoronoi::clippedCell(dt, handles[i]);
            const double area = 0.5 * builder->cellMoments[8 * i + 3];
            EXPECT_NEAR(area, cell[0], 1e-9);
            total += area;
            // The centroid step: the cell's first moment over its area, and the relaxed site there
            // (on a plane the projection onto the cell's triangles leaves it in place).
            EXPECT_NEAR(builder->cellMoments[8 * i + 4], cell[1], 1e-9);
            EXPECT_NEAR(builder->cellMoments[8 * i + 5], cell[2], 1e-9);
            EXPECT_NEAR(builder->cellMoments[8 * i + 6], 0.0, 1e-12);
            EXPECT_NEAR(r.d.sites[3 * i], cell[1], 1e-9);
            EXPECT_NEAR(r.d.sites[3 * i + 1], cell[2], 1e-9);
            EXPECT_EQ(r.d.sites[3 * i + 2], 0.0);
        }
        EXPECT_NEAR(total, 1.0, 1e-12);
        // Every cell-boundary segment separates two Delaunay neighbours.
        std::set<std::pair<std::size_t, std::size_t>> delaunayEdges;
        for (auto e = dt.finite_edges_begin(); e != dt.finite_edges_end(); ++e) {
            const std::size_t a = index[e->first->vertex(dt.cw(e->second))];
            const std::size_t b = index[e->first->vertex(dt.ccw(e->second))];
            delaunayEdges.insert({std::min(a, b), std::max(a, b)});
        }
        ASSERT_FALSE(builder->segmentSites.empty());
        for (std::size_t q = 0; q < builder->segmentSites.size(); q += 2) {
            const std::size_t a = builder->segmentSites[q], b = builder->segmentSites[q + 1];
            EXPECT_TRUE(delaunayEdges.count({std::min(a, b), std::max(a, b)})) << a << " " << b;
        }
        // Cell corners inside the square are CGAL's Voronoi vertices (circumcentres).
        std::vector<K::Point_2> centres;
        for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) centres.push_back(dt.dual(f));
        std::size_t triples = 0;
        for (const BoundaryVertex& v : builder->boundaryVertices) {
            if (v.code & kBoundaryOnEdge) {
                const double* p = v.position;
                EXPECT_LT(std::min({p[0], p[1], 1 - p[0], 1 - p[1]}), 1e-12);
                continue;
            }
            if (std::min({v.position[0], v.position[1], 1 - v.position[0], 1 - v.position[1]}) < 1e-9)
                continue;
            ++triples;
            double best = 1e300;
            for (const auto& c : centres)
                best = std::min(best, std::hypot(c.x() - v.position[0], c.y() - v.position[1]));
            EXPECT_LT(best, 1e-9);
        }
        EXPECT_GT(triples, 0u);
    }
}

TEST_F(PowerDiagram, MeshComesBackBitForBit) {
    std::mt19937 rng(7);
    for (bool withEdges : {false, true}) {
        Mesh mesh = gridMesh(16);
        if (withEdges) {
            ASSERT_TRUE(mesh.computeEdgeData());
        }
        // Rumple it so the check covers every coordinate.
        for (std::size_t i = 2; i < mesh.vertices.size(); i += 3)
            mesh.vertices[i] = 0.05 * std::sin(7 * mesh.vertices[i - 2]) * std::cos(5 * mesh.vertices[i - 1]);
        Mesh reference = mesh;
        if (!withEdges) {
            ASSERT_TRUE(reference.computeEdgeData());
        }
        SiteSet r = randomSites(rng, 16, 20);
        RPDBuilderUpdate(r.d, builder, mesh);
        EXPECT_EQ(mesh.vertices, reference.vertices);
        EXPECT_EQ(mesh.triangles, reference.triangles);
        EXPECT_EQ(mesh.triangleEdges, reference.triangleEdges);
        EXPECT_EQ(mesh.edges, reference.edges);
    }
}

TEST_F(PowerDiagram, LoopPointsLieOnTheirCellBoundaries) {
    std::mt19937 rng(11);
    const int g = 20;
    Mesh mesh = gridMesh(g);
    SiteSet r = randomSites(rng, g, 25);
    std::vector<std::uint64_t> counts(25, 16);
    counts[3] = 7;
    counts[10] = 33;
    r.d.loopCounts = counts.data();
    RPDBuilderUpdate(r.d, builder, mesh);
    const std::vector<Vec3dWrapper>& cellSites = builder->nextPositions;
    std::size_t at = 0, onBorder = 0;
    for (std::size_t s = 0; s < r.d.numSites; ++s) {
        EXPECT_EQ(r.d.loopCounts[s], counts[s]);
        for (std::size_t k = 0; k < r.d.loopCounts[s]; ++k, ++at) {
            const double* p = r.d.loopPoints + 3 * at;
            const bool border = std::min({p[0], p[1], 1 - p[0], 1 - p[1]}) < 1e-12;
            onBorder += border;
            const auto [d1, d2] = twoNearest(p, cellSites);
            if (!border) {
                EXPECT_NEAR(d1, d2, 1e-9) << "site " << s << " point " << k;
            }
            // The site's own cell: the nearest site is the loop's own (up to the boundary tie).
            const double ds = std::hypot(p[0] - cellSites[s].v[0], p[1] - cellSites[s].v[1]);
            EXPECT_NEAR(ds, d1, 1e-9);
            EXPECT_NEAR(p[2], 0.0, 1e-15);
        }
    }
    EXPECT_EQ(at, builder->loopPoints.size());
    EXPECT_GT(onBorder, 0u);
}

// The loops' second pass spreads each loop's points evenly along its cell's edges (the first pass's
// points, cast at angles interpolated between the corners, are not): on a plane, three successive
// points in a line are equally far apart.
TEST_F(PowerDiagram, LoopPointsAreEvenlySpacedAlongEachCellEdge) {
    std::mt19937 rng(5);
    const int g = 20;
    Mesh mesh = gridMesh(g);
    SiteSet r = randomSites(rng, g, 20);
    std::vector<std::uint64_t> counts(20, 24);
    r.d.loopCounts = counts.data();
    RPDBuilderUpdate(r.d, builder, mesh);
    std::size_t at = 0, checked = 0, even = 0;
    double worst = 0;
    for (std::size_t s = 0; s < r.d.numSites; ++s) {
        const std::size_t N = r.d.loopCounts[s];
        const double* P = r.d.loopPoints + 3 * at;
        at += N;
        for (std::size_t k = 0; k < N; ++k) {
            const double* a = P + 3 * ((k + N - 1) % N);
            const double* b = P + 3 * k;
            const double* c = P + 3 * ((k + 1) % N);
            const double ux = b[0] - a[0], uy = b[1] - a[1], vx = c[0] - b[0], vy = c[1] - b[1];
            const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
            if (!(lu > 1e-9 && lv > 1e-9)) continue;
            // b is no corner: the two gaps run the same way.
            if (std::fabs(ux * vy - uy * vx) > 1e-9 * lu * lv || ux * vx + uy * vy <= 0) continue;
            ++checked;
            const double rel = std::fabs(lu - lv) / (lu + lv);
            if (rel < 1e-9) ++even;
            worst = std::max(worst, rel);
        }
    }
    EXPECT_GT(checked, r.d.numSites * 10);
    // The spread runs along the first pass's points, so a few triples are even only to a few
    // percent (3% at most here); the first pass alone leaves none even and gaps up to 31% apart.
    EXPECT_GE(double(even), 0.95 * double(checked));
    EXPECT_LT(worst, 0.05);
}

TEST_F(PowerDiagram, SpheresFitTheSurfaceUnderEachCell) {
    // A planar grid gives planes (u4 = 0) with the grid's normal through the sites.
    std::mt19937 rng(5);
    Mesh mesh = gridMesh(12);
    SiteSet r = randomSites(rng, 12, 9);
    RPDBuilderUpdate(r.d, builder, mesh);
    for (std::size_t s = 0; s < r.d.numSites; ++s) {
        const double* u = r.d.spheres + 5 * s;
        EXPECT_NEAR(u[0], 0.0, 1e-12);
        EXPECT_NEAR(u[1] / u[3], 0.0, 1e-12);
        EXPECT_NEAR(u[2] / u[3], 0.0, 1e-12);
        EXPECT_NEAR(u[4] / u[3], 0.0, 1e-12);
    }
    // On a spherical cap of radius 2 every fitted sphere has about that radius and centre.
    Mesh cap = gridMesh(30);
    for (std::size_t i = 0; i < cap.vertices.size(); i += 3) {
        double& x = cap.vertices[i];
        double& y = cap.vertices[i + 1];
        double& z = cap.vertices[i + 2];
        const double px = x - 0.5, py = y - 0.5;
        z = std::sqrt(4 - px * px - py * py);
    }
    SiteSet rc = randomSites(rng, 30, 8, 0.2, 0.8);
    for (std::size_t i = 0; i < 8; ++i) {
        const double px = rc.sites[3 * i] - 0.5, py = rc.sites[3 * i + 1] - 0.5;
        rc.sites[3 * i + 2] = std::sqrt(4 - px * px - py * py);
    }
    RPDBuilderUpdate(rc.d, builder, cap);
    for (std::size_t s = 0; s < 8; ++s) {
        const double* u = rc.d.spheres + 5 * s;
        ASSERT_GT(std::fabs(u[0]), 0);
        const double cx = -u[1] / (2 * u[0]), cy = -u[2] / (2 * u[0]), cz = -u[3] / (2 * u[0]);
        const double radius =
            std::sqrt(u[1] * u[1] + u[2] * u[2] + u[3] * u[3] - 4 * u[0] * u[4]) / (2 * std::fabs(u[0]));
        EXPECT_NEAR(radius, 2.0, 0.05) << s;
        EXPECT_NEAR(std::hypot(cx - 0.5, cy - 0.5, cz), 0.0, 0.05) << s;
    }
}

TEST_F(PowerDiagram, SmallCases) {
    Mesh mesh = gridMesh(4);
    {
        // No sites: empty work and empty outputs.
        RestrictedPowerDiagram d;
        RPDBuilderUpdate(d, builder, mesh);
        EXPECT_TRUE(builder->loopPoints.empty());
        EXPECT_TRUE(builder->spheres.empty());
        EXPECT_EQ(mesh.numTriangles(), 32u);
    }
    {
        // One site on a square: a circle of 16 rays, each clipped at the border.
        std::vector<double> site = {0.4, 0.55, 0};
        std::vector<std::uint64_t> tri = {gridTriangle(4, 0.4, 0.55)};
        RestrictedPowerDiagram d;
        d.sites = site.data();
        d.siteTriangles = tri.data();
        d.numSites = 1;
        RPDBuilderUpdate(d, builder, mesh);
        ASSERT_NE(d.loopCounts, nullptr);
        EXPECT_EQ(d.loopCounts[0], 16u);
        // The whole square is the cell: the site goes to its centre.
        EXPECT_NEAR(d.sites[0], 0.5, 1e-12);
        EXPECT_NEAR(d.sites[1], 0.5, 1e-12);
        for (int k = 0; k < 16; ++k) {
            const double* p = d.loopPoints + 3 * k;
            EXPECT_LT(std::min({p[0], p[1], 1 - p[0], 1 - p[1]}), 1e-12) << k;
            EXPECT_LT(d.loopTriangles[k], mesh.numTriangles());
        }
    }
    {
        // A plane that excludes the whole cell keeps the site where it is; one site's planes do
        // not bind another. Planes without per-site counts are not applied.
        std::vector<double> sites = {0.3, 0.3, 0, 0.7, 0.7, 0};
        std::vector<std::uint64_t> tris = {gridTriangle(4, 0.3, 0.3), gridTriangle(4, 0.7, 0.7)};
        const double planes[4] = {0, 0, 1, -1};  // z >= 1: nowhere on the grid
        const std::uint64_t perSite[2] = {1, 0};
        RestrictedPowerDiagram d;
        d.sites = sites.data();
        d.siteTriangles = tris.data();
        d.numSites = 2;
        d.planes = planes;
        d.planesPerSite = perSite;
        RPDBuilderUpdate(d, builder, mesh);
        EXPECT_EQ(d.sites[0], 0.3);
        EXPECT_EQ(d.sites[1], 0.3);
        EXPECT_EQ(d.siteTriangles[0], tris[0]);
        EXPECT_GT(std::fabs(d.sites[3] - 0.7), 1e-3);
        RestrictedPowerDiagram e;
        std::vector<double> again = {0.3, 0.3, 0, 0.7, 0.7, 0};
        e.sites = again.data();
        e.siteTriangles = tris.data();
        e.numSites = 2;
        e.planes = planes;
        RPDBuilderUpdate(e, builder, mesh);
        EXPECT_GT(std::fabs(e.sites[0] - 0.3), 1e-3);
    }
    {
        // Two sites on one triangle: both insert, both get cells that share the square.
        std::vector<double> sites = {0.1, 0.02, 0, 0.2, 0.03, 0};
        std::vector<std::uint64_t> tris = {0, 0};
        RestrictedPowerDiagram d;
        d.sites = sites.data();
        d.siteTriangles = tris.data();
        d.numSites = 2;
        RPDBuilderUpdate(d, builder, mesh);
        const double a0 = builder->cellMoments[3], a1 = builder->cellMoments[8 + 3];
        EXPECT_GT(a0, 0);
        EXPECT_GT(a1, 0);
        EXPECT_NEAR(0.5 * (a0 + a1), 1.0, 1e-12);
        EXPECT_EQ(mesh.numTriangles(), 32u);
    }
}

TEST_F(PowerDiagram, BadInputLeavesTheRecordUntouched) {
    Mesh mesh = gridMesh(2);
    std::vector<double> site = {0.5, 0.5, 0};
    std::vector<std::uint64_t> tri = {8};  // the grid has 8 triangles
    RestrictedPowerDiagram d;
    d.sites = site.data();
    d.siteTriangles = tri.data();
    d.numSites = 1;
    testing::internal::CaptureStderr();
    RPDBuilderUpdate(d, builder, mesh);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[Trelix] ", 0), 0u) << err;
    EXPECT_EQ(d.sites, site.data());
    EXPECT_EQ(d.loopPoints, nullptr);
    RPDBuilderUpdate(d, nullptr, mesh);
    EXPECT_EQ(d.sites, site.data());
}

TEST_F(PowerDiagram, RepeatedUpdatesWithOneBuilderAgree) {
    std::mt19937 rng(3);
    Mesh mesh = gridMesh(14);
    SiteSet a = randomSites(rng, 14, 15);
    std::vector<double> sites0 = a.sites;
    std::vector<std::uint64_t> tris0 = a.triangles;
    RPDBuilderUpdate(a.d, builder, mesh);
    const std::vector<double> first(a.d.sites, a.d.sites + 45);
    const std::vector<double> loops(a.d.loopPoints, a.d.loopPoints + 3 * 16 * 15);
    // An unrelated update in between leaves nothing behind.
    SiteSet b = randomSites(rng, 14, 40);
    RPDBuilderUpdate(b.d, builder, mesh);
    RestrictedPowerDiagram d;
    d.sites = sites0.data();
    d.siteTriangles = tris0.data();
    d.numSites = 15;
    RPDBuilderUpdate(d, builder, mesh);
    EXPECT_EQ(std::vector<double>(d.sites, d.sites + 45), first);
    EXPECT_EQ(std::vector<double>(d.loopPoints, d.loopPoints + 3 * 16 * 15), loops);
}

namespace {

/// What one update gives, copied out of the builder's storage.
struct DiagramBits {
    std::vector<double> sites, loopPoints, spheres;
    std::vector<std::uint64_t> siteTriangles, loopCounts, loopTriangles;
    bool operator==(const DiagramBits& o) const {
        // Bit patterns, so that a not-a-number or the sign of a zero counts too.
        auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
            return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), 8 * a.size()) == 0);
        };
        return same(sites, o.sites) && same(loopPoints, o.loopPoints) && same(spheres, o.spheres) &&
               siteTriangles == o.siteTriangles && loopCounts == o.loopCounts && loopTriangles == o.loopTriangles;
    }
};

/// The inputs of one update, as a caller keeps them.
struct DiagramInputs {
    Mesh mesh;
    std::vector<double> sites;
    std::vector<std::uint64_t> triangles, loopCounts, planeCounts;
    std::vector<double> planes;
    bool withLoopCounts = true;

    DiagramBits run(RPDBuilder* builder) {
        RestrictedPowerDiagram d;
        d.sites = sites.data();
        d.siteTriangles = triangles.data();
        d.numSites = triangles.size();
        d.loopCounts = withLoopCounts ? loopCounts.data() : nullptr;
        if (!planeCounts.empty()) {
            d.planes = planes.data();
            d.planesPerSite = planeCounts.data();
        }
        RPDBuilderUpdate(d, builder, mesh);
        DiagramBits r;
        const std::size_t n = d.numSites;
        std::size_t loops = 0;
        for (std::size_t k = 0; k < n; ++k) loops += d.loopCounts[k];
        r.sites.assign(d.sites, d.sites + 3 * n);
        r.siteTriangles.assign(d.siteTriangles, d.siteTriangles + n);
        r.loopCounts.assign(d.loopCounts, d.loopCounts + n);
        r.loopPoints.assign(d.loopPoints, d.loopPoints + 3 * loops);
        r.loopTriangles.assign(d.loopTriangles, d.loopTriangles + loops);
        r.spheres.assign(d.spheres, d.spheres + 5 * n);
        return r;
    }
};

}  // namespace

// A builder remembers its last inputs and hands back their diagram when the same bytes come again.
// Whatever came in between, each update must give what a fresh builder gives for its inputs: the
// base inputs, then inputs that differ from them in one place each (a site by one unit in the last
// place, a loop count, the offsets of two planes holding a site, no planes, no loop counts, a mesh vertex by one unit in
// the last place, the mesh's edge data computed by the caller), then the base again.
TEST_F(PowerDiagram, EachUpdateGivesWhatAFreshBuilderGivesForItsInputs) {
    std::mt19937 rng(3);
    const int g = 16;
    DiagramInputs base;
    base.mesh = gridMesh(g);
    for (std::size_t i = 2; i < base.mesh.vertices.size(); i += 3)
        base.mesh.vertices[i] = 0.05 * std::sin(7 * base.mesh.vertices[i - 2]) * std::cos(5 * base.mesh.vertices[i - 1]);
    SiteSet r = randomSites(rng, g, 18);
    base.sites = r.sites;
    base.triangles = r.triangles;
    base.loopCounts.assign(18, 12);
    // Two planes hold site 2 at its start's x.
    base.planeCounts.assign(18, 0);
    base.planeCounts[2] = 2;
    const double x2 = base.sites[3 * 2];
    base.planes = {-1.0, 0.0, 0.0, x2, 1.0, 0.0, 0.0, -x2};
    struct Variant {
        const char* name;
        void (*edit)(DiagramInputs&);
    };
    const Variant variants[] = {
        {"a site moved by one unit in the last place",
         [](DiagramInputs& in) { in.sites[3 * 5] = std::nextafter(in.sites[3 * 5], 2.0); }},
        {"a loop count", [](DiagramInputs& in) { in.loopCounts[7] = 9; }},
        {"the planes' offsets",
         [](DiagramInputs& in) {
             in.planes[3] += 0.01;
             in.planes[7] -= 0.01;
         }},
        {"no planes",
         [](DiagramInputs& in) {
             in.planeCounts.clear();
             in.planes.clear();
         }},
        {"no loop counts", [](DiagramInputs& in) { in.withLoopCounts = false; }},
        {"a mesh vertex moved by one unit in the last place",
         [](DiagramInputs& in) {
             double& z = in.mesh.vertices[3 * (8 * (g + 1) + 8) + 2];
             z = std::nextafter(z, 1.0);
         }},
    };
    const DiagramBits baseBits = [&] {
        RPDBuilder* fresh = RPDBuilderMake();
        DiagramInputs copy = base;
        const DiagramBits bits = copy.run(fresh);
        RPDBuilderDelete(fresh);
        return bits;
    }();
    DiagramInputs first = base;
    EXPECT_TRUE(first.run(builder) == baseBits);
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        DiagramInputs edited = base;
        v.edit(edited);
        RPDBuilder* fresh = RPDBuilderMake();
        DiagramInputs freshCopy = edited;
        const DiagramBits expected = freshCopy.run(fresh);
        RPDBuilderDelete(fresh);
        // The edit must matter, or the check below would show nothing.
        ASSERT_FALSE(expected == baseBits);
        EXPECT_TRUE(edited.run(builder) == expected);
        DiagramInputs again = base;
        EXPECT_TRUE(again.run(builder) == baseBits);
        EXPECT_TRUE(again.run(builder) == baseBits);
    }
    // Edge data the caller computed leaves the mesh's bytes as the update would leave them, and
    // the update the same.
    DiagramInputs withEdges = base;
    ASSERT_TRUE(withEdges.mesh.computeEdgeData());
    EXPECT_TRUE(withEdges.run(builder) == baseBits);
}
