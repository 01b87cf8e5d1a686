// Fiber bundles (sizes, layout, the cutting into curves) and the fibers generator (dealing,
// seeds, ranges where strands thin, fibers inside their hulls, tips, thread independence), and
// the braid set's fiber operations.
#include <gtest/gtest.h>

#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/BraidSet.h"
#include "core/FiberBender.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/Strand.h"
#include "StraightStrand.h"

namespace {

using namespace orvo::trelix;

std::vector<float> Bytes(const FiberBundle& b) {
    return b.attributeStorage;
}

TEST(FiberBundle, SizesAndArraysFollowTheFlags) {
    FiberBundle b;
    b.setBundleSize(0, nullptr, nullptr, 7);
    EXPECT_EQ(b.vertexOffsets, std::vector<std::size_t>{0});
    EXPECT_EQ(b.numVertices, 0u);
    std::vector<FiberBundle::Curve> curves;
    EXPECT_EQ(b.getAllCurves(curves, 0, false), 0u);
    EXPECT_TRUE(curves.empty());

    const std::size_t fibers[3] = {2, 0, 3}, samples[3] = {10, 4, 40};
    b.setBundleSize(3, fibers, samples, 7);
    EXPECT_EQ(b.numVertices, 2 * 10 + 3 * 40u);
    EXPECT_EQ(b.totalStrandSamples, 54u);
    EXPECT_EQ(b.vertexOffsets, (std::vector<std::size_t>{0, 20, 20, 140}));
    EXPECT_EQ(b.strandBounds.size(), 18u);
    EXPECT_EQ(b.attributeStorage.size(), 7 * b.numVertices);
    EXPECT_EQ(&b.positions[0][0], b.attributeStorage.data());
    EXPECT_EQ(&b.tangents[0][0], b.attributeStorage.data() + 3 * 140);
    EXPECT_EQ(b.widths, b.attributeStorage.data() + 6 * 140);
    EXPECT_EQ(b.densities, nullptr);
    EXPECT_EQ(b.normals, nullptr);
    EXPECT_EQ(b.flyAwayMask, nullptr);
    EXPECT_EQ(b.flyAwayMaskWords(0, 0), nullptr);

    b.setBundleSize(3, fibers, samples, 63);
    // 11 floats a vertex, then per fiber ceil(S / 32) words: 2 x 1 + 3 x 2.
    EXPECT_EQ(b.attributeStorage.size(), 11 * b.numVertices + 8);
    EXPECT_EQ(b.densities, b.attributeStorage.data() + 7 * 140);
    EXPECT_EQ(&b.normals[0][0], b.attributeStorage.data() + 8 * 140);
    EXPECT_EQ(reinterpret_cast<float*>(b.flyAwayMask), b.attributeStorage.data() + 11 * 140);
    EXPECT_EQ(b.flyAwayMaskWords(2, 1), b.flyAwayMask + 2 + 2);
    EXPECT_EQ(b.flyAwayMaskWords(3, 0), nullptr);
}

TEST(FiberBundle, CurvesAreTheRunsOfNonZeroTangents) {
    FiberBundle b;
    const std::size_t fibers[2] = {4, 1}, samples[2] = {10, 6};
    b.setBundleSize(2, fibers, samples, 7);
    std::fill(b.attributeStorage.begin(), b.attributeStorage.end(), 1.0f);
    auto zero = [&](std::size_t strand, std::size_t fiber, std::size_t k) {
        float* t = b.tangents[b.vertexOffsets[strand] + fiber * samples[strand] + k];
        t[0] = t[1] = t[2] = 0.0f;
    };
    zero(0, 0, 5);                                     // [0, 5) and [6, 10)
    for (int k = 0; k < 10; ++k) zero(0, 1, k);        // nothing
    zero(0, 2, 0), zero(0, 2, 1), zero(0, 2, 5);       // [2, 5) of 3, then [6, 10)
    zero(0, 3, 3);                                     // [0, 3) and [4, 10)
    b.tangents[b.vertexOffsets[0] + 3 * 10 + 8][1] = std::nanf("");  // a NaN is not zero
    struct Case {
        std::size_t minVertices;
        bool skipUnrooted;
        std::vector<std::pair<std::size_t, std::size_t>> pieces;  // (first vertex, count)
    };
    const std::size_t s1 = b.vertexOffsets[1];
    for (const Case& c : {Case{0, false, {{0, 5}, {6, 4}, {22, 3}, {26, 4}, {30, 3}, {34, 6}, {s1, 6}}},
                          Case{4, false, {{0, 5}, {6, 4}, {26, 4}, {34, 6}, {s1, 6}}},
                          Case{4, true, {{0, 5}, {s1, 6}}},
                          Case{3, true, {{0, 5}, {30, 3}, {s1, 6}}}}) {
        SCOPED_TRACE(c.minVertices);
        std::vector<FiberBundle::Curve> curves(1);  // appended to, never cleared
        const std::size_t total = b.getAllCurves(curves, c.minVertices, c.skipUnrooted);
        ASSERT_EQ(curves.size(), c.pieces.size() + 1);
        std::size_t sum = 0;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(curves[i + 1].first.positions, b.positions + c.pieces[i].first);
            EXPECT_EQ(curves[i + 1].first.tangents, b.tangents + c.pieces[i].first);
            EXPECT_EQ(curves[i + 1].first.widths, b.widths + c.pieces[i].first);
            EXPECT_EQ(curves[i + 1].first.densities, nullptr);
            EXPECT_EQ(curves[i + 1].second, c.pieces[i].second);
            sum += c.pieces[i].second;
        }
        EXPECT_EQ(total, sum);
    }
}

