// The field grooming operators on single strands: every turn is checked against Eigen's AngleAxisd,
// the wave against |a| sin(2 pi (f s - o)) and the refit against the strand's own length and count.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include "YMavoFieldShaping.h"

#include <cmath>
#include <vector>

using namespace YMavoFieldShaping;

namespace {

using Strand = std::vector<Yvec3<float>>;

// Widens to double without loss, so exact comparisons on the result are comparisons of the stored
// floats.
Eigen::Vector3d E(const Yvec3<float>& v) {
    return Eigen::Vector3d(v.x, v.y, v.z);
}
Eigen::Vector3d E(const Yvec3<double>& v) {
    return Eigen::Vector3d(v.x, v.y, v.z);
}

// A bent strand so that a rigid turn cannot pass for a copy.
Strand sampleStrand() {
    // The root lies away from the origin, so a turn made about the origin instead of the root
    // would show in every test that uses this strand.
    return {{0.5f, 1.0f, -0.25f}, {0.6f, 2.0f, -0.2f}, {0.9f, 2.8f, 0.1f}, {1.4f, 3.3f, 0.5f}, {2.0f, 3.5f, 1.0f}};
}

// The tolerance bounds the distance between the two points, not each component on its own.
void expectNear(const Eigen::Vector3d& want, const Yvec3<float>& got, double tol, const char* what, size_t i) {
    EXPECT_NEAR((want - E(got)).norm(), 0.0, tol) << what << " vertex " << i;
}

// Every vertex turned about the root as Eigen turns it.
void expectTurnedAboutRoot(const Strand& before, const Strand& after, const Eigen::AngleAxisd& q, const char* what) {
    // A fatal assertion leaves just this helper: it protects the indexing below, while the calling
    // test carries on.
    ASSERT_EQ(before.size(), after.size());
    const Eigen::Vector3d root = E(before[0]);
    // Compared without tolerance: a root that went through the rotation and picked up rounding
    // would fail here.
    EXPECT_EQ(E(after[0]), root) << what << ": the root never moves";
    // Coordinates reach 3.5, where neighbouring floats are about 2.4e-7 apart, so 2e-6 allows a
    // few roundings per vertex.
    for (size_t i = 1; i < before.size(); ++i) expectNear(root + q * (E(before[i]) - root), after[i], 2e-6, what, i);
}

}  // namespace

TEST(FieldShapingRotation, TurnsEqualAngleAxisAndAZeroAxisTurnsNothing) {
    struct Case {
        Yvec3<double> axis;
        double angle;
    };
    // The cases cover a unit axis, a long axis with a negative angle, an axis of length 5 and a
    // full turn, which has to bring the strand back onto itself.
    const Case cases[] = {{{0, 0, 1}, 0.7}, {{1, 2, 3}, -1.3}, {{0, 5, 0}, 3.0}, {{-0.2, 0.1, 0.9}, 2.0 * M_PI}};
    for (const Case& c : cases) {
        Strand s = sampleStrand();
        // The turn overwrites the strand in place, so the reference has to be copied first.
        const Strand before = s;
        turnAboutRoot(s.data(), s.size(), c.axis, c.angle);
        // Eigen expects a unit axis, whereas turnAboutRoot gets the axis at its raw length; a
        // result that depended on that length would differ here.
        expectTurnedAboutRoot(before, s, Eigen::AngleAxisd(c.angle, E(c.axis).normalized()), "turnAboutRoot");
    }
    Strand s = sampleStrand();
    const Strand before = s;
    turnAboutRoot(s.data(), s.size(), Yvec3<double>(0, 0, 0), 1.0);
    EXPECT_EQ(s, before) << "an axis without a direction turns nothing";
}

