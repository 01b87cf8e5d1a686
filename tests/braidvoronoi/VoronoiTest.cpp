// Lloyd relaxation in the unit disk: small cases, the cells of one pass against CGAL's Delaunay
// dual of the same snapped sites, and the relaxed state (areas, centroids) measured independently.
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/Voronoi.h"

namespace {

using namespace orvo::trelix;
using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<K>;

struct Builder {
    VoronoiBuilder* b = VoronoiBuilderMake();
    ~Builder() { VoronoiBuilderDelete(b); }
};

struct Cell {
    std::vector<std::array<double, 2>> points;  // the cycle, first repeated last
    std::vector<bool> arc;                      // arc[k]: the step into points[k] runs along the circle
};

Cell CellOf(const VoronoiDiagram& d, std::uint64_t c) {
    Cell cell;
    for (std::uint64_t e = d.cellOffsets[c]; e < d.cellOffsets[c + 1]; ++e) {
        const std::uint64_t v = d.cellVertices[e] & ~kVoronoiArcStep;
        cell.points.push_back({d.vertices[2 * v], d.vertices[2 * v + 1]});
        cell.arc.push_back((d.cellVertices[e] & kVoronoiArcStep) != 0);
    }
    return cell;
}

// Area and centroid of a cell with its arcs replaced by fine polygons: an independent measure.
void Measure(const Cell& cell, double& area, double& cx, double& cy) {
    std::vector<std::array<double, 2>> poly;
    for (std::size_t k = 1; k < cell.points.size(); ++k) {
        const auto& p = cell.points[k - 1];
        const auto& q = cell.points[k];
        if (!cell.arc[k]) {
            poly.push_back(p);
            continue;
        }
        double a0 = std::atan2(p[1], p[0]), a1 = std::atan2(q[1], q[0]);
        while (a1 <= a0) a1 += 2 * M_PI;
        const int steps = 20000;
        for (int s = 0; s < steps; ++s) {
            const double a = a0 + (a1 - a0) * s / steps;
            poly.push_back({std::cos(a), std::sin(a)});
        }
    }
    area = cx = cy = 0.0;
    for (std::size_t k = 0; k < poly.size(); ++k) {
        const auto& p = poly[k];
        const auto& q = poly[(k + 1) % poly.size()];
        const double w = p[0] * q[1] - q[0] * p[1];
        area += w / 2;
        cx += (p[0] + q[0]) * w / 6;
        cy += (p[1] + q[1]) * w / 6;
    }
    cx /= area;
    cy /= area;
}

double Snap(double v) {
    return std::round(v * 16383.0) / 16383.0;
}

/// The sites as the builder takes them, on its grid.
std::vector<double> Snapped(const std::vector<double>& sites) {
    std::vector<double> snapped(sites.size());
    for (std::size_t k = 0; k < sites.size(); ++k) snapped[k] = Snap(sites[k]);
    return snapped;
}

std::vector<double> RandomSites(std::size_t n, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(-0.99, 0.99);
    std::vector<double> s;
    while (s.size() < 2 * n) {
        const double x = u(rng), y = u(rng);
        if (x * x + y * y < 0.98) s.insert(s.end(), {x, y});
    }
    return s;
}

TEST(VoronoiDisk, SmallAndRefusedCases) {
    Builder b;
    VoronoiDiagram d;
    d.numSites = 0;
    EXPECT_FALSE(VoronoiBuilderUpdate(d, b.b));
    EXPECT_EQ(d.cellOffsets, nullptr);

    // One site: the whole disk, its centroid the centre.
    double one[2] = {0.4, -0.2};
    d.sites = one;
    d.numSites = 1;
    ASSERT_TRUE(VoronoiBuilderUpdate(d, b.b));
    EXPECT_EQ(d.sites[0], 0.0);
    EXPECT_EQ(d.sites[1], 0.0);
    double area, cx, cy;
    Measure(CellOf(d, 0), area, cx, cy);
    EXPECT_NEAR(area, M_PI, 1e-6);

    // More sites than the pair tables hold, a site outside the disk, a NaN: refused, diagram kept.
    std::mt19937_64 rng(5);
    std::vector<double> many = RandomSites(61, rng);
    VoronoiDiagram big;
    big.sites = many.data();
    big.numSites = 61;
    EXPECT_FALSE(VoronoiBuilderUpdate(big, b.b));
    EXPECT_EQ(big.sites, many.data());
    big.numSites = 60;
    EXPECT_TRUE(VoronoiBuilderUpdate(big, b.b));
    double outside[4] = {0.0, 0.0, 1.5, 0.0};
    VoronoiDiagram out;
    out.sites = outside;
    out.numSites = 2;
    EXPECT_FALSE(VoronoiBuilderUpdate(out, b.b));
    outside[2] = std::nan("");
    EXPECT_FALSE(VoronoiBuilderUpdate(out, b.b));
    EXPECT_EQ(out.sites, outside);
}

TEST(VoronoiDisk, SymmetricPairEndsAtTheHalfDiskCentroids) {
    Builder b;
    for (double angle : {0.0, 0.7, M_PI / 2}) {
        double sites[4] = {0.3 * std::cos(angle), 0.3 * std::sin(angle), -0.3 * std::cos(angle), -0.3 * std::sin(angle)};
        VoronoiDiagram d;
        d.sites = sites;
        d.numSites = 2;
        ASSERT_TRUE(VoronoiBuilderUpdate(d, b.b));
        const double r = 4.0 / (3.0 * M_PI);
        for (int s = 0; s < 2; ++s) {
            const double sign = s == 0 ? 1.0 : -1.0;
            // The snapped sites are symmetric only to the grid, so the line through them may turn by
            // the grid's angle.
            EXPECT_NEAR(std::hypot(d.sites[2 * s], d.sites[2 * s + 1]), r, 1e-9);
            EXPECT_NEAR(d.sites[2 * s], sign * r * std::cos(angle), 2e-4);
            EXPECT_NEAR(d.sites[2 * s + 1], sign * r * std::sin(angle), 2e-4);
            double area, cx, cy;
            Measure(CellOf(d, s), area, cx, cy);
            EXPECT_NEAR(area, M_PI / 2, 1e-6);
        }
    }
}

TEST(VoronoiDisk, CoincidentSitesStayFinite) {
    Builder b;
    double sites[6] = {0.2, 0.1, 0.2 + 1e-6, 0.1, -0.5, 0.3};  // the first two snap to one grid point
    VoronoiDiagram d;
    d.sites = sites;
    d.numSites = 3;
    ASSERT_TRUE(VoronoiBuilderRelax(d, b.b, 1));
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isfinite(d.sites[k])) << k;
    EXPECT_EQ(d.cellOffsets[2], d.cellOffsets[1]);  // the later of the two has an empty cell
    EXPECT_EQ(d.sites[2], 0.2 + 1e-6);             // and keeps its place
}