// The base-b radical inverse of d over `digits` digits: the reversed digits as an integer over
// base^digits, divided once (correctly rounded).
double RadicalInverse(std::uint64_t d, int base, int digits) {
    std::uint64_t r = 0, scale = 1;
    for (int i = 0; i < digits; ++i, d /= base) {
        r = r * base + d % base;
        scale *= base;
    }
    return double(r) / double(scale);
}

TEST(FibersGenerator, SeedsAreHaltonPointsInsideTheDisk) {
    // 40,000 seeds are made in blocks shared among threads; 500 one by one. Both are the same walk.
    for (const std::size_t count : {std::size_t(500), std::size_t(40000)})
        for (const int threads : {1, 16}) {
            SCOPED_TRACE(testing::Message() << count << " seeds on " << threads << " threads");
            std::vector<double> seeds(2 * count, 7.0);
            const int saved = omp_get_max_threads();
            omp_set_num_threads(threads);
            FibersGenerator::GenerateFiberSeeds(reinterpret_cast<double(*)[2]>(seeds.data()), 0, count, 0);
            omp_set_num_threads(saved);
            // Candidates from the counter 0x4113488625d50500 on, kept inside the open unit disk.
            std::uint64_t c = 0x4113488625d50500ull;
            for (std::size_t i = 0; i < count; ++c) {
                const std::uint32_t d = static_cast<std::uint32_t>(c);
                const double x = 2.0 * static_cast<float>(RadicalInverse(d & 0xffffff, 2, 24)) - 1.0;
                const double y = 2.0 * static_cast<float>(RadicalInverse(d, 3, 18)) - 1.0;
                if (!(x * x + y * y < 1.0)) continue;
                ASSERT_EQ(seeds[2 * i], x) << i;
                ASSERT_EQ(seeds[2 * i + 1], y) << i;
                ++i;
            }
        }
    std::vector<double> seeds(2 * 500);
    // Another seed and first fiber give another stretch, still inside.
    FibersGenerator::GenerateFiberSeeds(reinterpret_cast<double(*)[2]>(seeds.data()), 1000, 1500, 12345);
    for (std::size_t i = 0; i < 500; ++i) EXPECT_LT(seeds[2 * i] * seeds[2 * i] + seeds[2 * i + 1] * seeds[2 * i + 1], 1.0);
}

