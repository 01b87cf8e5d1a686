// Clump ranges, density grids, isosurfaces, centre curves and tubes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "ClumpTestSupport.h"
#include "YMavoClump.h"
#include "YMavoClumpVolumes.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"

using namespace clumptest;

namespace {

constexpr double Pi = 3.14159265358979323846;

// Every undirected edge of the polygons is used exactly twice, in opposite directions.
template <class Index>
::testing::AssertionResult IsClosed(const std::vector<Index>& polygons, std::size_t corners) {
    std::map<std::pair<Index, Index>, int> directed;
    for (std::size_t f = 0; f < polygons.size(); f += corners)
        for (std::size_t k = 0; k < corners; ++k) {
            const Index a = polygons[f + k], b = polygons[f + (k + 1) % corners];
            if (a == b) continue;
            ++directed[{a, b}];
        }
    if (directed.empty()) return ::testing::AssertionFailure() << "no edges";
    for (const auto& e : directed) {
        const auto back = directed.find({e.first.second, e.first.first});
        if (e.second != 1 || back == directed.end() || back->second != 1)
            return ::testing::AssertionFailure()
                   << "edge " << e.first.first << "-" << e.first.second << " used " << e.second
                   << " times, reversed " << (back == directed.end() ? 0 : back->second);
    }
    return ::testing::AssertionSuccess();
}

// Distance from p to the polyline.
float DistanceToPolyline(const V3& p, const std::vector<V3>& line) {
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const V3 d = line[i + 1] - line[i];
        const float t = std::min(1.0f, std::max(0.0f, y_dot(p - line[i], d) / std::max(d.length2(), 1e-30f)));
        best = std::min(best, (p - (line[i] + t * d)).length());
    }
    return best;
}

// A groom of `copies` identical strands (clump 0) plus a separate straight tuft (clump 1).
std::unique_ptr<YMavoFur> IdenticalClump(const Strand& strand, int copies) {
    std::vector<Strand> strands(std::size_t(copies), strand);
    for (int i = 0; i < 6; ++i)
        strands.push_back(line(strand.size(), V3(20.0f + 0.1f * float(i), 0, 0), V3(0, 0.5f, 0)));
    auto fur = furOf(strands);
    auto* attr = YMavoClump::GetAttrClumpId(*fur, nullptr);
    for (std::size_t k = 0; k < strands.size(); ++k) attr->values()[k] = k < std::size_t(copies) ? 0 : 1;
    return fur;
}

// Integral over all space of (1 - d^2 / r^2)^4 within the radius: 4 pi r^3 (1/3 - 4/5 + 6/7 - 4/9 + 1/11).
double KernelVolume(double r) {
    return 4.0 * Pi * r * r * r * (1.0 / 3 - 4.0 / 5 + 6.0 / 7 - 4.0 / 9 + 1.0 / 11);
}

}  // namespace