TEST(FieldShapingRotation, FollicleBendTipsFromTheNormalTowardTheField) {
    const Yvec3<double> n(0, 1, 0), f(1, 0, 0.5);
    Strand s = sampleStrand();
    const Strand before = s;
    follicleBend(s.data(), s.size(), 0.4, n, f);
    // The order of the product sets the sense of the turn: with n x f a positive angle tips n
    // toward f, with f x n it would tip away. Here it is (0.5, 0, -1) before normalising.
    const Eigen::Vector3d axis = E(n).cross(E(f)).normalized();
    expectTurnedAboutRoot(before, s, Eigen::AngleAxisd(0.4, axis), "follicleBend");

    // A strand along the normal leans toward the field.
    Strand up = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    follicleBend(up.data(), up.size(), 0.3, n, f);
    // The root is the origin, so the vertex is its own offset: turned by 0.3 it moves 2 sin 0.3 =
    // 0.59 along the field's direction.
    EXPECT_GT(E(up[2]).dot(E(f)), 0.0);

    Strand zero = sampleStrand();
    follicleBend(zero.data(), zero.size(), 0.0, n, f);
    EXPECT_EQ(zero, before) << "angle 0 leaves the strand";
    Strand parallel = sampleStrand();
    // The cross product of n and 2n is zero, so the strand must stay put even though the angle is
    // not zero.
    follicleBend(parallel.data(), parallel.size(), 0.8, n, n * 2.0);
    EXPECT_EQ(parallel, before) << "a field along the normal gives no axis";
}

TEST(FieldShapingRotation, BendAccumulatesOneTurnPerQualifyingSegment) {
    const Yvec3<double> n(0, 1, 0), f(0, 0, 1);
    const double degrees = 12.0;
    // The bend's own value of pi.
    const double angle = degrees * 3.1415926 / 180.0;
    const Eigen::Vector3d axis = E(n).cross(E(f)).normalized();
    struct Case {
        double start, end;
    };
    // Five vertices put the segment ends at t = 0.25, 0.5, 0.75 and 1. The ranges therefore select
    // segments 1 to 4, segment 2 alone, segments 2 and 3, and none.
    const Case cases[] = {{0.0, 1.0}, {0.5, 0.5}, {0.3, 0.8}, {0.9, 0.1}};
    for (const Case& c : cases) {
        Strand s = sampleStrand();
        // The reference: Eigen turns every vertex from each qualifying segment's start on.
        std::vector<Eigen::Vector3d> want;
        for (const auto& v : s) want.push_back(E(v));
        const size_t count = s.size();
        for (size_t i = 1; i < count; ++i) {
            const double t = double(i) / double(count - 1);
            // Both limits are inclusive, which is why the range 0.5 to 0.5 still selects the
            // segment ending at t = 0.5.
            if (t < c.start || t > c.end) continue;
            // The pivot is read from the already turned positions, so each turn builds on those
            // before it; taking it from the original strand would pull the segments apart.
            const Eigen::Vector3d pivot = want[i - 1];
            for (size_t j = i; j < count; ++j) want[j] = pivot + Eigen::AngleAxisd(angle, axis) * (want[j] - pivot);
        }
        bend(s.data(), s.size(), n, f, degrees, c.start, c.end);
        for (size_t i = 0; i < count; ++i) expectNear(want[i], s[i], 5e-6, "bend", i);
    }
    // Start after end: nothing qualifies.
    Strand s = sampleStrand();
    const Strand before = s;
    bend(s.data(), s.size(), n, f, degrees, 0.9, 0.1);
    // This also establishes that s is still the original strand, which the next bend and its
    // expectations start from.
    EXPECT_EQ(s, before);
    // Start = end = 0.5 on five vertices: vertices 2 to 4 turn once about vertex 1.
    bend(s.data(), s.size(), n, f, degrees, 0.5, 0.5);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(s[i], before[i]);
    for (size_t i = 2; i < 5; ++i)
        expectNear(E(before[1]) + Eigen::AngleAxisd(angle, axis) * (E(before[i]) - E(before[1])), s[i], 2e-6,
                   "half bend", i);
    // The whole range on a straight strand turns the tip by (n - 1) x the angle.
    Strand straight = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}};
    bend(straight.data(), straight.size(), n, f, degrees, 0.0, 1.0);
    const Eigen::Vector3d tipDir = (E(straight[4]) - E(straight[3])).normalized();
    // The axis n x f is perpendicular to the strand, so the turns simply add: 4 x 12 = 48 degrees
    // at the last segment. The min keeps a dot product rounded above 1 from making acos return
    // NaN.
    EXPECT_NEAR(std::acos(std::min(1.0, tipDir.dot(E(n)))), 4.0 * angle, 1e-6);
}

TEST(FieldShapingRotation, RangedAnglesMixMinimumAndMaximum) {
    // With the switch off the minimum comes back unchanged and the mix factor has no effect; with
    // it on, 10 + 0.75 x (50 - 10) = 40.
    EXPECT_EQ(rangedAngle(10.0, 50.0, false, 0.75), 10.0);
    EXPECT_DOUBLE_EQ(rangedAngle(10.0, 50.0, true, 0.75), 40.0);
    EXPECT_DOUBLE_EQ(rangedAngle(10.0, 50.0, true, 0.0), 10.0);
}