TEST(FibersGenerator, FibersAreDealtOverTheStrands) {
    const Strand a = StraightStrand(20, 8, [](std::uint32_t) { return 0.3; });
    const Strand empty;
    struct Case {
        int numFibers;
        std::vector<const Strand*> strands;
        std::vector<std::size_t> fibers;
    };
    for (const Case& c : {Case{10, {&a, &a, &a}, {4, 3, 3}}, Case{500, {&a, &a, &a}, {167, 167, 166}},
                          Case{2, {&a, &a, &a}, {1, 1, 0}}, Case{0, {&a, &a}, {0, 0}}, Case{-5, {&a, &a}, {0, 0}},
                          Case{-2147483647 - 1, {&a}, {0}}, Case{6, {&a, nullptr, &empty}, {2, 2, 2}}}) {
        SCOPED_TRACE(c.numFibers);
        FibersGenerator g;
        FiberProperties p;
        p.NumFibers = c.numFibers;
        g.setFiberProperties(p);
        FiberBundle b;
        g.update(b, c.strands.size(), c.strands.data(), nullptr);
        EXPECT_EQ(b.fibersPerStrand, c.fibers);
        std::size_t vertices = 0;
        for (std::size_t i = 0; i < c.strands.size(); ++i) {
            const std::size_t S = c.strands[i] ? c.strands[i]->numSamples : 0;
            EXPECT_EQ(b.samplesPerFiber[i], S);
            vertices += S * c.fibers[i];
        }
        EXPECT_EQ(b.numVertices, vertices);
        EXPECT_EQ(b.attributeFlags, 7u);
    }
}

// The sample ranges in which fiber f is present: runs of non-zero tangents.
std::vector<std::pair<std::size_t, std::size_t>> Runs(const FiberBundle& b, std::size_t strand, std::size_t f) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    const std::size_t S = b.samplesPerFiber[strand], o = b.vertexOffsets[strand] + f * S;
    std::size_t k = 0;
    while (k < S) {
        auto zero = [&](std::size_t j) {
            const float* t = b.tangents[o + j];
            return t[0] == 0 && t[1] == 0 && t[2] == 0;
        };
        while (k < S && zero(k)) ++k;
        if (k == S) break;
        const std::size_t begin = k;
        while (k < S && !zero(k)) ++k;
        runs.emplace_back(begin, k);
    }
    return runs;
}

TEST(FibersGenerator, WhereTheStrandThinsTheLastFibersEndFirst) {
    const std::uint32_t N = 60;
    FibersGenerator g;
    FiberProperties p;
    p.NumFibers = 40;
    g.setFiberProperties(p);
    g.setFlyAwayEnabled(false);
    // Constant radius: every fiber over the whole strand. All-zero normals: the same.
    for (double r : {0.4, 0.0}) {
        const Strand s = StraightStrand(N, 8, [&](std::uint32_t) { return r; });
        const Strand* list[1] = {&s};
        FiberBundle b;
        g.update(b, 1, list, nullptr);
        for (std::size_t f = 0; f < 40; ++f)
            EXPECT_EQ(Runs(b, 0, f), (std::vector<std::pair<std::size_t, std::size_t>>{{0, N}})) << r << " " << f;
    }
    // A radius that falls to 0: fiber f runs while f < trunc(r(i) (F + 0.5) / R).
    const Strand s = StraightStrand(N, 8, [&](std::uint32_t i) { return 0.5 * (N - 1 - i) / (N - 1); });
    const Strand* list[1] = {&s};
    FiberBundle b;
    g.update(b, 1, list, nullptr);
    for (std::size_t f = 0; f < 40; ++f) {
        // The range closes one sample after the first sample without the fiber.
        std::size_t end = N;
        for (std::uint32_t i = 0; i + 1 < N; ++i) {
            const float r = static_cast<float>(0.5 * (N - 1 - i) / (N - 1));
            const std::size_t c = std::min<std::size_t>(40, static_cast<std::size_t>(r * (40.5 / 0.5f)));
            if (f >= c) {
                end = i + 1;
                break;
            }
        }
        const auto runs = Runs(b, 0, f);
        ASSERT_EQ(runs.size(), 1u) << f;
        EXPECT_EQ(runs[0].first, 0u);
        EXPECT_EQ(runs[0].second, end) << f;
    }
}

