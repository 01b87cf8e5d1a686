// The braid object on straight and helical curves (strands, tufts, hulls, thread independence),
// its small cases, and the tuft generator's zones, packing and tie.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/Braid.h"
#include "core/BraidLayoutParameters.h"
#include "core/HullSeparation.h"
#include "core/SampledCurve.h"
#include "core/Strand.h"
#include "core/TuftGenerator.h"
#include "mavotest/BitHash.h"
#include "mavotest/TempDir.h"

namespace {

using namespace orvo::trelix;

struct Curve {
    std::vector<double> cvs;  // homogeneous
    std::vector<double> knots;
    unsigned degree = 3;
    unsigned numCVs() const { return static_cast<unsigned>(cvs.size() / 4); }
};

// A cubic with Maya-style knots (numCVs + degree - 1, the ends repeated degree times).
Curve MakeCurve(const std::vector<std::array<double, 3>>& points) {
    Curve c;
    for (const auto& p : points) c.cvs.insert(c.cvs.end(), {p[0], p[1], p[2], 1.0});
    const int n = static_cast<int>(points.size());
    for (int k = 0; k < 3; ++k) c.knots.push_back(0.0);
    for (int k = 1; k < n - 3; ++k) c.knots.push_back(k);
    for (int k = 0; k < 3; ++k) c.knots.push_back(n - 3);
    return c;
}

Curve StraightCurve() {
    return MakeCurve({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}});
}

Curve HelixCurve() {
    std::vector<std::array<double, 3>> p;
    for (int k = 0; k < 24; ++k) p.push_back({6 * std::cos(0.5 * k), 6 * std::sin(0.5 * k), 1.5 * k});
    return MakeCurve(p);
}

