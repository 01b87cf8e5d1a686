// Clump application over whole clumps: parameters to strand shapes, on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "YMavoClumpApply.h"
#include "YMavoClumpAttrData.h"
#include "YMavoSingleClump.h"

namespace {

namespace A = YMavoClumpApply;
using V3 = Yvec3<double>;
using Shapes = std::vector<std::vector<Yvec3<float>>>;

// Clumps on straight curves up the y axis, each with members scattered about its start.
struct Groom {
    // Shared by curves, strands and the tables built in apply(), so that strand vertex i goes with
    // curve sample i.
    static constexpr std::size_t kVertices = 12;
    // Clump members hold addresses of entries in this map, so an entry must stay in place while
    // others are added and must not be erased while the clumps are in use.
    YMavoClumpStrandMap strands;
    std::vector<std::unique_ptr<YMavoSingleClump>> clumps;
    // curves[c] belongs to clumps[c]. Jobs carry pointers into this vector, so it must not grow
    // while a job is alive.
    std::vector<YMavoClumpCurveSamples> curves;

    // Equal arguments give equal grooms, because the generator is seeded here and draws in a fixed
    // order. Tests rely on this to compare two settings on two instances, since an application
    // changes the records it works on.
    Groom(std::size_t clumpCount, std::size_t perClump, unsigned seed = 1) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> d(-0.5, 0.5);
        for (std::size_t c = 0; c < clumpCount; ++c) {
            // Ten clumps to a row, 3 apart, by integer division: clump 12 starts at (6, 0, 3).
            const V3 start(3.0 * double(c % 10), 0, 3.0 * double(c / 10));
            YMavoClumpCurveSamples curve;
            curve.valid = true;
            curve.startPoint = start;
            curve.length = 4;
            for (std::size_t i = 0; i < kVertices; ++i) {
                // The angle runs from 0 to 0.6, so x drifts to 2 sin(0.6), about 1.13, while y
                // climbs to 4: the curve bends as it rises.
                const double a = 0.6 * double(i) / double(kVertices - 1);
                curve.points.push_back(start + V3(std::sin(a) * 2, 4.0 * double(i) / double(kVertices - 1), 0));
                curve.tangents.emplace_back(std::cos(a), 2, 0);
            }
            curves.push_back(curve);
            auto clump = std::make_unique<YMavoSingleClump>(nullptr);
            clump->clumpId = c;
            clump->rootPoint = MPoint(start.x, start.y, start.z);
            // Stale parameters, so that the first application computes the shapes.
            clump->packingLength = -1;
            for (std::size_t m = 0; m < perClump; ++m) {
                // The size before insertion gives indices without gaps, clump after clump: with 20
                // members each, clump 2 owns strands 40 to 59. Result vectors can therefore be
                // indexed by strand directly.
                const std::uint64_t index = strands.size();
                auto r = std::make_shared<YMavoClumpedStrand>(index);
                const V3 root = start + V3(d(rng), 0, d(rng));
                // Steps of 0.35 make a strand 3.85 tall, with up to 0.025 of sideways jitter at
                // each vertex, the first included.
                for (std::size_t i = 0; i < kVertices; ++i)
                    r->originalShape.push_back(Yvec3<float>(root + V3(0.05 * d(rng), 0.35 * double(i), 0)));
                r->currentShape = r->originalShape;
                r->originalLength = r->length();
                r->clumpId = c;
                auto [it, added] = strands.emplace(index, r);
                clump->members.push_back(&*it);
            }
            clumps.push_back(std::move(clump));
        }
    }

    // Jobs borrow this groom's clumps and curves and must not outlive it. Each has one enabled
    // flag per member, all set; a test may clear flags in its own copy.
    std::vector<A::Job> jobs() const {
        std::vector<A::Job> out;
        for (std::size_t c = 0; c < clumps.size(); ++c)
            out.push_back({clumps[c].get(), &curves[c], std::vector<bool>(clumps[c]->members.size(), true), {}});
        return out;
    }