// Whether (x, y) lies inside the polygon, by crossings.
bool InsidePolygon(const std::vector<std::array<double, 2>>& poly, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const auto& a = poly[i];
        const auto& c = poly[j];
        if ((a[1] > y) != (c[1] > y) && x < (c[0] - a[0]) * (y - a[1]) / (c[1] - a[1]) + a[0]) in = !in;
    }
    return in;
}

TEST(BraidSetFibers, FibersLieInsideTheirHullsAndDoNotDependOnThreads) {
    BraidSet set;
    for (int i = 0; i < 3; ++i) {
        InputBraidData* d = set.editBraidData(2 * i);
        d->curve.cvs = {0, 0, 0, 1, 1.0 * i, 0, 8, 1, -1, 2, 16, 1, 0, 1, 24, 1, 2, 0, 32, 1};
        d->curve.knots = {0, 0, 0, 1, 2, 2, 2};
        d->layoutParameters.NumStrands = 3 + i;
        d->fiberProperties.NumFibers = 300;
        d->tuftProperties.TuftTieStart = 8.0;
        d->tuftProperties.TuftTieLen = 1.0;
        d->tuftProperties.TuftTieRadius = 0.8;
        d->tuftProperties.TuftTransitionLen = 3.0;
    }
    set.updateAllEmptyBraidStrands(false, false);
    std::vector<float> runs[2];
    for (int t = 0; t < 2; ++t) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(t == 0 ? 1 : 16);
        FibersGenerator g;
        g.setFlyAwayEnabled(false);
        std::vector<std::unique_ptr<FiberBundle>> bundles;
        set.computeAllBraidFibers(bundles, g, 0);
        omp_set_num_threads(saved);
        ASSERT_EQ(bundles.size(), 5u);
        EXPECT_EQ(bundles[1], nullptr);
        EXPECT_EQ(bundles[3], nullptr);
        for (const auto& b : bundles)
            if (b) runs[t].insert(runs[t].end(), b->attributeStorage.begin(), b->attributeStorage.end());
        if (t == 1) continue;
        // Every present vertex before the tip sample lies in its strand's ring polygon at that sample.
        std::size_t checked = 0;
        for (int i = 0; i < 3; ++i) {
            const FiberBundle& b = *bundles[2 * i];
            const SingleBraidData& braid = *set.getBraid(2 * i);
            ASSERT_EQ(b.numStrands, braid.finalStrands.size());
            std::size_t fibers = 0;
            for (std::size_t s = 0; s < b.numStrands; ++s) {
                const Strand& st = *braid.finalStrands[s];
                const std::uint32_t N = st.numSamples, h = st.numHullVertices;
                fibers += b.fibersPerStrand[s];
                for (std::size_t f = 0; f < b.fibersPerStrand[s]; ++f)
                    for (const auto& run : Runs(b, s, f))
                        for (std::size_t k = run.first; k < run.second && k + 1 < N; ++k) {
                            const float* q = b.positions[b.vertexOffsets[s] + f * N + k];
                            const double* P = st.positions() + 3 * k;
                            const double* Nm = st.normals() + 3 * k;
                            const double* B = st.binormals() + 3 * k;
                            const double o[3] = {q[0] - P[0], q[1] - P[1], q[2] - P[2]};
                            const double u = (o[0] * Nm[0] + o[1] * Nm[1] + o[2] * Nm[2]) /
                                             (Nm[0] * Nm[0] + Nm[1] * Nm[1] + Nm[2] * Nm[2]);
                            const double v = (o[0] * B[0] + o[1] * B[1] + o[2] * B[2]) /
                                             (B[0] * B[0] + B[1] * B[1] + B[2] * B[2]);
                            std::vector<std::array<double, 2>> poly(h);
                            double scale = 0;
                            for (std::uint32_t w = 0; w < h; ++w) {
                                const double* r = st.localHull(false) + 2 * (k * h + w);
                                poly[w] = {r[0], r[1]};
                                scale = std::max(scale, std::hypot(r[0], r[1]));
                            }
                            // Float positions: a point on the rim may round across it.
                            const double shrink = 1.0 - 1e-4;
                            ASSERT_TRUE(InsidePolygon(poly, u * shrink, v * shrink) || scale == 0)
                                << "braid " << i << " strand " << s << " fiber " << f << " sample " << k;
                            ++checked;
                        }
            }
            EXPECT_EQ(fibers, 300u);
        }
        EXPECT_GT(checked, 50000u);
    }
    EXPECT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

