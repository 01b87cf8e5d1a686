// The bend tool's strand benders on straight and curly strands of a groom on a grid, checked against
// rotations composed with Eigen's AngleAxisd (column vectors), not through the host's quaternions.
#include <gtest/gtest.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "ToolSupport.h"
#include "bend/YmMavoStrandBender.h"

namespace tooltest {
namespace {

using Eigen::AngleAxisd;
using Eigen::Vector3d;

// Widens to double for the Eigen side; the vertices themselves stay float, which is why the
// comparisons below need tolerances.
Vector3d e(const Yvec3<float>& v) { return Vector3d(v.x, v.y, v.z); }

class StrandBenderTest : public furlifetest::FurOnMeshTest {
protected:
    void SetUp() override {
        FurOnMeshTest::SetUp();
        // The new density takes effect through pull(), so the groom is fetched after it.
        ASSERT_TRUE(plug("masterDensity").setValue(10.0));
        pull();
        YMavoFur& f = *m_fur->fur(false);
        // The tests address strands 0 to 3 by index, so at least four have to grow.
        ASSERT_GT(f.numStrands(), 3u);
        ASSERT_GE(f.numVerticesPerStrand(), 4u);
        m_n = f.numVerticesPerStrand();
        // Needs m_n, which is why the vertex count is stored first.
        straighten(0.05f);
        m_stroke.noiseMode = 2;  // every noise value 0 unless a case asks for more
    }
    YMavoFur& groom() { return *m_fur->fur(false); }
    YMavoStrand& strand(std::size_t i) { return *groom().strands()[i]; }
    Vector3d normal(std::size_t i) { return e(strand(i).rootSubdMatrix().yAxis); }
    // Every strand straight along its root normal, segments of the given length.
    void straighten(float segment) {
        for (YMavoStrand* s : groom().strands()) {
            Yvec3<float>* p = s->vertices();
            // The root p[0] is left where it is; with segment 0.05 vertex 3 stands 0.15 above it.
            for (std::size_t k = 1; k < m_n; ++k) p[k] = p[0] + s->rootSubdMatrix().yAxis * (segment * float(k));
        }
    }
    // Strand 0 given a curl in the plane of its normal and x.
    void curl() {
        YMavoStrand& s = strand(0);
        Yvec3<float>* p = s.vertices();
        const Yvec3<float> n = s.rootSubdMatrix().yAxis;
        // Segment k leans 0.4 x k radians from the normal towards x: 0.4 for the first, 0.8 for
        // the second. The step starts from the vertex just placed, so the loop has to run from
        // root to tip. With the normal at right angles to x the segments are 0.05 long.
        for (std::size_t k = 1; k < m_n; ++k)
            p[k] = p[k - 1] + (n * std::cos(0.4f * float(k)) + Yvec3<float>(1, 0, 0) * std::sin(0.4f * float(k))) * 0.05f;
    }
    YmMavoBendStrandData record(std::size_t i, double weight = 1.0) {
        // The record takes the strand as it stands now as its first-touch shape, so straighten or
        // curl the strand before calling this.
        return YmMavoBendStrandData::fromStrand(strand(i).vertices(), m_n, weight);
    }
    std::vector<Yvec3<float>> shape(std::size_t i) {
        // A copy, so a shape kept from before a bend does not follow the strand when it moves.
        return std::vector<Yvec3<float>>(strand(i).vertices(), strand(i).vertices() + m_n);
    }