    // Returns the written shapes by strand index; a strand that is never written stays empty. The
    // result is sized before the threads start and each strand has its own element, so the writer
    // needs no lock.
    Shapes apply(const YMavoClumpAttrData& attr, unsigned threads, bool fixLength = true) {
        Shapes written(strands.size());
        const A::Tables tables = A::makeTables(attr, kVertices);
        A::applyClumps(attr, tables, jobs(), Yhmat3<double>(), fixLength,
                       [&](std::uint64_t index, const std::vector<Yvec3<float>>& shape) { written[index] = shape; },
                       threads);
        return written;
    }
};

// A base with many features active at once, from which tests switch off or vary single ones. The
// clump weight falls linearly from 1 to 0.2, giving 0.6 half way, and a deformed ratio strictly
// between 0 and 1 exercises the choice of strands.
YMavoClumpAttrData everythingOn() {
    YMavoClumpAttrData a;
    a.clumpWeights1 = {{0.0f, {1.0f, YsplineAttr::Linear}}, {1.0f, {0.2f, YsplineAttr::Linear}}};
    a.twist = 90;
    a.randomizeTwist = true;
    a.twistScaleMin = 0.5;
    a.twistScaleMax = 1.5;
    a.mirrorTwist = a.mirrorPerStrand = true;
    a.randomSeed = 17;
    a.randomTwistSeed = -3;
    a.deformedStrandsRatio = 0.7f;
    a.angularMagnitude = 0.3f;
    a.radialMagnitude = 0.1f;
    a.tangentialMagnitude = 0.2f;
    a.maxRadialOvershoot = 0.1f;
    a.volStretchMagnitude = 0.4f;
    a.volTwistMagnitude = 0.5f;
    a.trim = true;
    a.trimPercentage = 0.6;
    return a;
}

// Compares bytes, not values: 0.0 and -0.0 count as different, and equal NaN patterns as the same.
// The emptiness check keeps memcmp from being handed the null pointer an empty vector may return.
bool sameBits(const Shapes& a, const Shapes& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size() ||
            (!a[i].empty() && std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(a[i][0])) != 0))
            return false;
    return true;
}

TEST(ClumpThreads, ApplicationOnOneAndSixteenThreadsIsBitIdentical) {
    const YMavoClumpAttrData attr = everythingOn();
    // 37 clumps do not divide evenly among 16 threads. Each run gets its own groom, so neither
    // starts from the other's results.
    Groom one(37, 20), sixteen(37, 20);
    const Shapes a = one.apply(attr, 1), b = sixteen.apply(attr, 16);
    // An empty entry would mean a strand was never written, which two equally incomplete runs
    // could otherwise hide.
    for (const auto& s : a) ASSERT_EQ(s.size(), Groom::kVertices);
    EXPECT_TRUE(sameBits(a, b));
    // A second application reuses the clumps' shapes and gives the same strands.
    EXPECT_TRUE(sameBits(one.apply(attr, 4), a));
}

// The two ends of the blend: clump weight 0 puts a strand on the clump's sample positions, spline
// weight 0 leaves it in its original shape. Length fixing is off because it could move vertices
// away from either, and vertex 0 is left out of both comparisons.
TEST(ClumpApplication, WeightZeroAndSplineOnePutStrandsOnTheCurveSamples) {
    YMavoClumpAttrData attr;
    attr.clumpWeights1 = {{0.0f, {0.0f, YsplineAttr::Linear}}};
    Groom g(2, 5);
    const Shapes s = g.apply(attr, 2, false);
    for (const auto& c : g.clumps)
        for (const auto* m : c->members)
            for (std::size_t i = 1; i < Groom::kVertices; ++i) EXPECT_EQ(s[m->first][i], c->samplePositions[i]);
    YMavoClumpAttrData original;
    original.splineWeights = {{0.0f, {0.0f, YsplineAttr::Linear}}};
    Groom h(2, 5);
    const Shapes o = h.apply(original, 2, false);
    for (const auto& [index, r] : h.strands)
        for (std::size_t i = 1; i < Groom::kVertices; ++i) EXPECT_EQ(o[index][i], r->originalShape[i]);
}