TEST(FibersGenerator, TipsRetractAndTaper) {
    const std::uint32_t N = 50;
    const Strand s = StraightStrand(N, 8, [](std::uint32_t) { return 0.4; });
    const Strand* list[1] = {&s};
    // No retraction: the last vertex stays (up to rounding) and takes the tip width; the taper
    // runs over the last FiberTipScaleOffset of length.
    {
        FibersGenerator g;
        FiberProperties p;
        p.NumFibers = 20;
        p.FiberWidth = 0.02;
        p.FiberTipScale = 0.25;
        p.FiberTipScaleOffset = 1.0;  // 10 segments of 0.1
        g.setFiberProperties(p);
        FiberBundle b;
        g.update(b, 1, list, nullptr);
        for (std::size_t f = 0; f < 20; ++f) {
            const float* w = b.widths + f * N;
            const float* last = b.positions[f * N + N - 1];
            const float* prev = b.positions[f * N + N - 2];
            EXPECT_NEAR(last[2], 0.1 * (N - 1), 1e-5);
            EXPECT_NEAR(last[2] - prev[2], 0.1, 1e-5);
            EXPECT_FLOAT_EQ(w[N - 1], 0.02f * 0.25f);
            EXPECT_FLOAT_EQ(w[0], 0.02f);
            EXPECT_FLOAT_EQ(w[N - 12], 0.02f);
            // Five segments from the tip: half way along the taper.
            EXPECT_NEAR(w[N - 6], (0.5 + 0.5 * 0.25) * 0.02, 1e-6);
        }
    }
    // A retraction longer than the strand puts every tip at the root.
    {
        FibersGenerator g;
        FiberProperties p;
        p.NumFibers = 5;
        p.FiberTipRetraction = 100.0;
        g.setFiberProperties(p);
        FiberBundle b;
        g.update(b, 1, list, nullptr);
        for (std::size_t f = 0; f < 5; ++f) {
            const float* root = b.positions[f * N];
            float flipped[3];
            std::memcpy(flipped, root, sizeof flipped);
            for (float& x : flipped) {
                std::uint32_t u;
                std::memcpy(&u, &x, 4);
                u ^= 1u;
                std::memcpy(&x, &u, 4);
            }
            for (std::uint32_t k = 1; k < N; ++k)
                for (int c = 0; c < 3; ++c) ASSERT_EQ(b.positions[f * N + k][c], flipped[c]);
            EXPECT_FLOAT_EQ(b.widths[f * N + 1], 0.01f);
            for (std::uint32_t k = 2; k < N; ++k) ASSERT_EQ(b.widths[f * N + k], 0.0f);
        }
        std::vector<FiberBundle::Curve> curves;
        b.getAllCurves(curves, 4, false);
        EXPECT_TRUE(curves.empty());  // one short segment per fiber, dropped
    }
}