void Evaluate(Braid& braid, const Curve& c, int numStrands, const TuftProperties* tuft = nullptr) {
    CurveProperties cp;
    cp.SamplingRate = 4.0;
    braid.setCurveProperties(cp);
    StandardBraidLayoutParameters params;
    params.NumStrands = numStrands;
    ASSERT_TRUE(braid.setLayoutParams(0, &params));
    if (tuft) braid.setTuftProperties(*tuft);
    braid.updateRootCurve(reinterpret_cast<const double(*)[4]>(c.cvs.data()), c.numCVs(), c.knots.data(), c.degree, 0,
                          nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    braid.updateFinalStrands(nullptr, nullptr);
}

std::vector<double> Flatten(const Braid& braid) {
    std::uint64_t count = 0;
    Strand* const* finals = braid.getFinalStrands(count);
    std::vector<double> all;
    for (std::uint64_t i = 0; i < count; ++i) {
        all.insert(all.end(), finals[i]->sampleData.begin(), finals[i]->sampleData.end());
        all.insert(all.end(), finals[i]->hullData.begin(), finals[i]->hullData.end());
    }
    return all;
}

TEST(BraidObject, NewAndEmptyBraids) {
    Braid braid;
    EXPECT_EQ(braid.getNumBraidLayoutNodes(), 1u);
    std::uint64_t count = 7;
    EXPECT_EQ(braid.getFinalStrands(count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(braid.getRootStrand(), nullptr);
    // Before any curve: strands of 0 samples.
    braid.updateFinalStrands(nullptr, nullptr);
    Strand* const* finals = braid.getFinalStrands(count);
    ASSERT_NE(finals, nullptr);
    EXPECT_EQ(count, 3u);  // the standard layout's default strand count
    for (std::uint64_t i = 0; i < count; ++i) {
        EXPECT_EQ(finals[i]->numSamples, 0u);
        EXPECT_EQ(finals[i]->hullTypes, 1u);
        EXPECT_EQ(finals[i]->numHullVertices, 16u);  // NumRadialDiv
    }
    // An empty tree: the root strand is the one final strand.
    ASSERT_TRUE(braid.createLayoutTopology(""));
    EXPECT_EQ(braid.getNumBraidLayoutNodes(), 0u);
    EXPECT_FALSE(braid.setLayoutParams(0, nullptr));
    EXPECT_EQ(braid.getLayoutParams(0), nullptr);
    const Curve c = StraightCurve();
    braid.updateRootCurve(reinterpret_cast<const double(*)[4]>(c.cvs.data()), c.numCVs(), c.knots.data(), c.degree, 0,
                          nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    braid.updateFinalStrands(nullptr, nullptr);
    finals = braid.getFinalStrands(count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(finals[0], braid.getRootStrand());
    EXPECT_EQ(finals[0]->numSamples, braid.getRootCurve().numSamples);
    EXPECT_GT(finals[0]->numSamples, 100u);
    std::string text;
    braid.getLayoutTopology(text);
    EXPECT_EQ(text, "");
}

TEST(BraidObject, StraightAndHelicalBraidsBuildStrandsTuftsAndHulls) {
    TuftProperties tuft;
    tuft.TuftTieStart = 6.0;
    tuft.TuftTieLen = 1.0;
    tuft.TuftTieRadius = 0.8;
    tuft.TuftTransitionLen = 3.0;
    for (const Curve& c : {StraightCurve(), HelixCurve()})
        for (int n : {3, 5, 10}) {
            SCOPED_TRACE(n);
            std::vector<double> results[2];
            for (int t = 0; t < 2; ++t) {
                const int saved = omp_get_max_threads();
                omp_set_num_threads(t == 0 ? 1 : 16);
                Braid braid;
                Evaluate(braid, c, n, &tuft);
                omp_set_num_threads(saved);
                std::uint64_t count = 0;
                Strand* const* finals = braid.getFinalStrands(count);
                ASSERT_EQ(count, static_cast<std::uint64_t>(n));
                const std::uint32_t N = braid.getRootCurve().numSamples;
                ASSERT_GT(N, 50u);
                for (std::uint64_t i = 0; i < count; ++i) {
                    const Strand& s = *finals[i];
                    ASSERT_EQ(s.numSamples, N);
                    ASSERT_EQ(s.hullTypes, 1u);
                    ASSERT_EQ(s.numHullVertices, 16u);
                    for (double v : s.sampleData) ASSERT_TRUE(std::isfinite(v));
                    for (double v : s.hullData) ASSERT_TRUE(std::isfinite(v));
                    // Every ring has a size: no hull vertex sits on the centreline.
                    for (std::uint32_t k = 0; k < N; ++k) {
                        const double* r = s.localHull(false) + 2 * std::size_t(k) * 16;
                        double extent = 0.0;
                        for (int v = 0; v < 16; ++v) extent = std::max(extent, std::hypot(r[2 * v], r[2 * v + 1]));
                        ASSERT_GT(extent, 0.0) << "strand " << i << " sample " << k;
                    }
                }
                results[t] = Flatten(braid);
            }
            EXPECT_EQ(results[0], results[1]);
        }
}

// A plait of `numStrands` strands on the straight curve, sampled at `rate` samples per unit length.
// Smaller knots make the strands cross the curve's sections more steeply (0.5: up to about 60
// degrees from the curve against about 45 for the default 1).
void EvaluatePlait(Braid& braid, int numStrands, double knotSize, double rate, double smoothness) {
    HullProperties hp;
    hp.StrandsSmoothness = smoothness;
    braid.setHullProperties(hp);
    CurveProperties cp;
    cp.SamplingRate = rate;
    braid.setCurveProperties(cp);
    StandardBraidLayoutParameters params;
    params.NumStrands = numStrands;
    params.KnotSize = knotSize;
    ASSERT_TRUE(braid.setLayoutParams(0, &params));
    const Curve c = StraightCurve();
    braid.updateRootCurve(reinterpret_cast<const double(*)[4]>(c.cvs.data()), c.numCVs(), c.knots.data(),
                          c.degree, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    braid.updateFinalStrands(nullptr, nullptr);
}

struct PlaitReading {
    /// Deepest reach of a vertex into another strand's ring, in that strand's radii.
    double overlap = 0.0;
    /// Largest excess of a vertex's own inflation over its distance from another strand.
    double beyond = 0.0;
};

// Reads every final hull vertex in every other strand's section: the section between that strand's
// two sample planes (normal to its tangents) that enclose the vertex, the pair nearest the vertex's
// own sample index, with centre, frame and ring blended linearly between the two samples. There the
// vertex's coordinates in the blended frame give its elliptic distance from the other strand in the
// other's radii, and a point-in-polygon test against the blended ring, then the distance to its
// nearest edge, how deep it lies inside. `beyond` compares the vertex's own inflation (the length of
// its ring coordinates, in its own radii) with that distance: a positive value puts the vertex past
// the boundary where both strands inflate equally. Samples within one unit of length of either end
// are left out: the tubes end there.
PlaitReading ReadPlaitHulls(const Braid& braid, double rate) {
    std::uint64_t count = 0;
    Strand* const* finals = braid.getFinalStrands(count);
    const std::uint32_t margin = static_cast<std::uint32_t>(rate),
                        window = static_cast<std::uint32_t>(3 * rate);
    PlaitReading out;
    for (std::uint64_t a = 0; a < count; ++a)
        for (std::uint64_t b = 0; b < count; ++b) {
            if (a == b) continue;
            const Strand& sa = *finals[a];
            const Strand& sb = *finals[b];
            const std::uint32_t N = sa.numSamples, h = sa.numHullVertices;
            for (std::uint32_t i = margin; i + margin < N; ++i)
                for (std::uint32_t v = 0; v < h; ++v) {
                    const double* P = sa.positions() + 3 * i;
                    const double* Nm = sa.normals() + 3 * i;
                    const double* Bm = sa.binormals() + 3 * i;
                    const double* L = sa.localHull(false) + 2 * (std::size_t(i) * h + v);
                    double p[3];
                    for (int c = 0; c < 3; ++c) p[c] = P[c] + L[0] * Nm[c] + L[1] * Bm[c];
                    auto offset = [&](std::uint32_t k) {
                        const double* Q = sb.positions() + 3 * k;
                        const double* T = sb.tangents() + 3 * k;
                        return (p[0] - Q[0]) * T[0] + (p[1] - Q[1]) * T[1] + (p[2] - Q[2]) * T[2];
                    };
                    auto encloses = [&](std::int64_t k) {
                        if (k < 0 || k + 1 >= std::int64_t(N)) return false;
                        return offset(std::uint32_t(k)) >= 0.0 && offset(std::uint32_t(k + 1)) < 0.0;
                    };
                    std::int64_t found = -1;
                    for (std::int64_t d = 0; d < window && found < 0; ++d)
                        for (std::int64_t k : {std::int64_t(i) + d, std::int64_t(i) - 1 - d})
                            if (found < 0 && encloses(k)) found = k;
                    if (found < 0) continue;
                    const std::uint32_t j = static_cast<std::uint32_t>(found);
                    if (j < margin || j + 1 + margin >= N) continue;
                    const double o0 = offset(j), o1 = offset(j + 1), f = o0 / (o0 - o1);
                    double Q[3], n[3], bn[3];
                    for (int c = 0; c < 3; ++c) {
                        Q[c] = (1 - f) * sb.positions()[3 * j + c] + f * sb.positions()[3 * (j + 1) + c];
                        n[c] = (1 - f) * sb.normals()[3 * j + c] + f * sb.normals()[3 * (j + 1) + c];
                        bn[c] = (1 - f) * sb.binormals()[3 * j + c] + f * sb.binormals()[3 * (j + 1) + c];
                    }
                    const double r[3] = {p[0] - Q[0], p[1] - Q[1], p[2] - Q[2]};
                    const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2], nb = n[0] * bn[0] + n[1] * bn[1] + n[2] * bn[2];
                    const double bb = bn[0] * bn[0] + bn[1] * bn[1] + bn[2] * bn[2];
                    const double rn = r[0] * n[0] + r[1] * n[1] + r[2] * n[2], rb = r[0] * bn[0] + r[1] * bn[1] + r[2] * bn[2];
                    const double det = nn * bb - nb * nb;
                    const double x = (rn * bb - rb * nb) / det, y = (rb * nn - rn * nb) / det;
                    out.beyond = std::max(out.beyond, std::hypot(L[0], L[1]) - std::hypot(x, y));
                    std::vector<double> ring(2 * h);
                    for (std::uint32_t k = 0; k < 2 * h; ++k)
                        ring[k] = (1 - f) * sb.localHull(false)[2 * std::size_t(j) * h + k] +
                                  f * sb.localHull(false)[2 * std::size_t(j + 1) * h + k];
                    bool inside = false;
                    double edge = 1e300;
                    for (std::uint32_t k = 0, l = h - 1; k < h; l = k++) {
                        const double xk = ring[2 * k], yk = ring[2 * k + 1], xl = ring[2 * l], yl = ring[2 * l + 1];
                        if ((yk > y) != (yl > y) && x < (xl - xk) * (y - yk) / (yl - yk) + xk) inside = !inside;
                        const double ex = xl - xk, ey = yl - yk;
                        const double t = std::clamp(((x - xk) * ex + (y - yk) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
                        edge = std::min(edge, std::hypot(x - xk - t * ex, y - yk - t * ey));
                    }
                    if (inside) out.overlap = std::max(out.overlap, edge);
                }
        }
    return out;
}

// The section rays alone leave neighbouring plait hulls overlapping between sample planes (read
// without the separation step: 0.038 radii for three strands, 0.31 for ten at knot size 1, 0.44 at
// knot size 0.5); the separation that ends hull generation is what holds these bounds.
TEST(BraidObject, PlaitHullsDoNotOverlap) {
    struct Case {
        int strands;
        double knotSize;
        double bound;  // the deepest overlap allowed, in the other strand's radii
    };
    // Ten strands with small knots cross so steeply that at 4 samples per unit (a sample step of
    // three radii) a strand's centreline passes through a neighbour's hull between two of the
    // neighbour's samples: pulling ring vertices in along their own rays cannot free that, so a
    // vertex collapsed onto the centreline still lies inside.
    for (const Case& c :
         {Case{3, 1.0, 1e-6}, Case{10, 1.0, 1e-6}, Case{3, 0.5, 1e-6}, Case{10, 0.5, 0.22}}) {
        SCOPED_TRACE(testing::Message() << c.strands << " strands, knot size " << c.knotSize);
        double deepest[2];
        for (int smoothing = 0; smoothing < 2; ++smoothing) {
            Braid braid;
            EvaluatePlait(braid, c.strands, c.knotSize, 4.0, smoothing ? 1.0 : 0.0);
            deepest[smoothing] = ReadPlaitHulls(braid, 4.0).overlap;
        }
        std::printf(
            "%d strands, knot size %g: deepest plait overlap %.3g radii without smoothing, %.3g with the "
            "default\n",
            c.strands, c.knotSize, deepest[0], deepest[1]);
        EXPECT_LE(deepest[0], c.bound);
        EXPECT_LE(deepest[1], c.bound);
    }
}

TEST(BraidObject, PlaitHullVerticesStopWhereBothStrandsInflateEquallyAndNoneLiesInsideAnother) {
    struct Case {
        int strands;
        double knotSize;
    };
    for (const Case& c : {Case{3, 1.0}, Case{3, 0.5}, Case{10, 1.0}, Case{10, 0.5}}) {
        SCOPED_TRACE(testing::Message() << c.strands << " strands, knot size " << c.knotSize);
        std::vector<PlaitReading> readings;
        const std::vector<double> rates =
            c.strands == 3 ? std::vector<double>{4.0, 32.0, 16.0} : std::vector<double>{4.0, 32.0};
        for (double rate : rates) {
            Braid braid;
            EvaluatePlait(braid, c.strands, c.knotSize, rate, 0.0);
            readings.push_back(ReadPlaitHulls(braid, rate));
            std::printf(
                "%d strands, knot size %g, %g samples per unit: overlap %.3g, past the boundary %.3g radii\n",
                c.strands, c.knotSize, rate, readings.back().overlap, readings.back().beyond);
        }
        // Read independently in the other strand's section, no vertex lies past the equal-inflation
        // boundary once the strands are finely sampled; three strands hold it at the default rate
        // as well (ten strands reach 0.05 there: the tube between two samples is the chord's, the
        // section reading blends the samples' frames).
        EXPECT_LT(readings[1].beyond, 1e-4);
        if (c.strands == 3) {
            EXPECT_LT(readings[0].beyond, 1e-3);
        }
        // No vertex lies inside another strand's hull, at any rate but the one case of
        // PlaitHullsDoNotOverlap (ten strands, small knots, the default rate).
        for (std::size_t k = 0; k < readings.size(); ++k)
            if (!(c.strands == 10 && c.knotSize == 0.5 && k == 0)) {
                EXPECT_LE(readings[k].overlap, 1e-6) << rates[k];
            }
    }
}

// Hulls that no longer overlap pass through the separation unchanged, bit for bit, and the
// separation of a braid gives the same bits on 1 and 16 threads.
TEST(BraidObject, SeparatedPlaitHullsPassThroughTheSeparationUnchanged) {
    for (int n : {3, 10}) {
        SCOPED_TRACE(n);
        std::vector<double> results[2];
        for (int t = 0; t < 2; ++t) {
            const int saved = omp_get_max_threads();
            omp_set_num_threads(t == 0 ? 1 : 16);
            Braid braid;
            EvaluatePlait(braid, n, 1.0, 4.0, 0.0);
            std::uint64_t count = 0;
            Strand* const* finals = braid.getFinalStrands(count);
            ASSERT_EQ(count, static_cast<std::uint64_t>(n));
            const std::vector<double> before = Flatten(braid);
            EXPECT_EQ(SeparateLocalHulls(finals, count, nullptr, finals, count), 0u);
            results[t] = Flatten(braid);
            omp_set_num_threads(saved);
            ASSERT_EQ(before.size(), results[t].size());
            EXPECT_EQ(std::memcmp(before.data(), results[t].data(), before.size() * sizeof(double)), 0);
        }
        EXPECT_EQ(results[0], results[1]);
    }
}

// Whole plait braids, strands and hulls, keep their bits on one thread and on sixteen: the section
// rays, the continuity fix, the smoothing and the separation (ten strands with small knots overlap
// by 0.44 radii before it) all take part, so a changed bit in any of them shows.
TEST(BraidObject, PlaitHullsKeepTheirBitsOnOneAndSixteenThreads) {
    struct Case {
        int strands;
        double knotSize;
        std::uint64_t hash;
    };
    for (const Case& c : {Case{3, 1.0, 0x8fcf69440c99c769ull}, Case{10, 1.0, 0xf4a16bd2970790b6ull},
                          Case{10, 0.5, 0xe01d8797a6bab10aull}})
        for (int threads : {1, 16}) {
            SCOPED_TRACE(testing::Message() << c.strands << " strands, knot size " << c.knotSize << ", " << threads
                                            << " threads");
            const int saved = omp_get_max_threads();
            omp_set_num_threads(threads);
            Braid braid;
            EvaluatePlait(braid, c.strands, c.knotSize, 4.0, 1.0);
            omp_set_num_threads(saved);
            const std::vector<double> all = Flatten(braid);
            EXPECT_EQ(mavotest::HashBits(all.data(), all.size()), c.hash);
        }
}

// A bundle of parallel strands along z around a straight root curve of N samples.
struct Bundle {
    SampledCurve root;
    std::vector<Strand> strands;
    std::vector<Strand*> pointers;
};

void MakeBundle(Bundle& b, std::uint32_t N, int count, std::uint32_t h) {
    b.root.setNumSamples(N);
    for (std::uint32_t i = 0; i < N; ++i) {
        const double p[3] = {0, 0, 0.1 * i};
        for (int c = 0; c < 3; ++c) {
            b.root.positions()[3 * i + c] = p[c];
            b.root.tangents()[3 * i + c] = c == 2;
            b.root.normals()[3 * i + c] = c == 0 ? 2.0 : 0.0;
            b.root.binormals()[3 * i + c] = c == 1 ? 2.0 : 0.0;
        }
        b.root.params()[i] = p[2];
    }
    b.strands.assign(count, Strand());
    for (int k = 0; k < count; ++k) {
        Strand& s = b.strands[k];
        s.setNumSamples(N);
        s.setHullTypes(1);
        s.setNumHullVertices(h);
        const double a = 2 * M_PI * k / count + 0.3, r = 1.2 + 0.3 * (k % 2);
        for (std::uint32_t i = 0; i < N; ++i)
            for (int c = 0; c < 3; ++c) {
                s.positions()[3 * i + c] = b.root.positions()[3 * i + c] + (c == 0 ? r * std::cos(a) : c == 1 ? r * std::sin(a) : 0);
                s.tangents()[3 * i + c] = c == 2;
                s.normals()[3 * i + c] = c == 0 ? 0.4 : 0.0;
                s.binormals()[3 * i + c] = c == 1 ? 0.4 : 0.0;
            }
        std::fill(s.hullData.begin(), s.hullData.end(), 0.0);
    }
    b.pointers.clear();
    for (Strand& s : b.strands) b.pointers.push_back(&s);
}

TEST(TuftGenerator, ZonesFromTheTip) {
    Bundle b;
    MakeBundle(b, 101, 3, 8);  // the curve is 10 long
    const std::vector<double> before = b.strands[0].sampleData;
    TuftGenerator gen;
    gen.update(b.pointers.data(), 3, b.root, nullptr, nullptr);
    EXPECT_FALSE(gen.hasTuft());
    EXPECT_EQ(gen.getTopology().transitionStart, 100.0);
    EXPECT_EQ(b.strands[0].sampleData, before);

    struct Case {
        double tieStart, tieLen, transition;
        double expectTransition, expectTie, expectTieEnd;
    };
    for (const Case& c : {Case{2.0, 0.5, 1.0, 70.0, 80.0, 85.0}, Case{20.0, 1.0, 1.0, 0.0, 0.0, 0.0},
                          Case{1.0, 3.0, 1.0, 80.0, 90.0, 100.0}}) {
        TuftProperties p;
        p.TuftTieStart = c.tieStart;
        p.TuftTieLen = c.tieLen;
        p.TuftTransitionLen = c.transition;
        p.TuftTieRadius = 0.5;
        gen.setTuftProperties(p);
        Bundle fresh;
        MakeBundle(fresh, 101, 3, 8);
        gen.update(fresh.pointers.data(), 3, fresh.root, nullptr, nullptr);
        const TuftTopology& t = gen.getTopology();
        EXPECT_NEAR(t.transitionStart, c.expectTransition, 1e-9);
        EXPECT_NEAR(t.tieStart, c.expectTie, 1e-9);
        EXPECT_NEAR(t.tieEnd, c.expectTieEnd, 1e-9);
        EXPECT_EQ(t.transitionIndex, static_cast<std::size_t>(std::floor(t.transitionStart + 1e-9)) + 1);
        if (c.tieStart > 10.0) {
            EXPECT_EQ(t.tieIndex, 1u);
        }
    }
}

// A tie 3 from the tip of a 10 long curve, 1 long, after a transition of 2.
TuftProperties TieThreeFromTheTip() {
    TuftProperties p;
    p.TuftTieStart = 3.0;
    p.TuftTieLen = 1.0;
    p.TuftTieRadius = 0.7;
    p.TuftTransitionLen = 2.0;
    return p;
}

TEST(TuftGenerator, PackedTieAndTuftHulls) {
    for (int count : {3, 7, 61}) {
        SCOPED_TRACE(count);
        Bundle b;
        const std::uint32_t N = 101, h = 8;
        MakeBundle(b, N, count, h);
        const TuftProperties p = TieThreeFromTheTip();
        TuftGenerator gen;
        gen.setTuftProperties(p);
        gen.update(b.pointers.data(), count, b.root, nullptr, nullptr);
        ASSERT_TRUE(gen.hasTuft());
        const TuftTopology& t = gen.getTopology();
        ASSERT_EQ(t.packedSites.size(), 2u * count);
        for (int i = 0; i < count; ++i) {
            EXPECT_LE(std::hypot(t.packedSites[2 * i], t.packedSites[2 * i + 1]), 1.0);
            EXPECT_GT(t.packedRadii[i], 0.0);
            const Strand& s = b.strands[i];
            // From the tie on, the strand sits at its packed place scaled by the tie radius.
            const std::size_t c = t.tieIndex;
            for (int k = 0; k < 3; ++k) {
                const double expected = b.root.positions()[3 * c + k] +
                                        p.TuftTieRadius * (t.packedSites[2 * i] * b.root.normals()[3 * c + k] +
                                                           t.packedSites[2 * i + 1] * b.root.binormals()[3 * c + k]);
                EXPECT_NEAR(s.positions()[3 * c + k], expected, 1e-12);
            }
            for (double v : s.sampleData) ASSERT_TRUE(std::isfinite(v));
            for (double v : s.hullData) ASSERT_TRUE(std::isfinite(v));
            // The hand-over mark before the tie: (-0, -0) at ring vertex 0 of set 0.
            const std::size_t j = c - 1;
            EXPECT_EQ(s.localHull(false)[2 * j * h], 0.0);
            EXPECT_TRUE(std::signbit(s.localHull(false)[2 * j * h]));
            // Tie hulls are real rings; beyond the tie end the fly-away ranges reach the tip.
            EXPECT_NE(s.localHull(false)[2 * c * h + 2], 0.0);
            EXPECT_EQ(s.flyAwayRanges()[2 * (N - 1) * h], (N - 1) - t.tieEnd);
        }
    }
}

// The packing drawn as SVG: well-formed (xmllint), the unit disk's circle, and one cross per packed
// ring point at its place pulled 2% towards its site, read back from the path data.
TEST(TuftGenerator, PackedStrandsSVGDrawsEveryRingPoint) {
    Bundle b;
    const int count = 7;
    const std::uint32_t N = 101, h = 8;
    MakeBundle(b, N, count, h);
    b.strands[2].setNumHullVertices(5);  // ring sizes may differ between strands
    TuftGenerator gen;
    gen.setTuftProperties(TieThreeFromTheTip());
    gen.update(b.pointers.data(), count, b.root, nullptr, nullptr);
    ASSERT_TRUE(gen.hasTuft());
    const TuftTopology& t = gen.getTopology();
    mavotest::TempDir dir;
    const std::string path = dir.file("packed.svg");
    const std::vector<const Strand*> strands(b.pointers.begin(), b.pointers.end());
    gen.exportPackedStrandsSVG(strands.data(), count, path.c_str());
    ASSERT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    const std::string svg = mavotest::readFile(path);
    EXPECT_NE(svg.find("width=\"1024\" height=\"1024\""), std::string::npos);
    EXPECT_NE(svg.find("<circle cx=\"512\" cy=\"512\" r=\"500\" stroke=\"black\" stroke-width=\"3\" "
                       "fill=\"none\"/>"),
              std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        svg, m, std::regex("<path stroke=\"red\" stroke-width=\"2\" fill=\"none\" d=\"([^\"]*)\"")));
    std::istringstream d(m[1].str());
    std::vector<std::array<int, 8>> crosses;
    for (;;) {
        std::array<int, 8> c{};
        char tag[4];
        if (!(d >> tag[0] >> c[0] >> c[1] >> tag[1] >> c[2] >> c[3] >> tag[2] >> c[4] >> c[5] >> tag[3] >>
              c[6] >> c[7]))
            break;
        EXPECT_EQ(std::string(tag, 4), "MLML");
        crosses.push_back(c);
    }
    EXPECT_TRUE(d.eof());
    ASSERT_EQ(crosses.size(), 7u * 8 - 3);
    std::size_t k = 0, r = 0;
    for (int i = 0; i < count; ++i)
        for (std::uint32_t v = 0; v < b.strands[i].numHullVertices; ++v, ++k, r += 2) {
            const double su = t.packedSites[2 * i], sv = t.packedSites[2 * i + 1];
            const int x = static_cast<int>(500.0 * (su + 0.98 * (t.packedRings[r] - su)));
            const int y = static_cast<int>(500.0 * (sv + 0.98 * (t.packedRings[r + 1] - sv)));
            const std::array<int, 8> expected = {x + 505, 505 - y, x + 519, 519 - y,
                                                 x + 505, 519 - y, x + 519, 505 - y};
            EXPECT_EQ(crosses[k], expected) << i << " " << v;
            // Inside the drawn disk, give or take the cross's size.
            EXPECT_LE(std::hypot(crosses[k][0] + 7 - 512.0, crosses[k][1] + 7 - 512.0), 500.0 + 1.0);
        }
}

TEST(TuftGenerator, PackedStrandsSVGRefusesStrandsThatDoNotMatch) {
    Bundle b;
    MakeBundle(b, 101, 3, 8);
    TuftGenerator gen;
    gen.setTuftProperties(TieThreeFromTheTip());
    gen.update(b.pointers.data(), 3, b.root, nullptr, nullptr);
    mavotest::TempDir dir;
    const std::vector<const Strand*> strands(b.pointers.begin(), b.pointers.end());
    // Fewer strands than were packed, a ring size changed since, and a missing strand.
    const std::string few = dir.file("few.svg"), grown = dir.file("grown.svg"), gap = dir.file("gap.svg");
    testing::internal::CaptureStderr();
    gen.exportPackedStrandsSVG(strands.data(), 2, few.c_str());
    b.strands[1].setNumHullVertices(9);
    gen.exportPackedStrandsSVG(strands.data(), 3, grown.c_str());
    b.strands[1].setNumHullVertices(8);
    const Strand* withGap[3] = {strands[0], nullptr, strands[2]};
    gen.exportPackedStrandsSVG(withGap, 3, gap.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    for (const std::string& f : {few, grown, gap}) EXPECT_FALSE(std::ifstream(f).good()) << f;
    EXPECT_NE(err.find("[Trelix] exportPackedStrandsSVG: the 2 strands do not match"), std::string::npos)
        << err;
    EXPECT_NE(err.find("[Trelix] exportPackedStrandsSVG: the 3 strands do not match"), std::string::npos)
        << err;
    // Matching strands but a folder that does not exist: nothing, quietly.
    gen.exportPackedStrandsSVG(strands.data(), 3, dir.file("no/such/dir.svg").c_str());
    EXPECT_FALSE(std::ifstream(dir.file("no/such/dir.svg")).good());
}

}  // namespace