TEST(ClumpRanges, SortedByIdWithEmptyAndInvalidClumps) {
    std::vector<Strand> strands;
    for (int i = 0; i < 8; ++i) strands.push_back(line(3, V3(float(i), 0, 0), V3(0, 1, 0)));
    auto fur = furOf(strands);
    const std::vector<int> ids = {5, 0, -1, 2, 0, 1000, 5, 2};
    YMavoClumpVolumes volumes;
    EXPECT_FALSE(volumes.initialize(*fur, static_cast<const int*>(nullptr), false, -1.0f));
    EXPECT_FALSE(volumes.initialize(*fur, "Missing", false, -1.0f));
    ASSERT_TRUE(volumes.initialize(*fur, ids.data(), false, -1.0f));
    ASSERT_EQ(volumes.numClumps(), 6u);
    EXPECT_EQ(volumes.clumpOffsets, std::vector<std::uint64_t>({0, 2, 2, 4, 4, 4, 6}));
    ASSERT_EQ(volumes.sortedStrands.size(), 8u);
    for (std::size_t s = 0; s < 6; ++s) {
        const int id = ids[volumes.sortedStrands[s]->index()];
        EXPECT_TRUE(s < 2 ? id == 0 : s < 4 ? id == 2 : id == 5);
    }
    // Strands of no clump (negative, or not below the strand count) come last.
    for (std::size_t s = 6; s < 8; ++s) {
        const int id = ids[volumes.sortedStrands[s]->index()];
        EXPECT_TRUE(id == -1 || id == 1000);
    }
    EXPECT_FALSE(volumes.evalLocalDensities(1, 1.0f, 1 << 24, 0.25f, false));
    EXPECT_FALSE(volumes.evalLocalDensities(-1, 1.0f, 1 << 24, 0.25f, false));
    EXPECT_FALSE(volumes.evalLocalDensities(6, 1.0f, 1 << 24, 0.25f, false));

    // Enabled only: the disabled strand leaves its clump.
    setEnabled(*fur, 1, false);
    ASSERT_TRUE(volumes.initialize(*fur, ids.data(), true, -1.0f));
    EXPECT_EQ(volumes.clumpOffsets, std::vector<std::uint64_t>({0, 1, 1, 3, 3, 3, 5}));

    // With a display density of one half only the first four strands count.
    ASSERT_TRUE(volumes.initialize(*fur, ids.data(), true, 0.5f));
    for (const YMavoStrand* strand : volumes.sortedStrands) EXPECT_LT(strand->index(), 4u);
    EXPECT_EQ(volumes.sortedStrands.size(), 3u);

    // Only invalid ids: no clump.
    const std::vector<int> none = {-1, -5, 8, 9, -1, 100, -1, -1};
    ASSERT_TRUE(volumes.initialize(*fur, none.data(), false, -1.0f));
    EXPECT_EQ(volumes.numClumps(), 0u);
    EXPECT_EQ(volumes.clumpOffsets.size(), 1u);
}

TEST(ClumpDensity, GridIntegratesToTheStrandMass) {
    const Strand strand = bent(10, V3(0, 0, 0), 6.0f, 0.3f);
    auto fur = IdenticalClump(strand, 4);
    YMavoClumpVolumes volumes;
    ASSERT_TRUE(volumes.initialize(*fur, "ClumpID", true, -1.0f));
    for (float radius : {0.5f, 1.0f}) {
        ASSERT_TRUE(volumes.evalLocalDensities(0, radius, 1 << 24, 0.25f, true));
        const double h = double(volumes.gridMax.x - volumes.gridMin.x) / double(volumes.gridCells[0]);
        EXPECT_NEAR(volumes.radiusInCells, 4.0f, 1e-5f);
        double sum = 0.0, halfSum = 0.0;
        for (float d : volumes.densities) sum += d;
        for (float d : volumes.halfDensities) halfSum += d;
        double length = 0.0;
        for (std::size_t v = 1; v < strand.size(); ++v) length += (strand[v] - strand[v - 1]).length();
        const double mass = 4.0 * length * KernelVolume(radius);
        EXPECT_NEAR(sum * h * h * h, mass, 0.01 * mass) << radius;
        EXPECT_NEAR(halfSum * h * h * h, 4.0 * length * KernelVolume(0.5 * radius), 0.02 * mass / 8.0)
            << radius;
        EXPECT_NEAR(volumes.rootCentroid.x, 0.0f, 1e-6f);
    }
    // A budget below the cell count coarsens the grid within the budget.
    ASSERT_TRUE(volumes.evalLocalDensities(0, 1.0f, 2000, 0.25f, false));
    const std::uint64_t cells = volumes.gridCells[0] * volumes.gridCells[1] * volumes.gridCells[2];
    EXPECT_LE(cells, 2000u);
    EXPECT_GT(cells, 1000u);
    EXPECT_TRUE(volumes.halfDensities.empty());
}

