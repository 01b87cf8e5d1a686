// Debris: the scale table, placement (counts against the hull area over many seeds, the ranges of
// every record, what the seed and frame bits change), baking on hulls and fibers (rotation times
// scale, the axis mappings, fibers without tangents), the interleave cases, the bounding box,
// thread independence, and the braid set's debris slots.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/BraidSet.h"
#include "core/DebrisGenerator.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/Strand.h"
#include "StraightStrand.h"

namespace {

using namespace orvo::trelix;

/// A straight strand along z at (x, y) with N samples 0.1 apart and a circular ring of radius 1
/// and h vertices.
Strand Straight(double x, double y, std::uint32_t N, std::uint32_t h, std::uint32_t seed) {
    return StraightStrand(N, h, [](std::uint32_t) { return 1.0; }, seed, x, y);
}

struct Strands {
    std::vector<Strand> owned;
    std::vector<const Strand*> list;
    explicit Strands(int count, std::uint32_t N = 30, std::uint32_t h = 12) {
        for (int k = 0; k < count; ++k) owned.push_back(Straight(3.0 * k, 0.0, N, h, 11 + 7 * k));
        for (const Strand& s : owned) list.push_back(&s);
    }
};

/// Hull area of Straight's strands: the quads are planar rectangles.
double HullArea(std::uint32_t N, std::uint32_t h) {
    return 2.0 * h * std::sin(M_PI / h) * 0.1 * (N - 1);
}

DebrisProperties Props(double density, std::int32_t frameAndSeed = 0) {
    DebrisProperties p;
    p.DebrisDensity = density;
    p.DebrisFrameAndSeed = frameAndSeed;
    return p;
}

bool SameBytes(const std::vector<DebrisInstance>& a, const std::vector<DebrisInstance>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

bool SameBytes(const std::vector<Transform>& a, const std::vector<Transform>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

TEST(DebrisScale, TableIsTheInverseDistribution) {
    double t[257];
    ComputeSimpleCDFTable(t, 0.0, 0.0);
    for (int j = 0; j <= 256; ++j) ASSERT_NEAR(t[j], j / 256.0, 1e-12);
    for (const double balance : {0.5, 1.0, -0.7}) {
        SCOPED_TRACE(balance);
        ComputeSimpleCDFTable(t, balance, 0.3);
        EXPECT_EQ(t[0], 0.0);
        EXPECT_NEAR(t[256], 1.0, 1e-12);
        for (int j = 1; j <= 256; ++j) ASSERT_GE(t[j], t[j - 1]);
        // A positive balance puts more weight on large values, so the median draw is larger.
        if (balance > 0)
            EXPECT_GT(t[128], 0.5);
        else
            EXPECT_LT(t[128], 0.5);
    }
    // Draws interpolate between neighbouring entries by the low 56 bits.
    ComputeSimpleCDFTable(t, 0.0, 0.0);
    EXPECT_NEAR(DrawFromCDFTable(t, (std::uint64_t(77) << 56) | (std::uint64_t(1) << 55)), 77.5 / 256, 1e-12);
}

TEST(DebrisPlacement, CountsFollowTheHullAreaAndRecordsStayInTheirRanges) {
    Strands S(3);
    DebrisGenerator gen;
    FiberProperties fp;
    fp.NumFibers = 300;
    gen.setFiberProperties(fp);
    gen.setStrands(S.list.data(), S.list.size());
    LocalDebrisInstances out;
    // Default density: nothing on any strand.
    gen.setDebrisProperties(DebrisProperties());
    gen.update(out);
    ASSERT_EQ(out.offsets.size(), 4u);
    EXPECT_TRUE(out.instances.empty());
    EXPECT_TRUE(out.empty());

    const double area = HullArea(30, 12), density = 7.3;
    double sum = 0, sum2 = 0;
    const int seeds = 200;
    for (int seed = 0; seed < seeds; ++seed) {
        gen.setDebrisProperties(Props(density, seed << 5));
        gen.update(out);
        for (std::size_t s = 0; s < 3; ++s) {
            const double n = double(out.offsets[s + 1] - out.offsets[s]);
            sum += n;
            sum2 += n * n;
        }
    }
    const double count = 3.0 * seeds, mean = sum / count, sd = std::sqrt(sum2 / count - mean * mean);
    EXPECT_NEAR(mean, density * area, 3 * std::max(sd, 1e-3) / std::sqrt(count) + 1e-9);
    EXPECT_LE(sd, 0.5 + 1e-9);  // stochastic rounding: floor or ceiling of the expected count

    DebrisProperties p = Props(40.0, 5 << 5);
    p.DebrisTiltAngle = 30;
    p.DebrisSpinAngle = 10;
    p.DebrisMaxDepth = 0.4;
    p.DebrisScaleMin = 0.5;
    p.DebrisScaleMax = 2.0;
    gen.setDebrisProperties(p);
    gen.update(out);
    ASSERT_FALSE(out.empty());
    std::vector<std::size_t> perFace(29 * 12, 0);
    for (std::size_t s = 0; s < 3; ++s)
        for (std::uint64_t i = out.offsets[s]; i < out.offsets[s + 1]; ++i) {
            const DebrisInstance& r = out.instances[i];
            const std::uint32_t j = r.faceId & 0xFFFFFF, k = r.faceId >> 24;
            ASSERT_LT(j, 29u);
            ASSERT_LT(k, 12u);
            if (s == 0) ++perFace[j * 12 + k];
            for (float x : {r.u, r.v}) {
                ASSERT_GE(x, 0.0f);
                ASSERT_LT(x, 1.0f);
            }
            ASSERT_GE(r.scale, 0.5f);
            ASSERT_LE(r.scale, 2.0f);
            ASSERT_LE(std::fabs(r.tilt), 30.0f);
            ASSERT_LE(std::fabs(r.spin), 10.0f);
            ASSERT_GE(r.radius, 0.6f - 1e-6f);
            ASSERT_LE(r.radius, 1.0f);
            // Five nested picks, each inside its level and inside the strand's 100 fibers.
            const std::uint32_t f[5] = {r.fiberIds & 1023, (r.fiberIds >> 10) & 255, (r.fiberIds >> 18) & 63,
                                        (r.fiberIds >> 24) & 15, (r.fiberIds >> 28) & 3};
            for (std::uint32_t x : f) ASSERT_LT(x, 100u);
            EXPECT_EQ(r.fiberIds >> 30, 0u);
        }
    // Equal faces get instances about equally (stratified over the area).
    std::size_t empty = 0;
    for (std::size_t c : perFace) empty += c == 0;
    EXPECT_LT(empty, perFace.size() / 4);

    // The same again gives the same records; the seed bits change them; the frame bits do not.
    LocalDebrisInstances again, reseeded, reframed;
    gen.update(again);
    EXPECT_TRUE(SameBytes(again.instances, out.instances));
    p.DebrisFrameAndSeed = 6 << 5;
    gen.setDebrisProperties(p);
    gen.update(reseeded);
    EXPECT_FALSE(SameBytes(reseeded.instances, out.instances));
    p.DebrisFrameAndSeed = (5 << 5) | 0x1f;
    gen.setDebrisProperties(p);
    gen.update(reframed);
    EXPECT_TRUE(SameBytes(reframed.instances, out.instances));

    // Depth 0 keeps every instance at the hull; equal scale bounds give that scale.
    p.DebrisMaxDepth = 0.0;
    p.DebrisScaleMin = p.DebrisScaleMax = 1.25;
    p.DebrisScaleDistrBalance = 0.8;
    gen.setDebrisProperties(p);
    gen.update(out);
    for (const DebrisInstance& r : out.instances) {
        ASSERT_EQ(r.radius, 1.0f);
        ASSERT_EQ(r.scale, 1.25f);
    }
    // No fibers: the picks stay 0.
    fp.NumFibers = 0;
    gen.setFiberProperties(fp);
    gen.update(out);
    ASSERT_FALSE(out.instances.empty());
    for (const DebrisInstance& r : out.instances) ASSERT_EQ(r.fiberIds, 0u);
    // Non-finite or huge densities make no allocation of their own size.
    gen.setDebrisProperties(Props(std::nan("")));
    gen.update(out);
    EXPECT_TRUE(out.instances.empty());
    gen.setDebrisProperties(Props(-5.0));
    gen.update(out);
    EXPECT_TRUE(out.instances.empty());
}

TEST(DebrisPlacement, InstanceSetsGrowFromTheFront) {
    LocalDebrisInstances d;
    d.setNumInstances(0, nullptr);
    EXPECT_EQ(d.offsets, std::vector<std::uint64_t>{0});
    EXPECT_TRUE(d.instances.empty());
    const std::size_t counts[3] = {2, 0, 3};
    d.setNumInstances(1, counts);
    d.instances[1].u = 0.5f;
    d.setNumInstances(3, counts);
    EXPECT_EQ(d.offsets, (std::vector<std::uint64_t>{0, 2, 2, 5}));
    ASSERT_EQ(d.instances.size(), 5u);
    EXPECT_EQ(d.instances[1].u, 0.5f);
    EXPECT_EQ(d.instances[4].u, 0.0f);
}

/// Columns of a baked transform.
void Columns(const Transform& t, double c[3][3]) {
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r) c[k][r] = t.m[r][k];
}

void ExpectRotationTimesScale(const Transform& t, double scale) {
    double c[3][3];
    Columns(t, c);
    for (int a = 0; a < 3; ++a) {
        const double l = std::sqrt(c[a][0] * c[a][0] + c[a][1] * c[a][1] + c[a][2] * c[a][2]);
        ASSERT_NEAR(l, scale, 1e-5 * std::max(1.0, scale));
        for (int b = a + 1; b < 3; ++b)
            ASSERT_NEAR(c[a][0] * c[b][0] + c[a][1] * c[b][1] + c[a][2] * c[b][2], 0.0, 1e-5 * scale * scale);
    }
    const double det = c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                       c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
                       c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
    ASSERT_GT(det, 0.0);
}

TEST(DebrisBaking, HullTransformsAreScaledRotationsOnTheHullWithTheAxisMappings) {
    Strands S(2);
    DebrisGenerator gen;
    gen.setStrands(S.list.data(), S.list.size());
    DebrisProperties p = Props(20.0, 9 << 5);
    p.DebrisScaleMin = 0.5;
    p.DebrisScaleMax = 1.5;
    gen.setDebrisProperties(p);
    LocalDebrisInstances placed;
    gen.update(placed);
    ASSERT_GT(placed.instances.size(), 50u);
    std::vector<Transform> base;
    gen.bakeHullInstances(base, placed);
    ASSERT_EQ(base.size(), placed.instances.size());
    // The scale of each transform is one of the instances' scales; the bake is a permutation of
    // the records (the interleave), so check each against the set of scales.
    for (const Transform& t : base) {
        double c[3][3];
        Columns(t, c);
        const double scale = std::sqrt(c[0][0] * c[0][0] + c[0][1] * c[0][1] + c[0][2] * c[0][2]);
        ExpectRotationTimesScale(t, scale);
        // On the hull surface: the B-spline of the 12-gon lies just inside its circle, in the
        // strand's span of z; the front axis runs along the strand.
        const double x = t.m[0][3] - (t.m[0][3] > 1.5 ? 3.0 : 0.0), y = t.m[1][3];
        const double r = std::hypot(x, y);
        ASSERT_GT(r, 0.9);
        ASSERT_LE(r, 1.0 + 1e-6);
        ASSERT_GE(t.m[2][3], -1e-6);
        ASSERT_LE(t.m[2][3], 2.9 + 1e-6);
        ASSERT_NEAR(c[0][2] / scale, 1.0, 1e-5);
        // The up axis is the outward normal.
        ASSERT_GT((c[1][0] * x + c[1][1] * y) / (scale * r), 0.99);
    }
    // The mappings, against "X/Y" with no flip (the base frame): tilt and spin zero.
    struct Case {
        std::int32_t bits;
        int from[3];  // prototype axis x, y, z take base column |from| - 1, negated when from < 0
    };
    const Case cases[] = {
        {(3 << 2) | 3, {-2, -1, -3}},  // "Y/X", Flip Up+Front
        {(0 << 2) | 2, {-1, 2, -3}},   // "X/Y", Flip Front
        {(1 << 2) | 0, {1, -3, 2}},    // "X/Z"
        {(6 << 2) | 0, {1, 2, 3}},     // 6 behaves as "X/Y"
        {(4 << 2) | 1, {-2, -3, 1}},   // "Z/X", Flip Up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        p.DebrisFrameAndSeed = (9 << 5) | c.bits;
        gen.setDebrisProperties(p);
        std::vector<Transform> mapped;
        gen.bakeHullInstances(mapped, placed);
        ASSERT_EQ(mapped.size(), base.size());
        for (std::size_t i = 0; i < base.size(); ++i) {
            double b[3][3], m[3][3];
            Columns(base[i], b);
            Columns(mapped[i], m);
            for (int axis = 0; axis < 3; ++axis) {
                const int f = c.from[axis];
                const double sign = f < 0 ? -1.0 : 1.0;
                for (int r = 0; r < 3; ++r) ASSERT_EQ(m[axis][r], sign * b[std::abs(f) - 1][r]) << axis;
            }
            ExpectRotationTimesScale(mapped[i], std::sqrt(b[0][0] * b[0][0] + b[0][1] * b[0][1] + b[0][2] * b[0][2]));
            for (int r = 0; r < 3; ++r) ASSERT_EQ(mapped[i].m[r][3], base[i].m[r][3]);
        }
    }
    // Tilt and spin keep a scaled rotation.
    p.DebrisFrameAndSeed = 9 << 5;
    p.DebrisTiltAngle = 45;
    p.DebrisSpinAngle = 90;
    gen.setDebrisProperties(p);
    gen.update(placed);
    gen.bakeHullInstances(base, placed);
    for (std::size_t i = 0; i < base.size(); ++i) {
        double c[3][3];
        Columns(base[i], c);
        ExpectRotationTimesScale(base[i], std::sqrt(c[0][0] * c[0][0] + c[0][1] * c[0][1] + c[0][2] * c[0][2]));
    }
    // An empty slot bakes to nothing.
    gen.bakeHullInstances(base, LocalDebrisInstances());
    EXPECT_TRUE(base.empty());
}

TEST(DebrisBaking, FiberTransformsSitOnPresentFibersAndAreZeroWithoutThem) {
    Strands S(2);
    FiberProperties fp;
    fp.NumFibers = 200;
    FibersGenerator fibers;
    fibers.setFlyAwayEnabled(false);
    fibers.setFiberProperties(fp);
    FiberBundle bundle;
    fibers.update(bundle, S.list.size(), S.list.data(), nullptr);
    DebrisGenerator gen;
    gen.setFiberProperties(fp);
    gen.setStrands(S.list.data(), S.list.size());
    DebrisProperties p = Props(15.0, 3 << 5);
    p.DebrisMaxDepth = 0.5;
    p.DebrisTiltAngle = 20;
    gen.setDebrisProperties(p);
    LocalDebrisInstances placed;
    gen.update(placed);
    std::vector<Transform> out;
    gen.bakeFiberInstances(out, placed, bundle);
    ASSERT_EQ(out.size(), placed.instances.size());
    std::size_t onFibers = 0;
    for (const Transform& t : out) {
        double c[3][3];
        Columns(t, c);
        const double scale = std::sqrt(c[0][0] * c[0][0] + c[0][1] * c[0][1] + c[0][2] * c[0][2]);
        if (scale == 0) continue;
        ++onFibers;
        ExpectRotationTimesScale(t, scale);
        // Inside the section: fibers run inside the unit ring.
        const double x = t.m[0][3] - (t.m[0][3] > 1.5 ? 3.0 : 0.0);
        ASSERT_LT(std::hypot(x, t.m[1][3]), 1.0);
    }
    EXPECT_GT(onFibers, out.size() / 2);
    // A fiber running straight against the hull direction turns half a turn about the hull normal.
    {
        Strands one(1);
        FiberProperties single;
        single.NumFibers = 1;
        DebrisGenerator g1;
        g1.setFiberProperties(single);
        g1.setStrands(one.list.data(), 1);
        g1.setDebrisProperties(Props(10.0, 4 << 5));
        LocalDebrisInstances few;
        g1.update(few);
        ASSERT_FALSE(few.instances.empty());
        FiberBundle down;
        const std::size_t nf[1] = {1}, ns[1] = {30};
        down.setBundleSize(1, nf, ns, FiberBundle::AttrPositions | FiberBundle::AttrTangents);
        for (std::size_t j = 0; j < 30; ++j) {
            const float p[3] = {0.5f, 0.0f, 2.9f - 0.1f * j}, t[3] = {0.0f, 0.0f, -1.0f};
            std::copy(p, p + 3, down.positions[j]);
            std::copy(t, t + 3, down.tangents[j]);
        }
        std::vector<Transform> turned, hull;
        g1.bakeFiberInstances(turned, few, down);
        g1.bakeHullInstances(hull, few);
        for (std::size_t i = 0; i < turned.size(); ++i) {
            double c[3][3], h[3][3];
            Columns(turned[i], c);
            Columns(hull[i], h);
            ExpectRotationTimesScale(turned[i], 1.0);
            EXPECT_NEAR(c[0][2], -1.0, 1e-5);
            for (int r = 0; r < 3; ++r) {
                EXPECT_EQ(c[1][r], h[1][r]);
                EXPECT_EQ(c[2][r], -h[2][r]);
            }
            EXPECT_NEAR(turned[i].m[0][3], 0.5f, 1e-6);
        }
    }
    // Fibers without tangents anywhere: every transform all zero.
    std::fill(bundle.tangents[0], bundle.tangents[0] + 3 * bundle.numVertices, 0.0f);
    gen.bakeFiberInstances(out, placed, bundle);
    for (const Transform& t : out)
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) ASSERT_EQ(t.m[r][k], 0.0f);
}

TEST(DebrisBaking, InterleaveSpreadsGroupsOverTheStrands) {
    auto labelled = [](const char* names) {
        std::vector<Transform> t;
        for (const char* c = names; *c; c += 2) {
            Transform x;
            x.m[0][0] = static_cast<float>(c[0]);
            x.m[0][1] = static_cast<float>(c[1]);
            t.push_back(x);
        }
        return t;
    };
    auto names = [](const std::vector<Transform>& t) {
        std::string s;
        for (const Transform& x : t) s += std::string(1, char(x.m[0][0])) + char(x.m[0][1]);
        return s;
    };
    std::vector<Transform> two = labelled("a0a1a2a3b0b1b2b3");
    InterleaveStrandInstances(two.data(), two.size(), 2);
    EXPECT_EQ(names(two), "a0b0a1b1a2b2a3b3");
    std::vector<Transform> three = labelled("a0a1a2a3a4a5a6a7b0b1b2b3b4b5b6b7c0c1c2c3c4c5c6c7");
    InterleaveStrandInstances(three.data(), three.size(), 3);
    EXPECT_EQ(names(three), "a0b0c0a1b5c5a6b6b1c1a2b2c6a7b7c7c2a3b3c3a4b4c4a5");
    std::vector<Transform> seven = labelled("a0a1a2a3b0b1b2");
    InterleaveStrandInstances(seven.data(), seven.size(), 2);
    EXPECT_EQ(names(seven), "a0a1a2a3b0b1b2");
    std::vector<Transform> many = labelled("a0a1a2a3b0b1b2b3");
    InterleaveStrandInstances(many.data(), many.size(), 17);
    EXPECT_EQ(names(many), "a0a1a2a3b0b1b2b3");
}

TEST(DebrisBaking, BoundingBoxOfTheTranslations) {
    float lo[3], hi[3];
    ComputeXformsBBox(lo, hi, nullptr, 0);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(lo[a], 3.4028235e38f);
        EXPECT_EQ(hi[a], -3.4028235e38f);
    }
    std::vector<Transform> t(37);
    for (std::size_t i = 0; i < t.size(); ++i)
        for (int a = 0; a < 3; ++a) t[i].m[a][3] = static_cast<float>((i * (a + 3)) % 11) - 4.0f;
    ComputeXformsBBox(lo, hi, t.data(), t.size());
    for (int a = 0; a < 3; ++a) {
        float l = 1e9f, h = -1e9f;
        for (const Transform& x : t) l = std::min(l, x.m[a][3]), h = std::max(h, x.m[a][3]);
        EXPECT_EQ(lo[a], l);
        EXPECT_EQ(hi[a], h);
    }
}