TEST(BraidSetFibers, OptionsAndReferenceStrands) {
    BraidSet set;
    set.lockTopology = true;
    InputBraidData* d = set.editBraidData(0);
    d->curve.cvs = {0, 0, 0, 1, 1, 0, 8, 1, -1, 2, 16, 1, 0, 1, 24, 1};
    d->curve.knots = {0, 0, 0, 1, 1, 1};
    d->fiberProperties.NumFibers = 90;
    set.updateAllEmptyBraidStrands(false, false);
    FibersGenerator g;
    FiberBundle b;
    // No reference strands: the reference pose has no fibers.
    set.computeBraidFibers(b, g, 0, BraidSet::FibersInReferencePose);
    EXPECT_EQ(b.numStrands, 0u);
    EXPECT_EQ(b.numVertices, 0u);
    // The option's copy of the properties changes, the braid's do not.
    set.computeBraidFibers(b, g, 0, BraidSet::FibersWithoutTipFlyAways);
    EXPECT_EQ(g.getFiberProperties().FlyAwayTipProbability, 0.0);
    EXPECT_EQ(set.getBraid(0)->fiberProperties.FlyAwayTipProbability, 0.1);
    EXPECT_EQ(b.numStrands, 3u);
    // Past the end or a null slot: the bundle is left as it was.
    set.computeBraidFibers(b, g, 7, 0);
    EXPECT_EQ(b.numStrands, 3u);
    // With reference strands, the reference pose gets its fibers, the current pose the same count.
    d->refCurve = d->curve;
    set.updateAllEmptyBraidStrands(true, true);
    FiberBundle ref, cur, again;
    set.computeBraidFibers(ref, g, 0, BraidSet::FibersInReferencePose);
    set.computeBraidFibers(cur, g, 0, 0);
    set.computeBraidFibers(again, g, 0, 0);
    EXPECT_EQ(ref.numStrands, 3u);
    EXPECT_EQ(ref.fibersPerStrand, cur.fibersPerStrand);
    EXPECT_EQ(Bytes(cur), Bytes(again));
}

}  // namespace

namespace {

using orvo::trelix::FiberBender;

double Dist(const float* a, const float* b) {
    return std::sqrt(double(a[0] - b[0]) * (a[0] - b[0]) + double(a[1] - b[1]) * (a[1] - b[1]) +
                     double(a[2] - b[2]) * (a[2] - b[2]));
}

TEST(FiberBender, KeepsLengthsAndTurnsTowardsTheTarget) {
    const std::size_t n = 12;
    std::vector<std::array<float, 3>> in(n), target(n), centre(n), out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A gently curved piece along z, the target off to +x.
        in[i] = {0.02f * float(i * i) / n, 0.0f, 0.1f * float(i)};
        centre[i] = {0.0f, 0.0f, 0.1f * float(i)};
        target[i] = {1.0f, 0.0f, 0.1f * float(i)};
    }
    auto P = [](std::vector<std::array<float, 3>>& v) { return reinterpret_cast<float(*)[3]>(v.data()); };
    FiberBender bender;
    for (double amount : {0.0, 0.5, 2.0}) {
        SCOPED_TRACE(amount);
        out[0] = {5.0f, 6.0f, 7.0f};  // the piece is rebuilt from out[0]
        bender.bendFiber(P(out), P(in), P(target), P(centre), n, amount);
        EXPECT_EQ(out[0][0], 5.0f);
        for (std::size_t i = 1; i < n; ++i)
            EXPECT_NEAR(Dist(out[i].data(), out[i - 1].data()), Dist(in[i].data(), in[i - 1].data()), 1e-5);
        const double reach = out[n - 1][0] - out[0][0], own = in[n - 1][0] - in[0][0];
        if (amount == 0.0) {
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[i][c] - out[0][c], in[i][c] - in[0][c], 1e-5);
        } else {
            EXPECT_GT(reach, own + 1e-4);  // further out towards +x
        }
    }
    // A straight piece stays straight whatever the amount; in and out may be one array.
    std::vector<std::array<float, 3>> line(n);
    for (std::size_t i = 0; i < n; ++i) line[i] = {0.0f, 0.0f, 0.1f * float(i)};
    bender.bendFiber(P(line), P(line), P(target), P(centre), n, 3.0);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(line[i][0], 0.0f, 1e-6);
        EXPECT_NEAR(line[i][1], 0.0f, 1e-6);
        EXPECT_NEAR(line[i][2], 0.1f * float(i), 1e-5);
    }
    // Segments all parallel to the target direction: the fixed fallback axis, finite results.
    std::vector<std::array<float, 3>> along(n);
    for (std::size_t i = 0; i < n; ++i) along[i] = {0.1f * float(i), 0.0f, 0.0f};
    bender.bendFiber(P(out), P(along), P(target), P(centre), n, 1.0);
    for (const auto& p : out)
        for (float v : p) EXPECT_TRUE(std::isfinite(v));
}