TEST(ClumpApplication, SwitchesThatMustChangeNothing) {
    const YMavoClumpAttrData base = everythingOn();
    // Both functions start from the same base settings; the strands from plain and variant must
    // then agree.
    struct Case {
        const char* what;
        void (*plain)(YMavoClumpAttrData&);
        void (*variant)(YMavoClumpAttrData&);
    } cases[] = {
        {"twist 0 with and without random twist", [](YMavoClumpAttrData& a) { a.twist = 0, a.randomizeTwist = false; },
         [](YMavoClumpAttrData& a) { a.twist = 0, a.randomizeTwist = true; }},
        {"stochastic ratio 0 is no stochastic deformation",
         [](YMavoClumpAttrData& a) { a.angularMagnitude = a.radialMagnitude = a.tangentialMagnitude = 0; },
         [](YMavoClumpAttrData& a) { a.deformedStrandsRatio = 0; }},
        {"no octaves carries the strand as without noise",
         [](YMavoClumpAttrData& a) { a.angularMagnitude = a.radialMagnitude = a.tangentialMagnitude = 0; },
         [](YMavoClumpAttrData& a) { a.numOctaves = 0, a.deformedStrandsRatio = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YMavoClumpAttrData p = base, v = base;
        c.plain(p);
        c.variant(v);
        // Two equal grooms, so that the variant does not start from shapes left by the plain run.
        // The results are compared within 1e-4, not bit for bit, as the two settings may round
        // differently.
        Groom gp(6, 8), gv(6, 8);
        const Shapes sp = gp.apply(p, 3), sv = gv.apply(v, 3);
        for (std::size_t s = 0; s < sp.size(); ++s)
            for (std::size_t i = 0; i < Groom::kVertices; ++i)
                for (int k = 0; k < 3; ++k) ASSERT_NEAR(sp[s][i][k], sv[s][i][k], 1e-4) << s << " " << i;
    }
}

// The settings differ in the ratio alone, so any difference comes from the stochastic deformation.
// One changed coordinate is enough for a strand to count as deformed.
TEST(ClumpApplication, StochasticRatioOneDeformsEveryStrand) {
    YMavoClumpAttrData off = everythingOn(), on = everythingOn();
    off.deformedStrandsRatio = 0;
    on.deformedStrandsRatio = 1;
    Groom a(4, 10), b(4, 10);
    const Shapes sa = a.apply(off, 2), sb = b.apply(on, 2);
    for (std::size_t s = 0; s < sa.size(); ++s) EXPECT_NE(sa[s], sb[s]) << s;
}

TEST(ClumpApplication, TrimKeepsAShortenedStrandShortWhereLengthFixingRestoresIt) {
    YMavoClumpAttrData attr;
    // Pulled onto the curve over most of its length, each strand ends up shorter than it was.
    attr.clumpWeights1 = {{0.0f, {0.0f, YsplineAttr::Linear}}};
    Groom g(1, 6), h(1, 6);
    // Strands twice as tall as their curve.
    for (Groom* groom : {&g, &h})
        for (auto& [index, r] : groom->strands) {
            // The strands become 7.7 tall beside a curve that rises only 4.
            for (Yvec3<float>& p : r->originalShape) p.y *= 2;
            r->currentShape = r->originalShape;
            // The stored length has to follow the stretched shape, because the checks below
            // measure against it.
            r->originalLength = r->length();
        }
    attr.trim = true;
    attr.trimPercentage = 1;
    // Length fixing is requested in both runs through apply()'s default; only the trim switch
    // differs.
    const Shapes trimmed = g.apply(attr, 1);
    attr.trim = false;
    const Shapes restored = h.apply(attr, 1);
    for (const auto& [index, r] : g.strands) {
        const float clumped = yClumpPolylineLength(trimmed[index]);
        EXPECT_LT(clumped, r->originalLength * 0.999f);
        EXPECT_NEAR(yClumpPolylineLength(restored[index]), r->originalLength, 1e-3f * r->originalLength);
    }
}

// Random draws must depend on the strand and its clump, not on how many clumps were processed
// before it or in which order.
TEST(ClumpApplication, ASameIndexGetsTheSameDrawsWhateverTheSplit) {
    const YMavoClumpAttrData attr = everythingOn();
    Groom whole(12, 6);
    const Shapes all = whole.apply(attr, 1);
    // The same groom applied one clump per call, in reverse order.
    Groom apart(12, 6);
    const A::Tables tables = A::makeTables(attr, Groom::kVertices);
    Shapes pieces(apart.strands.size());
    const std::vector<A::Job> jobs = apart.jobs();
    // Tests j before decrementing it, so the unsigned counter visits 11 down to 0 and the body
    // never sees it wrapped.
    for (std::size_t j = jobs.size(); j-- > 0;)
        A::applyToClump(attr, tables, jobs[j], Yhmat3<double>(), true,
                        [&](std::uint64_t i, const std::vector<Yvec3<float>>& s) { pieces[i] = s; });
    EXPECT_TRUE(sameBits(all, pieces));
}

// Without twist a record's working offsets are its unweighted ones: offsets left stale by an earlier
// application (another count, one value a bit off, the root's entry off) end equal to them bit for bit,
// and the strands come out as from records that were never touched.
TEST(ClumpApplication, StaleWorkingOffsetsEndAsTheUnweightedOnesWithoutTwist) {
    YMavoClumpAttrData attr = everythingOn();
    attr.twist = 0;
    attr.randomizeTwist = false;
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        // Both grooms get one application first and a second one later, so the altered offsets are
        // the only difference between them.
        Groom stale(5, 8), fresh(5, 8);
        stale.apply(attr, threads);
        fresh.apply(attr, threads);
        const Shapes reference = fresh.apply(attr, threads);
        std::size_t kind = 0;
        for (auto& [index, r] : stale.strands) {
            ASSERT_EQ(r->workingOffsets, r->unweightedOffsets);
            std::vector<Yvec3<float>>& w = r->workingOffsets;
            // 40 strands over five kinds gives eight of each: too long, too short, one value off,
            // root entry off, and untouched.
            switch (kind++ % 5) {
                case 0: w.resize(w.size() + 3, Yvec3<float>(7, 7, 7)); break;
                case 1: w.resize(w.size() - 4); break;
                // The smallest possible step upwards, which a comparison with a tolerance would
                // miss.
                case 2: w[5].y = std::nextafter(w[5].y, 1e9f); break;
                case 3: w[0] = Yvec3<float>(1, 2, 3); break;
                default: break;
            }
        }
        EXPECT_TRUE(sameBits(stale.apply(attr, threads), reference));
        for (const auto& [index, r] : stale.strands) {
            // Equal sizes must be established first, or memcmp could read past the shorter vector.
            ASSERT_EQ(r->workingOffsets.size(), r->unweightedOffsets.size()) << index;
            EXPECT_EQ(std::memcmp(r->workingOffsets.data(), r->unweightedOffsets.data(),
                                  r->workingOffsets.size() * sizeof(Yvec3<float>)),
                      0)
                << index;
        }
    }
}

// A writer with a look-ahead is told, before each strand it writes, of that strand at distance 3, 2 and
// then 1, and of no strand of another clump; what it is told changes no strand.
TEST(ClumpApplication, AWriterThatLooksAheadIsToldOfEachStrandBeforeItIsWrittenAndChangesNothing) {
    const YMavoClumpAttrData attr = everythingOn();
    const A::Tables tables = A::makeTables(attr, Groom::kVertices);
    Groom plain(6, 9), ahead(6, 9);
    std::vector<A::Job> jobs = ahead.jobs();
    // Every third member of clump 2 disabled: told of, never written.
    for (std::size_t m = 0; m < jobs[2].enabled.size(); m += 3) jobs[2].enabled[m] = false;
    // The reference groom disables the same members (0, 3 and 6 of 9), so both sides write the
    // same six strands.
    std::vector<A::Job> plainJobs = plain.jobs();
    for (std::size_t m = 0; m < plainJobs[2].enabled.size(); m += 3) plainJobs[2].enabled[m] = false;
    Shapes expected(plain.strands.size());
    for (std::size_t j = 0; j < plainJobs.size(); ++j)
        A::applyToClump(attr, tables, plainJobs[j], Yhmat3<double>(), true,
                        [&](std::uint64_t i, const std::vector<Yvec3<float>>& s) { expected[i] = s; });
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        SCOPED_TRACE(j);
        Shapes written(ahead.strands.size());
        std::vector<std::pair<std::uint64_t, unsigned>> told;
        std::vector<std::uint64_t> order;
        const A::StrandWriter write(
            [&](std::uint64_t i, const std::vector<Yvec3<float>>& s) {
                written[i] = s;
                order.push_back(i);
            },
            [&](std::uint64_t i, unsigned distance) { told.emplace_back(i, distance); });
        ASSERT_TRUE(write.looksAhead());
        A::applyToClump(attr, tables, jobs[j], Yhmat3<double>(), true, write);
        const auto& members = ahead.clumps[j]->members;
        // Member m is told of at distance d while member m - d is applied.
        std::vector<std::pair<std::uint64_t, unsigned>> wanted;
        // With 9 members, member 0 announces members 1, 2 and 3, member 7 only member 8, and
        // member 8 nobody: 21 calls in all. Disabled members both announce and are announced, and
        // the sequence itself must match.
        for (std::size_t m = 0; m < members.size(); ++m)
            for (unsigned d = 1; d <= 3; ++d)
                if (m + d < members.size()) wanted.emplace_back(members[m + d]->first, d);
        EXPECT_EQ(told, wanted);
        // Counts the enabled members passed so far, which is also the position in order where the
        // next one must appear.
        std::size_t enabled = 0;
        for (std::size_t m = 0; m < members.size(); ++m) {
            if (!jobs[j].enabled[m]) continue;
            ASSERT_LT(enabled, order.size());
            EXPECT_EQ(order[enabled++], members[m]->first);
            const std::uint64_t i = members[m]->first;
            ASSERT_EQ(written[i].size(), expected[i].size());
            EXPECT_EQ(std::memcmp(written[i].data(), expected[i].data(), written[i].size() * sizeof(Yvec3<float>)), 0);
        }
        // Catches additional writes, such as a disabled member or a strand written twice.
        EXPECT_EQ(order.size(), enabled);
    }
    // A writer made of a plain function has no look-ahead.
    EXPECT_FALSE(A::StrandWriter([](std::uint64_t, const std::vector<Yvec3<float>>&) {}).looksAhead());
    EXPECT_FALSE(A::StrandWriter().looksAhead());
}

}  // namespace