TEST(DebrisBaking, ResultsDoNotDependOnTheThreadCount) {
    // Large enough that every loop runs on the team.
    Strands S(5, 300, 16);
    FiberProperties fp;
    fp.NumFibers = 2000;
    fp.FiberTwisting = 0.3;
    FibersGenerator fibers;
    fibers.setFlyAwayEnabled(false);
    fibers.setFiberProperties(fp);
    FiberBundle bundle;
    fibers.update(bundle, S.list.size(), S.list.data(), nullptr);
    auto run = [&](int threads, LocalDebrisInstances& placed, std::vector<Transform>& hull,
                   std::vector<Transform>& onFibers) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        DebrisGenerator gen;
        gen.setFiberProperties(fp);
        gen.setStrands(S.list.data(), S.list.size());
        DebrisProperties p = Props(30.0, 21 << 5);
        p.DebrisMaxDepth = 0.7;
        p.DebrisTiltAngle = 15;
        p.DebrisSpinAngle = 40;
        gen.setDebrisProperties(p);
        gen.update(placed);
        gen.bakeHullInstances(hull, placed);
        gen.bakeFiberInstances(onFibers, placed, bundle);
        omp_set_num_threads(saved);
    };
    LocalDebrisInstances p1, p16;
    std::vector<Transform> h1, h16, f1, f16;
    run(1, p1, h1, f1);
    run(16, p16, h16, f16);
    ASSERT_FALSE(p1.instances.empty());
    EXPECT_EQ(p1.offsets, p16.offsets);
    EXPECT_TRUE(SameBytes(p1.instances, p16.instances));
    EXPECT_TRUE(SameBytes(h1, h16));
    EXPECT_TRUE(SameBytes(f1, f16));
}