TEST(VoronoiDisk, CocircularSitesOnAnEqualKeyGiveQuarterDisks) {
    // The fourth site is exactly as far from the centre vertex as its three generators: the vertex
    // stays (the test is strict), and the cells are the four quarter-disks.
    Builder b;
    double sites[8] = {0.5, 0.0, 0.0, 0.5, -0.5, 0.0, 0.0, -0.5};
    VoronoiDiagram d;
    d.sites = sites;
    d.numSites = 4;
    ASSERT_TRUE(VoronoiBuilderRelax(d, b.b, 1));
    const double r = 4.0 * std::sqrt(2.0) / (3.0 * M_PI);  // centroid distance of a quarter-disk
    for (int c = 0; c < 4; ++c) {
        double area, cx, cy;
        Measure(CellOf(d, c), area, cx, cy);
        EXPECT_NEAR(area, M_PI / 4, 1e-6) << c;
        EXPECT_NEAR(std::hypot(d.sites[2 * c], d.sites[2 * c + 1]), r, 1e-12) << c;
    }
}

TEST(VoronoiDisk, LatticeSitesWithManyCocircularQuadruples) {
    Builder b;
    for (double spacing : {0.25, 0.3, 0.45}) {
        SCOPED_TRACE(spacing);
        std::vector<double> sites;
        for (int i = -4; i <= 4; ++i)
            for (int j = -4; j <= 4; ++j) {
                const double x = i * spacing, y = j * spacing;
                if (x * x + y * y < 0.9 * 0.9) sites.insert(sites.end(), {x, y});
            }
        ASSERT_LE(sites.size() / 2, kVoronoiMaxSites);
        for (unsigned passes : {1u, 101u}) {
            std::vector<double> in = sites;
            VoronoiDiagram d;
            d.sites = in.data();
            d.numSites = in.size() / 2;
            ASSERT_TRUE(VoronoiBuilderRelax(d, b.b, passes)) << passes;
            double total = 0.0;
            for (std::size_t c = 0; c < d.numSites; ++c) {
                double area, cx, cy;
                Measure(CellOf(d, c), area, cx, cy);
                total += area;
            }
            EXPECT_NEAR(total, M_PI, 1e-6) << passes;
        }
    }
}