// A braid set's fibers with fly-aways on and off.
std::vector<std::unique_ptr<FiberBundle>> SetFibers(const BraidSet& set, bool flyAways, bool mask) {
    FibersGenerator g;
    g.setFlyAwayEnabled(flyAways);
    g.setFlyAwayMaskEnabled(mask);
    std::vector<std::unique_ptr<FiberBundle>> bundles;
    set.computeAllBraidFibers(bundles, g, 0);
    return bundles;
}

// FNV-1a over the bytes of every bundle's attributes (positions, tangents, widths, fly-away mask).
std::uint64_t BundleHash(const std::vector<std::unique_ptr<FiberBundle>>& bundles) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const auto& b : bundles) {
        if (!b) continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(b->attributeStorage.data());
        for (std::size_t i = 0; i < b->attributeStorage.size() * sizeof(float); ++i)
            h = (h ^ bytes[i]) * 0x100000001b3ull;
    }
    return h;
}

/// Braid i of the set along a slightly bent curve 7.75 long, beside the others (3 apart).
InputBraidData* AddBentBraid(BraidSet& set, int i, int strands, int fibers) {
    InputBraidData* d = set.editBraidData(i);
    d->curve.cvs = {3.0 * i, 0, 0, 1, 3.0 * i + 0.3, 0, 2.5, 1, 3.0 * i - 0.3, 0.2, 5.0, 1, 3.0 * i, 0, 7.75, 1};
    d->curve.knots = {0, 0, 0, 1, 1, 1};
    d->layoutParameters.NumStrands = strands;
    d->fiberProperties.NumFibers = fibers;
    return d;
}

// The fibers of a set with loops and tips leaving their hulls, seeds walked one by one and in
// blocks (a strand of 16,384 fibers or more), are the ones this generator has always made: a
// change of speed may not move a single bit. The hashes are of the fibers as first made; both
// thread counts must give them.
TEST(BraidSetFibers, FibersStayBitForBitWhatTheyWere) {
    BraidSet set;
    const double loops[3] = {0.6, 4.0, 9.0}, tips[3] = {0.1, 3.0, 6.0};
    // The first braid's two strands take 16,500 fibers each.
    const int fibers[3] = {33000, 3000, 1500}, strands[3] = {2, 5, 4};
    for (int i = 0; i < 3; ++i) {
        InputBraidData* d = AddBentBraid(set, i, strands[i], fibers[i]);
        d->fiberProperties.FlyAwayLoopProbability = loops[i];
        d->fiberProperties.FlyAwayTipProbability = tips[i];
        d->fiberProperties.FlyAwayTipLength = 0.5 * i;
    }
    set.updateAllEmptyBraidStrands(false, false);
    for (int threads : {1, 16}) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        const std::uint64_t withMask = BundleHash(SetFibers(set, true, true));
        const std::uint64_t plain = BundleHash(SetFibers(set, false, false));
        omp_set_num_threads(saved);
        EXPECT_EQ(withMask, 13355523991795379617ull) << "threads " << threads;
        EXPECT_EQ(plain, 15735691801074393602ull) << "threads " << threads;
    }
}

TEST(BraidSetFibers, AGeneratorMakingTheFibersAgainGivesTheSameBits) {
    // A generator keeps each strand's seeds, hull coordinates and nearest reference fibers
    // between updates; whatever it kept, made again by the same generator the fibers match those
    // of a fresh one. The order makes the second update find hull coordinates but no nearest
    // references, the third find everything, the fourth go without fly-aways again.
    BraidSet set;
    const int fibers[2] = {33000, 3000}, strands[2] = {2, 5};
    for (int i = 0; i < 2; ++i) {
        InputBraidData* d = AddBentBraid(set, i, strands[i], fibers[i]);
        d->fiberProperties.FlyAwayLoopProbability = 4.0;
        d->fiberProperties.FlyAwayTipProbability = 3.0;
        d->fiberProperties.FlyAwayTipLength = 0.5;
    }
    set.updateAllEmptyBraidStrands(false, false);
    const std::uint64_t freshMask = BundleHash(SetFibers(set, true, true));
    const std::uint64_t freshPlain = BundleHash(SetFibers(set, false, false));
    ASSERT_NE(freshMask, freshPlain);
    for (int threads : {1, 16}) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        FibersGenerator g;
        std::vector<std::unique_ptr<FiberBundle>> bundles;
        const bool flyAways[4] = {false, true, true, false};
        for (int pass = 0; pass < 4; ++pass) {
            g.setFlyAwayEnabled(flyAways[pass]);
            g.setFlyAwayMaskEnabled(flyAways[pass]);
            set.computeAllBraidFibers(bundles, g, 0);
            EXPECT_EQ(BundleHash(bundles), flyAways[pass] ? freshMask : freshPlain)
                << "threads " << threads << ", pass " << pass;
        }
        // One braid made alone in between: the other's kept spots still serve it.
        FiberBundle alone;
        set.computeBraidFibers(alone, g, 1, 0);
        set.computeBraidFibers(*bundles[0], g, 0, 0);
        EXPECT_EQ(BundleHash(bundles), freshPlain) << "threads " << threads;
        omp_set_num_threads(saved);
    }
}