TEST(BraidSetDebris, EmptySlotsArePlacedAndBakedPerSlot) {
    BraidSet set;
    InputBraidData* d = set.editBraidData(0);
    d->curve.cvs = {0, 0, 0, 1, 1, 0, 8, 1, -1, 2, 16, 1, 0, 1, 24, 1, 2, 0, 32, 1};
    d->curve.knots = {0, 0, 0, 1, 2, 2, 2};
    d->fiberProperties.NumFibers = 300;
    set.updateAllEmptyBraidStrands(false, false);
    EXPECT_EQ(set.editBraidDebris(4), nullptr);
    auto* slots = set.editBraidDebris(0);
    ASSERT_NE(slots, nullptr);
    slots->resize(3);
    (*slots)[0] = std::make_unique<DebrisData>();
    (*slots)[0]->properties = Props(0.5, 1 << 5);
    (*slots)[1] = std::make_unique<DebrisData>();  // density 0: stays empty
    set.updateAllEmptyBraidDebris(false);
    ASSERT_FALSE((*slots)[0]->instances.empty());
    EXPECT_TRUE((*slots)[1]->instances.empty());
    // Placed slots are kept unless every slot is asked for.
    const std::vector<DebrisInstance> first = (*slots)[0]->instances.instances;
    (*slots)[0]->properties.DebrisFrameAndSeed = 2 << 5;
    set.updateAllEmptyBraidDebris(false);
    EXPECT_TRUE(SameBytes((*slots)[0]->instances.instances, first));
    set.updateAllEmptyBraidDebris(true);
    EXPECT_FALSE(SameBytes((*slots)[0]->instances.instances, first));

    DebrisGenerator gen;
    std::vector<std::unique_ptr<std::vector<Transform>>> baked;
    baked.resize(5);
    set.bakeBraidHullDebris(baked, gen, 0);
    ASSERT_EQ(baked.size(), 3u);
    ASSERT_NE(baked[0], nullptr);
    EXPECT_EQ(baked[0]->size(), (*slots)[0]->instances.instances.size());
    EXPECT_EQ(baked[1], nullptr);
    EXPECT_EQ(baked[2], nullptr);
    FibersGenerator fibers;
    FiberBundle bundle;
    set.computeBraidFibers(bundle, fibers, 0, 0);
    set.bakeBraidFiberDebris(baked, gen, bundle, 0);
    ASSERT_NE(baked[0], nullptr);
    std::size_t onFibers = 0;
    for (const Transform& t : *baked[0]) onFibers += t.m[0][0] != 0 || t.m[1][0] != 0 || t.m[2][0] != 0;
    EXPECT_GT(onFibers, baked[0]->size() / 2);
}

}  // namespace