// Every cell of one pass: its vertices inside the disk are exactly CGAL's circumcentres of the
// Delaunay triangles around the (snapped) site that lie inside the disk; its points on the circle
// are on the circle and as near to the site as to some other site and no nearer to any; the
// areas sum to pi.
TEST(VoronoiDisk, OnePassCellsEqualCgalDualClippedToTheCircle) {
    std::mt19937_64 rng(2024);
    Builder b;
    for (std::size_t n = 2; n <= 60; n += (n < 10 ? 1 : 5)) {
        SCOPED_TRACE(n);
        std::vector<double> sites = RandomSites(n, rng);
        const std::vector<double> snapped = Snapped(sites);
        VoronoiDiagram d;
        d.sites = sites.data();
        d.numSites = n;
        ASSERT_TRUE(VoronoiBuilderRelax(d, b.b, 1));

        Delaunay dt;
        std::vector<Delaunay::Vertex_handle> handles;
        for (std::size_t i = 0; i < n; ++i) handles.push_back(dt.insert(K::Point_2(snapped[2 * i], snapped[2 * i + 1])));
        double total = 0.0;
        for (std::size_t c = 0; c < n; ++c) {
            std::vector<std::array<double, 2>> expected;
            auto face = dt.incident_faces(handles[c]), start = face;
            if (face != nullptr) do {
                    if (!dt.is_infinite(face)) {
                        const K::Point_2 cc = dt.circumcenter(face);
                        const double x = CGAL::to_double(cc.x()), y = CGAL::to_double(cc.y());
                        if (x * x + y * y <= 1.0) expected.push_back({x, y});
                    }
                } while (++face != start);
            const Cell cell = CellOf(d, c);
            std::vector<std::array<double, 2>> inner;
            for (std::size_t k = 1; k < cell.points.size(); ++k) {
                const auto& p = cell.points[k];
                const double r2 = p[0] * p[0] + p[1] * p[1];
                if (std::fabs(r2 - 1.0) > 1e-12) {
                    inner.push_back(p);
                    continue;
                }
                // On the circle: equidistant to the site and its nearest other site.
                const double dc = std::hypot(p[0] - snapped[2 * c], p[1] - snapped[2 * c + 1]);
                double nearest = 1e9;
                for (std::size_t o = 0; o < n; ++o)
                    if (o != c) nearest = std::min(nearest, std::hypot(p[0] - snapped[2 * o], p[1] - snapped[2 * o + 1]));
                EXPECT_NEAR(dc, nearest, 1e-9) << "cell " << c;
            }
            ASSERT_EQ(inner.size(), expected.size()) << "cell " << c;
            for (const auto& e : expected) {
                double best = 1e9;
                for (const auto& p : inner) best = std::min(best, std::hypot(p[0] - e[0], p[1] - e[1]));
                EXPECT_LT(best, 1e-9) << "cell " << c << " circumcentre " << e[0] << " " << e[1];
            }
            double area, cx, cy;
            Measure(cell, area, cx, cy);
            EXPECT_GT(area, 0.0);
            total += area;
            // The moved site is the cell's centroid.
            EXPECT_NEAR(d.sites[2 * c], cx, 1e-6);
            EXPECT_NEAR(d.sites[2 * c + 1], cy, 1e-6);
        }
        EXPECT_NEAR(total, M_PI, 1e-6);
    }
}