TEST(FibersGenerator, FlyAwaysLeaveTheHullOnlyWhereTheHullHasRoom) {
    // No free room on a synthetic strand (its fly-away ranges are all 0): fly-aways change nothing.
    const Strand s = StraightStrand(40, 8, [](std::uint32_t) { return 0.4; });
    const Strand* list[1] = {&s};
    FiberBundle on, off;
    FibersGenerator g;
    FiberProperties p;
    p.NumFibers = 60;
    p.FlyAwayTipProbability = 5.0;
    p.FlyAwayLoopProbability = 5.0;
    g.setFiberProperties(p);
    g.update(on, 1, list, nullptr);
    g.setFlyAwayEnabled(false);
    g.update(off, 1, list, nullptr);
    EXPECT_EQ(on.attributeStorage, off.attributeStorage);

    // Plaits have room: fibers leave, stay finite, and do not depend on the thread count.
    BraidSet set;
    for (int i = 0; i < 2; ++i) {
        InputBraidData* d = set.editBraidData(i);
        d->curve.cvs = {0, 0, 0, 1, 10.0 * i, 0, 8, 1, -1, 2, 16, 1, 0, 1, 24, 1, 2, 0, 32, 1};
        d->curve.knots = {0, 0, 0, 1, 2, 2, 2};
        d->layoutParameters.NumStrands = 3 + 2 * i;
        d->fiberProperties.NumFibers = 400;
        d->fiberProperties.FlyAwayTipProbability = 2.0;
        d->fiberProperties.FlyAwayTipLength = 0.5;
        d->fiberProperties.FlyAwayTipVariance = 1.0;
    }
    set.updateAllEmptyBraidStrands(false, false);
    std::vector<float> runs[2];
    for (int t = 0; t < 2; ++t) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(t == 0 ? 1 : 16);
        auto withMask = SetFibers(set, true, true);
        omp_set_num_threads(saved);
        for (const auto& b : withMask) runs[t].insert(runs[t].end(), b->attributeStorage.begin(), b->attributeStorage.end());
        if (t == 1) continue;
        auto plain = SetFibers(set, false, false);
        std::size_t moved = 0, marked = 0;
        for (std::size_t i = 0; i < 2; ++i) {
            const FiberBundle& a = *withMask[i];
            const FiberBundle& b = *plain[i];
            ASSERT_EQ(a.numVertices, b.numVertices);
            EXPECT_EQ(a.attributeFlags, 0x27u);
            for (std::size_t v = 0; v < a.numVertices; ++v) {
                for (int c = 0; c < 3; ++c) ASSERT_TRUE(std::isfinite(a.positions[v][c]));
                if (Dist(a.positions[v], b.positions[v]) > 1e-4) ++moved;
            }
            const std::size_t words = a.attributeStorage.size() - 7 * a.numVertices;
            for (std::size_t w = 0; w < words; ++w) marked += __builtin_popcount(a.flyAwayMask[w]);
        }
        EXPECT_GT(moved, 100u);
        EXPECT_GT(marked, 10u);
        std::printf("fly-away vertices moved %zu, marked %zu\n", moved, marked);
    }
    EXPECT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

}  // namespace