TEST(FieldShapingSide, SideVectorIsTheNormalPerpendicularToTheMeanOrTheFrame) {
    const Yvec3<double> n(0, 1, 0);
    Strand leaning = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    Yvec3<double> mean;
    // The last argument is an output: it receives the normalised mean direction checked next.
    const Yvec3<double> side = sideVectorAlongNormal(leaning.data(), leaning.size(), n, Yvec3<double>(0, 0, 1), mean);
    EXPECT_NEAR((E(mean) - Eigen::Vector3d(1, 1, 0).normalized()).norm(), 0.0, 1e-12);
    // The part of N perpendicular to the mean direction, normalised.
    const Eigen::Vector3d d = E(mean);
    // With d = (0.707, 0.707, 0), removing its share of N leaves (-0.5, 0.5, 0), which normalises
    // to (-0.707, 0.707, 0).
    const Eigen::Vector3d want = (E(n) - d * d.dot(E(n))).normalized();
    EXPECT_NEAR((E(side) - want).norm(), 0.0, 1e-12);
    EXPECT_NEAR(E(side).dot(d), 0.0, 1e-12);

    // Nothing of N is left perpendicular to this strand, so the projection has no direction to
    // normalise and the frame vector must stand in.
    Strand along = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    const Yvec3<double> fallback = sideVectorAlongNormal(along.data(), along.size(), n, Yvec3<double>(0, 0, 3), mean);
    EXPECT_EQ(E(fallback), Eigen::Vector3d(0, 0, 1)) << "along the normal the frame's X vector, normalised";
}

TEST(FieldShapingWave, SinFuncDisplacesByTheClosedForm) {
    // A straight polyline along y; the wave goes along x.
    std::vector<Yvec3<float>> q;
    // 41 points 0.05 apart span a length of 2, the same as the strand passed alongside.
    for (int k = 0; k < 41; ++k) q.push_back(Yvec3<float>(0.0f, 0.05f * float(k), 0.0f));
    const Strand strand = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    struct Case {
        double f, a, o;
    };
    const Case cases[] = {{1.0, 0.2, 0.0}, {2.5, -0.1, 0.25}, {0.0, 0.3, 0.5}, {7.0, 0.05, -1.2}};
    for (const Case& c : cases) {
        std::vector<Yvec3<float>> waved = q;
        sinFunc(c.f, c.a, c.o, Yvec3<double>(1, 0, 0), strand.data(), strand.size(), NoHelixValue, WaveSettings(),
                waved);
        EXPECT_EQ(waved[0], q[0]) << "the first point stays";
        // Starts at 1 because the first point does not follow the formula: with an offset of 0.25
        // the formula would move it by -|a|.
        for (size_t k = 1; k < q.size(); ++k) {
            const double s = 0.05 * double(k);
            const double phase = c.f != 0.0 ? c.f * s - c.o : 0.0;
            // For f = 1, a = 0.2 and k = 5, s is 0.25 and the sine peaks, giving x = 0.2. The fabs
            // means a negative amplitude does not flip the wave.
            EXPECT_NEAR(waved[k].x, std::fabs(c.a) * std::sin(2.0 * M_PI * phase), 2e-5) << "f " << c.f << " k " << k;
            EXPECT_EQ(waved[k].y, q[k].y);
            EXPECT_EQ(waved[k].z, 0.0f);
        }
    }
}

TEST(FieldShapingWave, HelixWindsAboutTheStrand) {
    std::vector<Yvec3<float>> q;
    // The spacing of 1/16 is exact in float, so the input points add no rounding of their own.
    for (int k = 0; k < 33; ++k) q.push_back(Yvec3<float>(0.0f, 0.0625f * float(k), 0.0f));
    const Strand strand = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    WaveSettings helix;
    helix.mode = WaveModeHelix;
    std::vector<Yvec3<float>> waved = q;
    const double f = 1.5, a = 0.2;
    sinFunc(f, a, 0.0, Yvec3<double>(1, 0, 0), strand.data(), strand.size(), NoHelixValue, helix, waved);
    for (size_t k = 1; k < q.size(); ++k) {
        const double theta = 2.0 * M_PI * f * 0.0625 * double(k);
        // The same angle both turns the direction about the strand and drives the sine. At k = 4
        // it is 3 pi / 4, so the offset is 0.141 long and lands at (-0.1, 0, -0.1).
        const Eigen::Vector3d offset = Eigen::AngleAxisd(theta, Eigen::Vector3d::UnitY()) * Eigen::Vector3d::UnitX() *
                                       (a * std::sin(theta));
        expectNear(E(q[k]) + offset, waved[k], 2e-5, "helix", k);
    }
}