TEST(VoronoiDisk, RelaxedSitesAreTheirCellsCentroids) {
    std::mt19937_64 rng(7);
    Builder b;
    for (std::size_t n : {2u, 3u, 7u, 19u, 60u}) {
        SCOPED_TRACE(n);
        std::vector<double> sites = RandomSites(n, rng);
        VoronoiDiagram d;
        d.sites = sites.data();
        d.numSites = n;
        ASSERT_TRUE(VoronoiBuilderUpdate(d, b.b));
        double total = 0.0, smallest = 1e9;
        for (std::size_t c = 0; c < n; ++c) {
            double area, cx, cy;
            Measure(CellOf(d, c), area, cx, cy);
            total += area;
            smallest = std::min(smallest, area);
            EXPECT_NEAR(d.sites[2 * c], cx, 1e-6);
            EXPECT_NEAR(d.sites[2 * c + 1], cy, 1e-6);
        }
        EXPECT_NEAR(total, M_PI, 1e-6);
        // Relaxation spreads the sites: no cell is left a sliver.
        EXPECT_GT(smallest, 0.2 * M_PI / static_cast<double>(n));
    }
}

}  // namespace

namespace {

// Why every pair of a vertex's generators gives an edge key, not only the pairs that hold its first
// generator (the site whose insertion made it, the latest of the three): an edge between two
// earlier sites can end at a vertex a later site made. On random sets of a few sites, CGAL's
// Delaunay dual lists each edge with the sites of its two end vertices; with keys only from the
// first generator, many inner edges get one key or none and cannot pair, while the builder, with
// keys from every pair, pairs them all and closes every cell.
TEST(VoronoiDisk, KeysFromTheFirstGeneratorAloneLeaveEdgesUnpairedWhereEveryPairPairsThem) {
    std::mt19937_64 rng(114);
    Builder b;
    int sets = 0, setsWithUnpaired = 0, unpaired = 0;
    for (int round = 0; round < 200; ++round) {
        const std::size_t n = 4 + round % 5;
        std::vector<double> sites = RandomSites(n, rng);
        const std::vector<double> snapped = Snapped(sites);
        VoronoiDiagram d;
        d.sites = sites.data();
        d.numSites = n;
        ASSERT_TRUE(VoronoiBuilderUpdate(d, b.b)) << "round " << round;
        for (std::size_t c = 0; c < n; ++c) ASSERT_GT(d.cellOffsets[c + 1], d.cellOffsets[c]) << "cell " << c;

        Delaunay dt;
        std::vector<Delaunay::Vertex_handle> handles;
        for (std::size_t i = 0; i < n; ++i)
            handles.push_back(dt.insert(K::Point_2(snapped[2 * i], snapped[2 * i + 1])));
        auto indexOf = [&](Delaunay::Vertex_handle v) {
            return static_cast<std::size_t>(std::find(handles.begin(), handles.end(), v) - handles.begin());
        };
        // The builder's vertices are the circumcentres inside its square; one on an edge of the square
        // is a side vertex with other generators, so only edges with both ends inside are counted.
        auto inside = [&](Delaunay::Face_handle f) {
            if (dt.is_infinite(f)) return false;
            const K::Point_2 cc = dt.circumcenter(f);
            return std::fabs(CGAL::to_double(cc.x())) < 0.99 && std::fabs(CGAL::to_double(cc.y())) < 0.99;
        };
        // The keys the first-generator rule gives edge (i, j) from the vertex of face f.
        auto keysFrom = [&](Delaunay::Face_handle f, std::size_t i, std::size_t j) {
            std::size_t first = 0;
            for (int k = 0; k < 3; ++k) first = std::max(first, indexOf(f->vertex(k)));
            return first == i || first == j ? 1 : 0;
        };
        int here = 0;
        for (auto e = dt.finite_edges_begin(); e != dt.finite_edges_end(); ++e) {
            const Delaunay::Face_handle f = e->first, g = f->neighbor(e->second);
            if (!inside(f) || !inside(g)) continue;
            const std::size_t i = indexOf(f->vertex(Delaunay::cw(e->second)));
            const std::size_t j = indexOf(f->vertex(Delaunay::ccw(e->second)));
            if (keysFrom(f, i, j) + keysFrom(g, i, j) != 2) ++here;
        }
        ++sets;
        setsWithUnpaired += here > 0;
        unpaired += here;
    }
    EXPECT_GT(setsWithUnpaired, sets / 10)
        << unpaired << " edges unpaired in " << setsWithUnpaired << " of " << sets;
    std::printf("first-generator keys: %d inner edges unpaired in %d of %d site sets\n", unpaired,
                setsWithUnpaired, sets);
}

}  // namespace