TEST(ClumpDensity, BadRadiiAreRefused) {
    auto fur = IdenticalClump(line(5, V3(0, 0, 0), V3(1, 0, 0)), 2);
    YMavoClumpVolumes volumes;
    ASSERT_TRUE(volumes.initialize(*fur, "ClumpID", true, -1.0f));
    MessageCapture capture;
    for (float radius :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(volumes.evalLocalDensities(0, radius, 1 << 24, 0.25f, false)) << radius;
    EXPECT_FALSE(volumes.evalLocalDensities(0, 1.0f, 1 << 24, 0.0f, false));
    EXPECT_TRUE(volumes.densities.empty());
    // One straight strand along x: the grid still has extent in y and z.
    ASSERT_TRUE(volumes.evalLocalDensities(0, 1.0f, 1 << 24, 0.25f, false));
    EXPECT_EQ(volumes.gridCells[1], 8u);
    EXPECT_EQ(volumes.gridCells[2], 8u);
}

TEST(ClumpSurface, ClosedSurfaceAndCentreCurveOfIdenticalStrands) {
    // A straight clump's cross-sections are exact; a bent one's follow the fitted parameter's
    // isolines, which lean a little against the strand (in cells of 0.25).
    struct Case {
        float bend, interior, ends;
    };
    for (const Case& c : {Case{0.0f, 0.01f, 0.01f}, Case{0.4f, 0.1f, 0.15f}}) {
        SCOPED_TRACE(c.bend);
        const Strand strand = bent(12, V3(1, 2, 3), 8.0f, c.bend);
        auto fur = IdenticalClump(strand, 5);
        YMavoClumpVolumes volumes;
        ASSERT_TRUE(volumes.initialize(*fur, "ClumpID", true, -1.0f));
        ASSERT_TRUE(volumes.evalLocalDensities(0, 1.0f, 1 << 24, 0.25f, false));
        const Yvec3<float>* points = nullptr;
        const unsigned* triangles = nullptr;
        unsigned long numPoints = 0, numTriangles = 0;
        volumes.getTriangulatedIsosurface(points, triangles, numPoints, numTriangles);
        ASSERT_GT(numTriangles, 100u);
        EXPECT_TRUE(IsClosed(volumes.isoTriangles, 3));
        // Cached until the next grid.
        const Yvec3<float>* again = nullptr;
        volumes.getTriangulatedIsosurface(again, triangles, numPoints, numTriangles);
        EXPECT_EQ(again, points);

        // The parameter runs from the roots (0) to the tips (1).
        const double* u = volumes.computeIsosurfaceU();
        ASSERT_NE(u, nullptr);
        std::size_t nearRoot = 0, nearTip = 0;
        for (std::size_t v = 0; v < numPoints; ++v) {
            if ((points[v] - strand.front()).length() < (points[nearRoot] - strand.front()).length())
                nearRoot = v;
            if ((points[v] - strand.back()).length() < (points[nearTip] - strand.back()).length())
                nearTip = v;
            EXPECT_GE(u[v], 0.0);
            EXPECT_LE(u[v], 1.0);
        }
        EXPECT_LT(u[nearRoot], 0.1);
        EXPECT_GT(u[nearTip], 0.9);

        std::vector<V3> centre;
        ASSERT_TRUE(volumes.computeCenterCurve(centre, 1.0f));
        EXPECT_GE(centre.size(), 9u);
        EXPECT_LE(centre.size(), 14u);
        // The surface closes a radius beyond the strand's ends: the strand continued straight there.
        std::vector<V3> extended = strand;
        extended.insert(extended.begin(), strand.front() - 1.5f * y_normalize(strand[1] - strand[0]));
        extended.push_back(strand.back() + 1.5f * y_normalize(strand.back() - strand[strand.size() - 2]));
        // Within a fraction of the cell size (0.25); inside the caps the cross-sections are small
        // and slanted, so the end points get a looser bound.
        for (std::size_t k = 0; k < centre.size(); ++k) {
            const bool end = k == 0 || k + 1 == centre.size();
            EXPECT_LT(DistanceToPolyline(centre[k], extended), end ? c.ends : c.interior) << k;
        }
        EXPECT_LT((centre.front() - strand.front()).length(), 1.0f);
        EXPECT_LT((centre.back() - strand.back()).length(), 1.0f);

        // Mean and median curves of identical strands are the strand.
        std::vector<V3> mean, median;
        ASSERT_TRUE(volumes.computeMeanCurve(mean, 0, 0.5f));
        ASSERT_TRUE(volumes.computeMedianCurve(median, 0, 0.5f));
        for (std::size_t v = 0; v < strand.size(); ++v) {
            EXPECT_LT((mean[v] - strand[v]).length(), 1e-5f);
            EXPECT_EQ(median[v].x, strand[v].x);
        }
        EXPECT_FALSE(volumes.computeMeanCurve(mean, 2, 0.0f));
        EXPECT_TRUE(mean.empty());
        EXPECT_EQ(volumes.computeMedianCurveStrand(-1, 0.0f), nullptr);
    }
}

TEST(ClumpTube, ClosedQuadTubeWhoseRingsSurroundTheCentreCurve) {
    const Strand strand = bent(12, V3(0, 0, 0), 8.0f, 0.3f);
    // Strands spread around the bent strand so the clump has a cross-section of its own.
    std::vector<Strand> strands;
    for (int i = 0; i < 9; ++i) {
        const float a = float(i) * 0.7f;
        Strand s = strand;
        for (V3& p : s) p += V3(0.4f * std::cos(a), 0.0f, 0.25f * std::sin(a));
        strands.push_back(s);
    }
    auto fur = furOf(strands);
    auto* attr = YMavoClump::GetAttrClumpId(*fur, nullptr);
    std::fill(attr->values().begin(), attr->values().end(), 0);
    YMavoClumpVolumes volumes;
    ASSERT_TRUE(volumes.initialize(*fur, "", true, -1.0f));
    ASSERT_TRUE(volumes.evalLocalDensities(0, 1.0f, 1 << 24, 0.25f, false));

    std::vector<V3> centre;
    ASSERT_TRUE(volumes.computeCenterCurve(centre, 1.5f));
    const std::size_t C = 12, N = centre.size(), n = N - 1;
    std::vector<V3> points;
    std::vector<unsigned> quads, uvIndices;
    std::vector<Yvec2<float>> uvs;
    ASSERT_TRUE(volumes.computeTubularMesh(points, quads, &uvs, &uvIndices, C, 1.5f));
    ASSERT_EQ(points.size(), N * C);
    ASSERT_EQ(quads.size(), n * C * 4);
    ASSERT_EQ(uvs.size(), N * (C + 1));
    ASSERT_EQ(uvIndices.size(), n * C * 4);
    EXPECT_EQ(uvs[C + 1].x, 1.0f / float(n));
    EXPECT_EQ(uvs[C].y, 1.0f);
    // Side surface of the tube: every inner edge shared by two quads in opposite directions; the
    // two end rings are the only open borders. Capping them closes the mesh.
    std::vector<unsigned> capped = quads;
    for (std::size_t s = 1; s + 1 < C; ++s) {
        capped.insert(capped.end(), {0u, unsigned(s), unsigned(s + 1), unsigned(s + 1)});
        const unsigned last = unsigned(n * C);
        capped.insert(capped.end(), {last, last + unsigned(s + 1), last + unsigned(s), last + unsigned(s)});
    }
    EXPECT_TRUE(IsClosed(capped, 4));

    // Each ring winds once around its centre-curve point, in the plane across the curve.
    for (std::size_t k = 0; k < N; ++k) {
        const V3 tangent = y_normalize(centre[std::min(k + 1, n)] - centre[k > 0 ? k - 1 : 0]);
        V3 a = y_normalize(y_cross(tangent, std::abs(tangent.x) < 0.9f ? V3(1, 0, 0) : V3(0, 1, 0)));
        const V3 b = y_cross(tangent, a);
        double winding = 0.0;
        for (std::size_t s = 0; s < C; ++s) {
            const V3 p = points[k * C + s] - centre[k], q = points[k * C + (s + 1) % C] - centre[k];
            ASSERT_GT(p.length(), 0.05f) << "ring " << k << " side " << s << " stayed at the centre";
            const double a0 = std::atan2(y_dot(p, b), y_dot(p, a)), a1 = std::atan2(y_dot(q, b), y_dot(q, a));
            double d = a1 - a0;
            if (d > Pi) d -= 2 * Pi;
            if (d < -Pi) d += 2 * Pi;
            winding += d;
        }
        EXPECT_NEAR(std::abs(winding), 2 * Pi, 1e-3) << "ring " << k;
    }
}

TEST(ClumpTube, SideCountsAndMissingSurfaces) {
    auto fur = IdenticalClump(line(8, V3(0, 0, 0), V3(0, 1, 0)), 3);
    YMavoClumpVolumes volumes;
    ASSERT_TRUE(volumes.initialize(*fur, "ClumpID", true, -1.0f));
    std::vector<V3> points, centre;
    std::vector<unsigned> quads;
    // No grid yet: no surface, empty results.
    EXPECT_FALSE(volumes.computeCenterCurve(centre, 1.0f));
    EXPECT_FALSE(volumes.computeTubularMesh(points, quads, nullptr, nullptr, 4, 1.0f));
    EXPECT_TRUE(points.empty() && quads.empty() && centre.empty());

    ASSERT_TRUE(volumes.evalLocalDensities(0, 0.8f, 1 << 24, 0.25f, false));
    // A long segment length still gives 5 rings; a single side collapses every ring.
    ASSERT_TRUE(volumes.computeTubularMesh(points, quads, nullptr, nullptr, 4, 100.0f));
    EXPECT_EQ(points.size(), 20u);
    EXPECT_EQ(quads.size(), 64u);
    ASSERT_TRUE(volumes.computeCenterCurve(centre, 100.0f));
    ASSERT_TRUE(volumes.computeTubularMesh(points, quads, nullptr, nullptr, 1, 100.0f));
    ASSERT_EQ(points.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(points[k].y, centre[k].y);
    EXPECT_FALSE(volumes.computeTubularMesh(points, quads, nullptr, nullptr, 0, 1.0f));
    // A very short spacing is bounded at 4097 points.
    ASSERT_TRUE(volumes.computeCenterCurve(centre, 1e-6f));
    EXPECT_EQ(centre.size(), 4097u);
}

TEST(ClumpSurface, LargestPieceSurvivesAndThreadsDoNotMatter) {
    // One clump of two separate tufts: the larger one keeps its surface.
    std::vector<Strand> strands;
    for (int i = 0; i < 6; ++i)
        strands.push_back(line(8, V3(0.2f * float(i % 3), 0, 0.2f * float(i / 3)), V3(0, 1, 0)));
    for (int i = 0; i < 2; ++i) strands.push_back(line(8, V3(10.0f + 0.2f * float(i), 0, 0), V3(0, 0.4f, 0)));
    auto fur = furOf(strands);
    auto* attr = YMavoClump::GetAttrClumpId(*fur, nullptr);
    std::fill(attr->values().begin(), attr->values().end(), 0);

    std::vector<V3> surfaces[2], tubes[2];
    std::vector<double> params[2];
    for (int run = 0; run < 2; ++run) {
        Threads threads(run == 0 ? 1 : 16);
        YMavoClumpVolumes volumes;
        ASSERT_TRUE(volumes.initialize(*fur, "ClumpID", true, -1.0f));
        ASSERT_TRUE(volumes.evalLocalDensities(0, 1.0f, 1 << 24, 0.25f, false));
        volumes.updateIsosurface();
        surfaces[run] = volumes.isoPoints;
        const double* u = volumes.computeIsosurfaceU();
        params[run].assign(u, u + volumes.isoPoints.size());
        std::vector<unsigned> quads;
        ASSERT_TRUE(volumes.computeTubularMesh(tubes[run], quads, nullptr, nullptr, 8, 1.0f));
        EXPECT_TRUE(IsClosed(volumes.isoTriangles, 3));
        for (const V3& p : volumes.isoPoints) EXPECT_LT(p.x, 5.0f);
        volumes.updateSkeleton();
        EXPECT_FALSE(volumes.skeletonPoints.empty());
        EXPECT_EQ(volumes.skeletonParams.size(), volumes.isoPoints.size());
    }
    ASSERT_EQ(surfaces[0].size(), surfaces[1].size());
    for (std::size_t v = 0; v < surfaces[0].size(); ++v) {
        EXPECT_EQ(surfaces[0][v].x, surfaces[1][v].x);
        EXPECT_EQ(surfaces[0][v].y, surfaces[1][v].y);
        EXPECT_EQ(surfaces[0][v].z, surfaces[1][v].z);
    }
    EXPECT_EQ(params[0], params[1]);
    ASSERT_EQ(tubes[0].size(), tubes[1].size());
    for (std::size_t v = 0; v < tubes[0].size(); ++v) EXPECT_EQ(tubes[0][v].x, tubes[1][v].x);
}

TEST(ClumpSurface, SurfacesWithoutAParameterGiveNoCurves) {
    // A surface handed in directly whose parameter cannot be fitted (one vertex lies on no
    // triangle, so the solver's system is singular): U is 0 everywhere, and neither the centre
    // curve nor the tube is made from levels no triangle crosses.
    auto fur = IdenticalClump(line(5, V3(0, 0, 0), V3(0, 1, 0)), 2);
    YMavoClumpVolumes volumes;
    ASSERT_TRUE(volumes.initialize(*fur, "ClumpID", true, -1.0f));
    volumes.isoPoints = {V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1), V3(5, 5, 5)};
    volumes.isoTriangles = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    const double* u = volumes.computeIsosurfaceU();
    ASSERT_NE(u, nullptr);
    for (std::size_t v = 0; v < 5; ++v) EXPECT_EQ(u[v], 0.0);
    std::vector<V3> centre, tube;
    std::vector<unsigned> quads;
    EXPECT_FALSE(volumes.computeCenterCurve(centre, 1.0f));
    EXPECT_FALSE(volumes.computeTubularMesh(tube, quads, nullptr, nullptr, 6, 1.0f));
    EXPECT_TRUE(centre.empty() && tube.empty() && quads.empty());
}

TEST(ClumpTube, FlatCrossSectionsGiveFiniteRings) {
    // A flat strip handed in as the surface: every cross-section is a straight segment, whose
    // scatter has no second axis and whose normal is therefore not defined by it.
    auto fur = IdenticalClump(line(5, V3(0, 0, 0), V3(0, 1, 0)), 2);
    YMavoClumpVolumes volumes;
    ASSERT_TRUE(volumes.initialize(*fur, "ClumpID", true, -1.0f));
    const unsigned nx = 20, ny = 4;
    for (unsigned y = 0; y <= ny; ++y)
        for (unsigned x = 0; x <= nx; ++x)
            volumes.isoPoints.push_back(V3(0.5f * float(x), 0.25f * float(y), 0.0f));
    for (unsigned y = 0; y < ny; ++y)
        for (unsigned x = 0; x < nx; ++x) {
            const unsigned a = y * (nx + 1) + x;
            volumes.isoTriangles.insert(volumes.isoTriangles.end(),
                                        {a, a + 1, a + nx + 2, a, a + nx + 2, a + nx + 1});
        }
    volumes.rootCentroid = V3(0.0f, 0.5f, 0.0f);
    const double* u = volumes.computeIsosurfaceU();
    ASSERT_NE(u, nullptr);
    for (std::size_t v = 0; v < volumes.isoPoints.size(); ++v) ASSERT_TRUE(u[v] >= 0.0 && u[v] <= 1.0);
    std::vector<V3> centre, tube;
    std::vector<unsigned> quads;
    ASSERT_TRUE(volumes.computeCenterCurve(centre, 1.0f));
    // Centroids of straight segments of the strip stay on it.
    for (const V3& p : centre) {
        EXPECT_TRUE(p.x >= 0.0f && p.x <= 10.0f && p.y >= 0.0f && p.y <= 1.0f) << p.x << " " << p.y;
        EXPECT_EQ(p.z, 0.0f);
    }
    ASSERT_TRUE(volumes.computeTubularMesh(tube, quads, nullptr, nullptr, 8, 1.0f));
    for (const V3& p : tube) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_GE(p.y, -1e-4f);
        EXPECT_LE(p.y, 1.0f + 1e-4f);
    }
    // A segment through the centre has no farthest point off its line: the rings stay at (or
    // within rounding of) their centres.
    ASSERT_EQ(tube.size(), 8 * centre.size());
    for (std::size_t k = 0; k < tube.size(); ++k) EXPECT_LT((tube[k] - centre[k / 8]).length(), 1e-3f);
}