TEST(FieldShapingWave, WavyStrandKeepsLengthCountAndTheStraightRoot) {
    for (const float waveStart : {0.0f, 25.0f}) {
        for (const double f : {0.0, 1.0, 3.0}) {
            Strand s;
            for (int i = 0; i < 9; ++i) s.push_back(Yvec3<float>(0.25f, 2.0f * float(i) / 8.0f, -0.5f));
            const Strand before = s;
            // Measured beforehand because wavyStrand writes its result over the input vertices.
            const float length = strandLength(s.data(), s.size());
            WaveSettings w;
            w.waveStart = waveStart;
            ASSERT_TRUE(wavyStrand(s.data(), s.size(), f, 0.15, Yvec3<double>(1, 0, 0), 0.0, NoHelixValue, w));
            ASSERT_EQ(s.size(), before.size());
            EXPECT_EQ(s[0], before[0]);
            EXPECT_NEAR(strandLength(s.data(), s.size()), length, 1e-4 * length) << "f " << f << " start " << waveStart;
            if (waveStart > 0.0f) {
                // The first segment keeps its direction and is waveStart % of the length.
                EXPECT_NEAR((E(s[1]) - E(s[0])).norm(), length * 0.25, 1e-5);
                // Near 1 the cosine changes with the square of the angle, so 1e-9 still permits a
                // tilt of about 4.5e-5 radians.
                EXPECT_NEAR((E(s[1]) - E(s[0])).normalized().dot(Eigen::Vector3d::UnitY()), 1.0, 1e-9);
            }
            if (f == 0.0) {
                // No displacement: the strand stays on its line.
                for (const auto& v : s) EXPECT_NEAR(v.x, 0.25f, 1e-5);
            } else {
                float widest = 0.0f;
                for (const auto& v : s) widest = std::max(widest, std::fabs(v.x - 0.25f));
                // The bound is far below the amplitude of 0.15, since nine vertices on a strand
                // refitted to its old length need not land on the crests.
                EXPECT_GT(widest, 0.02f) << "a wave of frequency " << f << " shows";
            }
            for (const auto& v : s) EXPECT_NEAR(v.z, -0.5f, 1e-5) << "the wave stays in its plane";
        }
    }
}

TEST(FieldShapingWave, TheDensePolylineIsCapped) {
    EXPECT_EQ(waveSampleCount(0.0, 1.0f), 16u) << "below one wave per unit length, 16 points per unit length";
    // 16 points x frequency 3 x length 2 = 96.
    EXPECT_EQ(waveSampleCount(3.0, 2.0f), 96u);
    EXPECT_EQ(waveSampleCount(1000.0, 1.0f), 16000u);
    EXPECT_EQ(waveSampleCount(1e9, 1.0f), 16000u) << "the frequency stops counting at 1000";
    // Frequency and length together would ask for 1.6e13 points, so the overall cap decides.
    EXPECT_EQ(waveSampleCount(1000.0, 1e9f), MaxWaveSamples);
    // A NaN frequency and a zero length both yield a count of zero rather than a converted garbage
    // value.
    EXPECT_EQ(waveSampleCount(NAN, 1.0f), 0u);
    EXPECT_EQ(waveSampleCount(1.0, 0.0f), 0u);
    Strand flat = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    EXPECT_FALSE(wavyStrand(flat.data(), flat.size(), 1.0, 0.1, Yvec3<double>(1, 0, 0), 0.0, NoHelixValue,
                            WaveSettings()))
        << "a strand of no length has nothing to sample";
    // A very high frequency on a unit strand still finishes and keeps the length.
    Strand fast = {{0, 0, 0}, {0, 0.5f, 0}, {0, 1, 0}};
    // The frequency counts as 1000 here, so a strand of length 1 calls for 16000 samples, not
    // 1.6e8.
    ASSERT_TRUE(wavyStrand(fast.data(), fast.size(), 1e7, 0.01, Yvec3<double>(1, 0, 0), 0.0, NoHelixValue,
                           WaveSettings()));
    EXPECT_NEAR(strandLength(fast.data(), fast.size()), 1.0f, 1e-4);
}