    std::size_t m_n = 0;
    YmMavoBendStroke m_stroke;
};

// The progressive bend in Eigen: each in-range vertex turns the rest of the strand about the vertex before.
std::vector<Vector3d> modelBend(std::vector<Vector3d> p, const Vector3d& axis, double angle, double lo, double hi) {
    const std::size_t n = p.size();
    const Eigen::Matrix3d r = AngleAxisd(angle, axis.normalized()).toRotationMatrix();
    for (std::size_t i = 1; i < n; ++i) {
        // Position along the strand by vertex index, 0 at the root and 1 at the tip. With 11
        // vertices and lo 0.5, vertices 5 to 10 are in range.
        const double t = double(i) / double(n - 1);
        if (t < lo || t > hi) continue;
        // Earlier pivots have already moved this vertex, so the turns add up along the strand:
        // after three in-range pivots of 10 degrees the last segment has turned by 30.
        const Vector3d c = p[i - 1];
        for (std::size_t j = i; j < n; ++j) p[j] = c + r * (p[j] - c);
    }
    return p;
}

TEST_F(StrandBenderTest, MainBendTurnsTheRestOfTheStrandOncePerInRangePivotTowardTheDirection) {
    m_stroke.alongBrush = true;
    m_stroke.bendStart = 0.5;
    m_stroke.bendEnd = 1.0;
    struct Case {
        double angleMin, angleMax;
    };
    // With bendAngleMax 0 the minimum is used whatever the noise gives.
    for (const Case& c : {Case{10.0, 0.0}, Case{-25.0, 0.0}, Case{7.5, 0.0}}) {
        // The previous case left the strand bent, and the record below must see it straight.
        straighten(0.05f);
        m_stroke.bendAngleMin = c.angleMin;
        m_stroke.bendAngleMax = c.angleMax;
        // Noise that varies, so that an angle equal to the minimum shows the noise has no say
        // here.
        m_stroke.noiseMode = 1;
        YmMavoBendStrandData data = record(1);
        const MVector d(1.0, 0.0, 0.0);
        std::vector<Vector3d> before;
        for (const Yvec3<float>& v : shape(1)) before.push_back(e(v));
        YmMavoAccumulateStrandBender bender(&groom(), 1, &data, d, &m_stroke);
        MVector axis;
        // Stores the angle in the record and hands back the axis; bendStrand is then given both,
        // so this call has to come first.
        bender.getBendAngleAndAxis(axis);
        EXPECT_DOUBLE_EQ(data.bendAngle, c.angleMin * 0.017453292519943295);
        bender.bendStrand(axis, data.bendAngle, false);
        const Vector3d n = normal(1), dir(1, 0, 0);
        // The axis is normal x direction, so a positive angle tips the strand from its normal
        // towards the direction.
        const std::vector<Vector3d> expected = modelBend(before, n.cross(dir), data.bendAngle, 0.5, 1.0);
        const std::vector<Yvec3<float>> now = shape(1);
        for (std::size_t k = 0; k < m_n; ++k) EXPECT_LT((e(now[k]) - expected[k]).norm(), 1e-6) << k;
        // The last segment has turned by (in-range pivots) x the angle about N x D, toward D.
        std::size_t pivots = 0;
        // Adds 1 for a vertex in range. With 11 vertices there are 6 pivots, so a bend of 10
        // degrees turns the last segment by 60.
        for (std::size_t i = 1; i < m_n; ++i) pivots += double(i) / double(m_n - 1) >= 0.5;
        if (m_n == 11) {
            EXPECT_EQ(pivots, 6u);
        }
        const Vector3d last = (e(now[m_n - 1]) - e(now[m_n - 2])).normalized();
        const Vector3d want = AngleAxisd(double(pivots) * data.bendAngle, n.cross(dir).normalized()) * n;
        EXPECT_LT((last - want).norm(), 1e-5);
        // Left out for the negative angle: with 11 vertices, 6 x -25 = -150 degrees, and the last
        // segment points away from the direction.
        if (c.angleMin > 0) {
            EXPECT_GT(last.dot(dir), 0.0) << "turns toward D";
        }
        EXPECT_EQ(now[0], strand(1).vertices()[0]);
    }
}

TEST_F(StrandBenderTest, AbsoluteArcBoundsAreLengthsAndAShortStrandIsNotBent) {
    // At 11 vertices the straightened strand is 0.5 long, so a range from 10 to 20 holds no vertex
    // and the 30 degree bend has nothing to turn.
    m_stroke.absoluteArc = true;
    m_stroke.alongBrush = true;
    m_stroke.bendStart = 10.0;  // longer than the strand
    m_stroke.bendEnd = 20.0;
    m_stroke.bendAngleMin = 30.0;
    YmMavoBendStrandData data = record(0);
    const std::vector<Yvec3<float>> before = shape(0);
    YmMavoAccumulateStrandBender bender(&groom(), 0, &data, MVector(1, 0, 0), &m_stroke);
    MVector axis;
    bender.getBendAngleAndAxis(axis);
    bender.bendStrand(axis, data.bendAngle, false);
    EXPECT_TRUE(bitEqual(shape(0), before));
}

TEST_F(StrandBenderTest, GlobalAngleDividesOnlyByAPositiveDivisor) {
    struct Case {
        double start, end, angle, expected;
    };
    const double deg = 0.017453292519943295;
    const double n1 = double(m_n - 1);
    // The angle is shared out over (segments x range - 1). With 11 vertices, 12 degrees over the
    // whole strand become 12 / 9 = 1.333 per pivot, and over the upper half 12 / 4 = 3. The last
    // three rows give 0, -0.5 and -11, where dividing would yield infinity or a reversed bend.
    const Case cases[] = {
        {0.0, 1.0, 12.0, 12.0 * deg / (n1 - 1.0)},
        {0.5, 1.0, 12.0, 12.0 * deg / (n1 * 0.5 - 1.0)},
        {0.0, 1.0 / n1, 12.0, 12.0 * deg},   // divisor 0: undivided
        {0.0, 0.5 / n1, 12.0, 12.0 * deg},   // divisor negative: undivided, not reversed
        {1.0, 0.0, 12.0, 12.0 * deg},        // reversed range: undivided
    };
    m_stroke.globalAngle = true;
    for (const Case& c : cases) {
        m_stroke.bendStart = c.start;
        m_stroke.bendEnd = c.end;
        m_stroke.bendAngleMin = c.angle;
        // A fresh record for each row: an angle already stored in a record is reused, and the new
        // range would not be seen.
        YmMavoBendStrandData data = record(0);
        YmMavoAccumulateStrandBender bender(&groom(), 0, &data, MVector(1, 0, 0), &m_stroke);
        MVector axis;
        bender.getBendAngleAndAxis(axis);
        EXPECT_NEAR(data.bendAngle, c.expected, 1e-15) << c.start << " " << c.end;
        EXPECT_TRUE(std::isfinite(data.bendAngle));
    }
}

TEST_F(StrandBenderTest, TangentBendOfFreshAngleZeroDoesNothingAndLeavesTheFlagClear) {
    // Mode 0 without a field gives 0, so range 0 answers exactly 0.5: (1 - 0.5) x -2 + 0.5 x 2 = 0.
    m_stroke.noiseMode = 0;
    m_stroke.tangentBendAngleMin = -2.0;
    m_stroke.tangentBendAngleMax = 2.0;
    curl();
    YmMavoBendStrandData data = record(0);
    const std::vector<Yvec3<float>> before = shape(0);
    YmMavoAccumulateStrandBender bender(&groom(), 0, &data, MVector(1, 0, 0), &m_stroke);
    bender.bendInTangentSpace();
    // An angle of 0 counts as no bend: the flag stays clear and the stored angle stays at kUnset.
    // The rotation flag is set all the same, although that rotation turned by nothing.
    EXPECT_FALSE(data.tangentBendDone);
    EXPECT_EQ(data.tangentBendAngle, YmMavoBendStrandData::kUnset);
    EXPECT_TRUE(data.tangentRotationDone);
    EXPECT_TRUE(bitEqual(shape(0), before)) << "the first rotation is by 0";
}

TEST_F(StrandBenderTest, TangentRotationIsZeroOnFirstReshapeAndTheStoredAngleOnTheNext) {
    m_stroke.noiseMode = 1;
    m_stroke.tangentAngle = 40.0;
    curl();
    YmMavoBendStrandData data = record(0, 1.0);
    // Seeds, takes the first draw and seeds again, so that the bender receives the same number.
    // This relies on the bender's first draw being the one for the rotation; another draw between
    // the second seeding and the bend would shift the sequence.
    srand48(7);
    const double u = 2.0 * drand48() - 1.0;
    srand48(7);
    YmMavoAccumulateStrandBender bender(&groom(), 0, &data, MVector(1, 0, 0), &m_stroke);
    const std::vector<Yvec3<float>> before = shape(0);
    bender.bendInTangentSpace();
    EXPECT_TRUE(bitEqual(shape(0), before));
    // u lies in [-1, 1), so the angle falls within 40 degrees either way; u = 0.5 gives 20
    // degrees, or 0.349 radians. The first call stores it without applying it.
    EXPECT_DOUBLE_EQ(data.tangentRotationAngle, u * (3.141592653589793 * 40.0 / 180.0));
    // The weight is 1, so the next call turns again, now by the stored angle about N.
    bender.bendInTangentSpace();
    const Eigen::Matrix3d r = AngleAxisd(data.tangentRotationAngle, normal(0)).toRotationMatrix();
    const std::vector<Yvec3<float>> now = shape(0);
    // Starts at 1 because the rotation is about an axis through the root, which stays put.
    for (std::size_t k = 1; k < m_n; ++k)
        EXPECT_LT((e(now[k]) - (e(before[0]) + r * (e(before[k]) - e(before[0])))).norm(), 1e-6) << k;
}

TEST_F(StrandBenderTest, ASecondBendWithoutReshapeOnlySpinsByThePolarAngle) {
    m_stroke.noiseMode = 1;
    // The bend, follicle and tangent angles are set as well, so that if the second call applied
    // one of them again the shape would differ from a pure spin.
    m_stroke.bendAngleMin = 20.0;
    m_stroke.follicleAngleMin = 5.0;
    m_stroke.follicleAngleMax = 15.0;
    m_stroke.polarAngleMin = 10.0;
    m_stroke.polarAngleMax = 30.0;
    m_stroke.tangentAngle = 25.0;
    m_stroke.tangentBendAngleMin = 4.0;
    curl();
    YmMavoBendStrandData data = record(0, 0.5);
    {
        YmMavoAccumulateStrandBender bender(&groom(), 0, &data, MVector(1, 0, 0), &m_stroke);
        bender.bend(true);
    }
    // The angles live in the record and not in the bender: the next bender is a new object and
    // finds them there.
    const YmMavoBendStrandData cached = data;
    const std::vector<Yvec3<float>> before = shape(0);
    YmMavoAccumulateStrandBender again(&groom(), 0, &data, MVector(1, 0, 0), &m_stroke);
    again.bend(false);
    // The expected shape is the already bent strand turned about the root normal by the stored
    // polar angle, with nothing rebuilt from the first-touch shape.
    const Eigen::Matrix3d r = AngleAxisd(data.polarAngle, normal(0)).toRotationMatrix();
    const std::vector<Yvec3<float>> now = shape(0);
    for (std::size_t k = 1; k < m_n; ++k)
        EXPECT_LT((e(now[k]) - (e(before[0]) + r * (e(before[k]) - e(before[0])))).norm(), 1e-6) << k;
    EXPECT_EQ(data.bendAngle, cached.bendAngle) << "cached angles are reused";
    EXPECT_EQ(data.polarAngle, cached.polarAngle);
    EXPECT_EQ(data.follicleAngle, cached.follicleAngle);
}

TEST_F(StrandBenderTest, ReshapeOfDeformAndAccumulateBenders) {
    curl();
    const std::vector<Yvec3<float>> curly = shape(0);
    // Deform: straight along the normal with the first-touch segment lengths (no angles set).
    {
        YmMavoBendStrandData data = record(0);
        YmMavoDeformStrandBender bender(&groom(), 0, &data, MVector(1, 0, 0), &m_stroke);
        bender.returnToOriginalShape();
        const std::vector<Yvec3<float>> now = shape(0);
        for (std::size_t k = 1; k < m_n; ++k) {
            // The curl was made of 0.05 segments, so after straightening vertex k stands 0.05 x k
            // up the normal, the third at 0.15.
            EXPECT_LT((e(now[k]) - e(now[0]) - normal(0) * 0.05 * double(k)).norm(), 1e-6) << k;
        }
        // The stroke has no angles set, so bending with reshape has to end in the same straight
        // strand.
        bender.bend(true);
        const std::vector<Yvec3<float>> bent = shape(0);
        for (std::size_t k = 1; k < m_n; ++k) EXPECT_LT((e(bent[k]) - e(now[k])).norm(), 1e-6) << "zero angles";
    }
    // Accumulate, weight 1: keeps the current (moved) shape.
    for (double weight : {1.0, 0.5}) {
        YMavoStrand& s = strand(0);
        // The deform part above straightened this strand, and the first round moves its tip, so
        // the curl is put back before a record is made.
        for (std::size_t k = 0; k < m_n; ++k) s.vertices()[k] = curly[k];
        YmMavoBendStrandData data = record(0, weight);
        // The tip moves after the record was taken, so the current shape and the recorded one
        // differ and the result tells which of them the bender kept.
        s.vertices()[m_n - 1] += Yvec3<float>(0.01f, 0.0f, 0.0f);
        const std::vector<Yvec3<float>> moved = shape(0);
        YmMavoAccumulateStrandBender bender(&groom(), 0, &data, MVector(1, 0, 0), &m_stroke);
        EXPECT_TRUE(bender.isStrandBent());
        bender.bend(true);
        // Weight 0.5 goes back to the recorded curl and drops the tip's move.
        EXPECT_TRUE(bitEqual(shape(0), weight >= 1.0 ? moved : curly)) << weight;
        // Asks something at weight 0.5 alone: the recorded shape is back, so the strand no longer
        // counts as bent.
        EXPECT_FALSE(bender.isStrandBent() && weight < 1.0);
    }
}

TEST_F(StrandBenderTest, AStrandAlongItsNormalHasNoAverageDirectionAndIsNotTurned) {
    YmMavoBendStrandData data = record(0);
    YmMavoAccumulateStrandBender bender(&groom(), 0, &data, MVector(1, 0, 0), &m_stroke);
    // Starts from a value that cannot be the answer, so the zeros show that the method writes its
    // result when there is no direction.
    MVector average(9, 9, 9);
    bender.averageDirection(average);
    EXPECT_EQ(average, MVector(0, 0, 0));
    const std::vector<Yvec3<float>> before = shape(0);
    // Gets the zero vector from above as its average; normalising it would put NaN in the
    // vertices, so the strand has to come through bit for bit.
    bender.rotateFromAverageToTarget(MVector(normal(0).x(), normal(0).y(), normal(0).z()), average,
                                     MVector(1, 0, 0));
    EXPECT_TRUE(bitEqual(shape(0), before));
}

TEST_F(StrandBenderTest, AlignmentTurnsTheAverageDirectionOntoTheTarget) {
    curl();  // leans along +x
    YmMavoBendStrandData data = record(0);
    const MVector target(0.0, 1.0, 0.0);
    YmMavoAccumulateStrandBender bender(&groom(), 0, &data, target, &m_stroke);
    const std::vector<Yvec3<float>> before = shape(0);
    MVector average;
    bender.averageDirection(average);
    const Vector3d n = normal(0);
    bender.rotateFromAverageToTarget(MVector(n.x(), n.y(), n.z()), average, target);
    MVector after;
    bender.averageDirection(after);
    // The curl leans along +x, at right angles to the target, so this product is near 0 before the
    // turn and reaches 1 once the average direction, measured again on the moved vertices, lies on
    // the target.
    EXPECT_NEAR(after * target, 1.0, 1e-5);
    // A rotation about the normal: every distance from the root and the height along N is kept.
    const std::vector<Yvec3<float>> now = shape(0);
    for (std::size_t k = 1; k < m_n; ++k) {
        EXPECT_NEAR((e(now[k]) - e(now[0])).norm(), (e(before[k]) - e(before[0])).norm(), 1e-6);
        EXPECT_NEAR((e(now[k]) - e(now[0])).dot(n), (e(before[k]) - e(before[0])).dot(n), 1e-6);
    }
}

// Strands bent side by side (as a flood bends them: two at a time, or up to four in the lanes of one
// register) end exactly as each bent alone: every vertex bit for bit, every cached angle and flag, with the
// same drand48 draws; over both benders, arc-length ranges the strands meet at different vertices, a tangent
// bend, a second bend without reshape, and a strand along its normal (no average direction, no tilt axis);
// with the four-lane kernels and with the two-lane forms.
TEST_F(StrandBenderTest, StrandsBentSideBySideEndAsEachBentAlone) {
    struct Case {
        bool deform, absoluteArc, allStrands;
        double tangentBend;
        bool second;
    };
    const Case cases[] = {
        {false, false, true, 0.0, false}, {true, false, true, 0.0, false},  {false, true, true, 9.0, false},
        {true, true, false, 9.0, false},  {false, false, false, 9.0, true}, {true, false, true, 0.0, true},
        {false, false, true, 0.0, true},  {false, true, false, 0.0, false},
    };
    constexpr std::size_t kStrands = 4;
    ASSERT_GE(groom().numStrands(), kStrands);
    curl();
    {
        // Strands 1 and 2 curl other ways, in the planes of their normals and y and z; strand 3 stays
        // straight.
        const Yvec3<float> sides[2] = {Yvec3<float>(0, 1, 0), Yvec3<float>(0.6f, 0, 0.8f)};
        for (std::size_t i = 1; i < 3; ++i) {
            YMavoStrand& s = strand(i);
            Yvec3<float>* p = s.vertices();
            const Yvec3<float> n = s.rootSubdMatrix().yAxis;
            // Different rates, and longer segments than strand 0 has, keep the strands of a group
            // from agreeing by being alike.
            const float rate = i == 1 ? 0.25f : 0.55f;
            for (std::size_t k = 1; k < m_n; ++k)
                p[k] = p[k - 1] +
                       (n * std::cos(rate * float(k)) + sides[i - 1] * std::sin(rate * float(k))) * 0.06f;
        }
    }
    std::vector<Yvec3<float>> start[kStrands];
    for (std::size_t i = 0; i < kStrands; ++i) start[i] = shape(i);
    const MVector directions[kStrands] = {MVector(1, 0, 0), MVector(0.3, 0.7, 0.2), MVector(-0.5, 0.1, 0.9),
                                          MVector(0, 0, 1)};
    struct Result {
        std::vector<Yvec3<float>> shapes[kStrands];
        YmMavoBendStrandData records[kStrands];
    };
    for (const Case& c : cases) {
        // Clears what the fixture and the previous case left in the stroke. The noise mode set
        // next draws from drand48, so the order of draws matters in what follows.
        m_stroke = YmMavoBendStroke();
        m_stroke.noiseMode = 1;
        m_stroke.deform = c.deform;
        m_stroke.absoluteArc = c.absoluteArc;
        m_stroke.allStrands = c.allStrands;
        m_stroke.bendAngleMin = 12.0;
        m_stroke.bendAngleMax = 30.0;
        m_stroke.bendStart = 0.1;
        // As an arc length, 0.33 ends the range at different vertices: strand 0 with segments of
        // 0.05 has vertex 6 at 0.30 still inside, while strand 1 with segments of 0.06 has vertex
        // 5 at 0.30 and vertex 6 at 0.36 outside.
        m_stroke.bendEnd = c.absoluteArc ? 0.33 : 0.8;
        m_stroke.follicleAngleMin = 5.0;
        m_stroke.follicleAngleMax = 15.0;
        m_stroke.polarAngleMin = -4.0;
        m_stroke.polarAngleMax = 8.0;
        m_stroke.tangentAngle = 20.0;
        m_stroke.tangentBendStart = 0.2;
        m_stroke.tangentBendEnd = 0.9;
        m_stroke.tangentBendAngleMin = c.tangentBend;
        // Strands bent in groups of `group` (1: each alone), the plans of a group made in strand order.
        const auto run = [&](std::size_t group) {
            Result r;
            for (std::size_t i = 0; i < kStrands; ++i) {
                // Each run starts from the same shapes, and the record is made after the vertices
                // are back, since it reads them.
                for (std::size_t k = 0; k < m_n; ++k) strand(i).vertices()[k] = start[i][k];
                r.records[i] = record(i);
            }
            // The same seed for each run, so that a strand gets the same random numbers whether it
            // is bent alone or in a group.
            srand48(77);
            // Storage for either kind of bender, filled once the case is known. The pointers in
            // benders lead into these optionals and the benders into r.records, so both have to
            // outlive the loops below.
            std::optional<YmMavoDeformStrandBender> deform[kStrands];
            std::optional<YmMavoAccumulateStrandBender> accumulate[kStrands];
            YmMavoStrandBender* benders[kStrands];
            for (std::size_t i = 0; i < kStrands; ++i)
                benders[i] = c.deform ? static_cast<YmMavoStrandBender*>(
                                            &deform[i].emplace(&groom(), i, &r.records[i], directions[i], &m_stroke))
                                      : &accumulate[i].emplace(&groom(), i, &r.records[i], directions[i], &m_stroke);
            // The pass over the strands is complete before the second one begins, for single
            // strands as for groups; otherwise the draws would come in another order.
            for (bool reshape : {true, false}) {
                if (!reshape && !c.second) break;
                for (std::size_t first = 0; first < kStrands; first += group) {
                    // The last group may be short: groups of three leave strand 3 over, and it
                    // goes through plain bend().
                    const std::size_t count = std::min(group, kStrands - first);
                    if (count == 1) {
                        benders[first]->bend(reshape);
                        continue;
                    }
                    YmMavoStrandBender::Plan plans[kStrands];
                    // The whole group is planned before anything is bent, in strand order, which
                    // keeps the random draws in the order of the strands bent alone.
                    for (std::size_t k = 0; k < count; ++k)
                        EXPECT_TRUE(benders[first + k]->planBend(reshape, plans[k]));
                    // Pairs have a form of their own; groups of three and four go through the
                    // array form.
                    if (count == 2)
                        YmMavoStrandBender::bendAsPlanned(*benders[first], plans[0], *benders[first + 1],
                                                          plans[1]);
                    else
                        YmMavoStrandBender::bendAsPlanned(benders + first, plans, count);
                }
            }
            // Copied out here because the next run writes the start shapes over the strands.
            for (std::size_t i = 0; i < kStrands; ++i) r.shapes[i] = shape(i);
            return r;
        };
        // The reference for the six side-by-side runs of this case: two lane widths with three
        // group sizes.
        const Result alone = run(1);
        const std::string label = std::string(c.deform ? "deform" : "accumulate") +
                                  (c.absoluteArc ? " arc" : "") + (c.allStrands ? " all" : "") +
                                  (c.tangentBend != 0.0 ? " tangent" : "") + (c.second ? " twice" : "");
        // Guards against comparing strands that were not touched. Strand 3 is left out because it
        // stands along its normal and has no tilt axis.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_FALSE(bitEqual(alone.shapes[i], start[i])) << label << ": the case bends strand " << i;
        EXPECT_EQ(alone.records[0].tangentBendDone, c.tangentBend != 0.0) << label;
        for (bool wide : {true, false}) {
            // A static switch that outlasts the run, so it is turned on again after the loop,
            // before wideLanes() is asked and before other tests bend.
            YmMavoStrandBender::allowWideLanes(wide);
            for (std::size_t group : {2, 3, 4}) {
                const Result side = run(group);
                const std::string at =
                    label + (wide ? ", four lanes" : ", two lanes") + ", groups of " + std::to_string(group);
                for (std::size_t i = 0; i < kStrands; ++i) {
                    EXPECT_TRUE(bitEqual(side.shapes[i], alone.shapes[i])) << at << ", strand " << i;
                    const YmMavoBendStrandData &a = alone.records[i], &b = side.records[i];
                    // Compares bytes, because == would take 0.0 and -0.0 for equal.
                    EXPECT_EQ(std::memcmp(&a.bendAngle, &b.bendAngle, sizeof(double)), 0) << at;
                    EXPECT_EQ(std::memcmp(&a.follicleAngle, &b.follicleAngle, sizeof(double)), 0) << at;
                    EXPECT_EQ(std::memcmp(&a.polarAngle, &b.polarAngle, sizeof(double)), 0) << at;
                    EXPECT_EQ(std::memcmp(&a.tangentRotationAngle, &b.tangentRotationAngle, sizeof(double)),
                              0)
                        << at;
                    EXPECT_EQ(std::memcmp(&a.tangentBendAngle, &b.tangentBendAngle, sizeof(double)), 0) << at;
                    EXPECT_EQ(a.tangentRotationDone, b.tangentRotationDone) << at;
                    EXPECT_EQ(a.tangentBendDone, b.tangentBendDone) << at;
                }
            }
        }
        YmMavoStrandBender::allowWideLanes(true);
    }
    // The four-lane kernels run wherever the processor has AVX2.
    EXPECT_EQ(YmMavoStrandBender::wideLanes(), bool(__builtin_cpu_supports("avx2")));
}

TEST_F(StrandBenderTest, MissingStrandRecordOrStrokeLeavesTheStrandAlone) {
    YmMavoBendStrandData data = record(0);
    const std::vector<Yvec3<float>> before = shape(0);
    // Four ways to be incomplete: an index past the last strand, no record, no stroke, and a
    // default-constructed bender. In each, bend must return without touching strand 0.
    YmMavoAccumulateStrandBender outside(&groom(), groom().strands().size() + 5, &data, MVector(1, 0, 0), &m_stroke);
    outside.bend(true);
    YmMavoDeformStrandBender none(&groom(), 0, nullptr, MVector(1, 0, 0), &m_stroke);
    none.bend(true);
    YmMavoDeformStrandBender noStroke(&groom(), 0, &data, MVector(1, 0, 0), nullptr);
    noStroke.bend(true);
    YmMavoDeformStrandBender empty;
    empty.bend(true);
    EXPECT_TRUE(bitEqual(shape(0), before));
}

TEST_F(StrandBenderTest, CurveModeWithALongCurvePlacesEveryVertexOnTheCurve) {
    // A straight cubic along x, longer than the strand, starting off the strand's root.
    MPointArray cvs;
    // Control points at x = 2, 3, 4 and 5 make a curve 3 long; the straight strand of 11 vertices
    // is 0.5.
    for (int i = 0; i < 4; ++i) cvs.append(MPoint(2.0 + double(i), 0.5, 0.0));
    MDoubleArray knots;
    // Maya wants points + degree - 1 knots, here 4 + 3 - 1 = 6. Three equal knots at either end
    // make the curve start and end on its outer control points.
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
    MStatus status;
    MFnNurbsCurve fn;
    const MObject transform = fn.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
    ASSERT_TRUE(status);
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(transform, path));
    // create returned the transform, so the path is taken down to the curve shape before the
    // stroke gets it.
    ASSERT_TRUE(path.extendToShape());
    m_stroke.bendCurve = path;
    const Vector3d n = normal(0);
    m_stroke.curveNormal = MVector(n.x(), n.y(), n.z());
    m_stroke.alongBrush = true;  // the straight first-touch strand has no direction of its own
    YmMavoBendStrandData data = record(0);
    YmMavoAccumulateStrandBender bender(&groom(), 0, &data, MVector(1, 0, 0), &m_stroke);
    std::size_t m = 0;
    std::vector<float> lengths;
    // Given the curve's length of 3, m comes back as the full vertex count because the strand is
    // shorter. The lengths run from the root, one for each vertex after it: 0.05, 0.10 and so on.
    bender.getStrandCVIndexWithLength(3.0, m, lengths);
    EXPECT_EQ(m, m_n);
    ASSERT_EQ(lengths.size(), m_n - 1);
    bender.curveBend(true);
    const std::vector<Yvec3<float>> now = shape(0);
    for (std::size_t k = 1; k < m_n; ++k) {
        // Measured from the strand's root and not from the curve's start at (2, 0.5, 0): the curve
        // gives the shape, and the strand stays rooted where it grew.
        const Vector3d want = e(now[0]) + Vector3d(double(lengths[k - 1]), 0.0, 0.0);
        EXPECT_LT((e(now[k]) - want).norm(), 1e-4) << k;
    }
    EXPECT_EQ(data.bendAngle, 0.0) << "set so that the next step does not rebuild";
}

}  // namespace
}  // namespace tooltest