namespace {

// The wave each strand is handed: its frequency, amplitude and the strength profile's value half way.
struct WaveCall {
    // Tells a strand that was never handed to the wave from one handed zeros.
    bool called = false;
    double frequency = 0, amplitude = 0;
    float opacityHalfWay = -1;
};

// Runs a whole application with a writer that discards its shapes and a wave callback that records
// its arguments. The callback may run on several threads; each call touches only its own strand's
// element and shape.
std::vector<WaveCall> recordWaves(Groom& groom, const YMavoClumpAttrData& attr, unsigned threads) {
    std::vector<WaveCall> calls(groom.strands.size());
    const A::Tables tables = A::makeTables(attr, Groom::kVertices);
    A::applyClumps(
        attr, tables, groom.jobs(), Yhmat3<double>(), true, [](std::uint64_t, const std::vector<Yvec3<float>>&) {},
        threads, [&](std::uint64_t index, double frequency, double amplitude, const YsplineAttr& opacity,
                     std::vector<Yvec3<float>>& shape) {
            calls[index] = {true, frequency, amplitude, opacity.getValue(0.5f)};
            // What the wave hands back stays in the record.
            shape.back() = Yvec3<float>(float(index), -1.0f, 0.0f);
        });
    return calls;
}

// Wave lengths and amplitudes drawn between their limits, each sign turned by the mirror draws, the same
// for a strand whatever the split over threads; the strength profile is the set's.
TEST(ClumpEccentricWave, RandomWavesStayWithinTheirLimitsAndTheMirrorTurnsTheirSigns) {
    YMavoClumpAttrData attr;
    attr.useEccentricity = true;
    attr.randomSeed = 11;
    attr.randomizeWaveLength = attr.randomizeAmplitude = attr.mirror = true;
    attr.waveLengthMin = 0.2;
    attr.waveLengthMax = 0.6;
    attr.amplitudeMin = 0.1;
    attr.amplitudeMax = 0.3;
    // A linear rise from 0 to 1, so the profile read half way must be 0.5.
    attr.EccentricityOpacity = {{0.0f, {0.0f, YsplineAttr::Linear}}, {1.0f, {1.0f, YsplineAttr::Linear}}};
    Groom one(9, 12), sixteen(9, 12);
    const std::vector<WaveCall> a = recordWaves(one, attr, 1), b = recordWaves(sixteen, attr, 16);
    int negativeWaves = 0, negativeAmplitudes = 0;
    for (std::size_t s = 0; s < a.size(); ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(a[s].called);
        // The wave is given a frequency, the reciprocal of the wave length: lengths of 0.2 to 0.6
        // arrive as about 1.67 to 5. The reciprocal keeps the sign, so a mirrored wave still shows
        // as negative.
        const double waveLength = 1.0 / a[s].frequency;
        EXPECT_GE(std::fabs(waveLength), 0.2 - 1e-12);
        EXPECT_LE(std::fabs(waveLength), 0.6 + 1e-12);
        EXPECT_GE(std::fabs(a[s].amplitude), 0.1 - 1e-12);
        EXPECT_LE(std::fabs(a[s].amplitude), 0.3 + 1e-12);
        negativeWaves += waveLength < 0;
        negativeAmplitudes += a[s].amplitude < 0;
        EXPECT_FLOAT_EQ(a[s].opacityHalfWay, 0.5f);
        // Compared exactly: the draws must not depend on which thread handles the strand.
        EXPECT_EQ(a[s].frequency, b[s].frequency);
        EXPECT_EQ(a[s].amplitude, b[s].amplitude);
        EXPECT_EQ(one.strands.at(s)->currentShape.back(), Yvec3<float>(float(s), -1.0f, 0.0f));
    }
    // 108 strands: each sign turns for some and not for others.
    EXPECT_GT(negativeWaves, 0);
    EXPECT_LT(negativeWaves, int(a.size()));
    EXPECT_GT(negativeAmplitudes, 0);
    EXPECT_LT(negativeAmplitudes, int(a.size()));

    // Without randomising, the lower limits; without the mirror, never negative.
    attr.randomizeWaveLength = attr.randomizeAmplitude = attr.mirror = false;
    Groom fixed(3, 4);
    for (const WaveCall& c : recordWaves(fixed, attr, 2)) {
        ASSERT_TRUE(c.called);
        // The lower limit 0.2 gives 1 / 0.2 = 5, compared with room for rounding in the division;
        // the amplitude must arrive unchanged, so it is compared exactly.
        EXPECT_DOUBLE_EQ(c.frequency, 5.0);
        EXPECT_EQ(c.amplitude, 0.1);
    }
    // A set that does not wave hands nothing to the wave.
    attr.useEccentricity = false;
    Groom still(3, 4);
    for (const WaveCall& c : recordWaves(still, attr, 2)) EXPECT_FALSE(c.called);
}

}  // namespace
