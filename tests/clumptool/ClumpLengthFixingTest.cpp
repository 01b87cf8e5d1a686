// Length fixing of clumped strands against the plain form of its steps: every curve made with the general
// B-spline class, sampled with `Ynunbsc::calcpoint` and `Ynunbsc::calcpointsuniform`, in fresh arrays.
// The record's own length fixing must give the same shapes bit for bit and allocate nothing once warm.
#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <ygmath/Ymath.h>

#include "YMavoClumpApply.h"
#include "YMavoClumpAttrData.h"
#include "YMavoClumpedStrand.h"
#include "YMavoSingleClump.h"
#include "mavotest/AllocationLimit.h"
#include "nurbs/Ynunbsc.h"

namespace {

using Points = std::vector<Yvec3<float>>;
// A fresh record's shapes are given as new vectors (`= Points(shape)`), not copied into its empty
// members: GCC 12 at -O3 clones the copy assignment for an empty destination and reports a null
// memmove on a branch that cannot run (-Wnonnull).

// The steps one by one, on the general curve class.
namespace plain {

// A vector of squared length 1e-20 or less comes back as it is, so a zero segment stays zero
// instead of turning into NaN by a division by zero.
Yvec3<double> unit(Yvec3<double> v) {
    if (v.length2() > 1e-20) v /= std::sqrt(v.length2());
    return v;
}
Yvec3<float> unit(Yvec3<float> v) {
    if (v.length2() > 1e-20f) v /= std::sqrt(v.length2());
    return v;
}

// Chords are added in float from the first to the last. The results are compared by bits, so
// another order or a double sum would count as a different length. Empty and one-point strands
// give 0.
float length(const Points& p) {
    float sum = 0;
    for (std::size_t i = 1; i < p.size(); ++i) sum += (p[i] - p[i - 1]).length();
    return sum;
}

// Fewer than two points give the default curve, which callers must catch with valid() before they
// read knots or sample. The points are widened to double before the interpolation.
Ynunbsc curveThrough(const Points& points) {
    Ynunbsc curve;
    if (points.size() < 2) return curve;
    std::vector<Yvec3<double>> q;
    for (const Yvec3<float>& p : points) q.push_back(Yvec3<double>(p));
    curve.centripetalbesselcubicinterp(q.data(), int(q.size()));
    return curve;
}

// Puts points.size() samples along the curve at equal parameter steps, then stretches or shortens
// every segment by the same amount to reach the target. points[0] is an input: it is never taken
// from the curve, and the rest of the strand is built outward from it.
void sample(const Ynunbsc& curve, float target, Points& points) {
    const std::size_t n = points.size();
    if (n < 2 || !curve.valid()) return;
    const double h = double(n - 1);
    const double t0 = curve.knots()[curve.degree() - 1], t1 = curve.knots()[curve.ncv() - 1];
    Points sampled = points;
    for (std::size_t i = 1; i < n; ++i) {
        Yvec3<double> p;
        // The last sample takes t1 itself, and the others are held at or below it, so rounding in
        // i / h can neither miss the curve's end nor run past it.
        curve.calcpoint(p, i == n - 1 ? t1 : std::min(t1, t0 + double(i) / h));
        sampled[i] = Yvec3<float>(p);
    }
    // The missing length is shared equally among the segments. With 6 points sampled at length 5
    // and a target of 6, spread is 1 / 5 = 0.2, and each of the five segments grows by 0.2 in its
    // own direction.
    const float spread = (target - length(sampled)) / float(h);
    for (std::size_t i = 1; i < n; ++i) {
        const Yvec3<float> d = sampled[i] - sampled[i - 1];
        const float len = d.length();
        // Each point starts from the already moved points[i - 1], so the corrections add up along
        // the strand. Min keeps the divisor off zero when two samples coincide; d is then zero and
        // the points stay together.
        points[i] = points[i - 1] + d / (len + Ymath<float>::Min) * (len + spread);
    }
}

// The curve goes through one point list while the size and first point come from another, so
// `through` may be longer or shorter than the strand. The work is done on a copy: shape is either
// replaced whole or left untouched.
void resample(const Points& through, float target, Points& shape) {
    const Ynunbsc curve = curveThrough(through);
    if (!curve.valid()) return;
    Points points = shape;
    sample(curve, target, points);
    // One NaN or infinite coordinate rejects the entire result, and the strand keeps its old
    // points.
    for (const Yvec3<float>& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    shape = points;
}

// The host's turn of `dir` by `angle` about `axis`: the quaternion of the angle about the axis.
Yvec3<float> hostTurn(Yvec3<float> dir, Yvec3<float> axis, double angle) {
    // The host's vectors are in double, so the direction is widened for the turn and rounded to
    // float only at the end.
    MQuaternion q;
    q.setAxisAngle(MVector(axis.x, axis.y, axis.z), angle);
    const MVector r = MVector(dir.x, dir.y, dir.z).rotateBy(q);
    return Yvec3<float>(float(r.x), float(r.y), float(r.z));
}

// The extension is made of turns of `dir` by `angle` about `axis`, `turn(dir, axis, angle)`.
using Turn = Yvec3<float> (*)(Yvec3<float> dir, Yvec3<float> axis, double angle);

// Continues the strand past its tip with segments of its mean length, turning each by the strand's
// mean bend, then resamples the longer point list back to the original count. With three or more
// points and L already at the target, nothing is added but the strand is still resampled.
void extend(Points& P, float target, Turn turn) {
    const std::size_t n = P.size();
    const float L = length(P);
    if (n < 2 || (n <= 2 && L >= target)) return;
    // T sums the angles between neighbouring segments. Rounding can push a cosine just outside
    // [-1, 1], where acos gives NaN, so nearly straight joints add nothing and full reversals add
    // pi directly.
    double T = 0;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double c = y_dot(unit(Yvec3<double>(P[k] - P[k - 1])), unit(Yvec3<double>(P[k + 1] - P[k])));
        if (c <= -0.99999) T += M_PI;
        else if (c < 0.99999) T += std::acos(c);
    }
    Yvec3<float> dir = unit(P[n - 1] - P[n - 2]);
    // Two points have no earlier segment, so prev equals dir and the extension runs straight on.
    Yvec3<float> prev = n >= 3 ? unit(P[n - 2] - P[n - 3]) : dir;
    const float step = L / float(n - 1);
    Yvec3<float> end = P[n - 1];
    float added = 0;
    Points through = P;
    // Each pass adds at most one point, and the cap of 65536 bounds the work when the target is
    // huge compared with the mean segment.
    while (added + L < target && through.size() - n < (1u << 16)) {
        Yvec3<float> newDir = dir;
        // The turn axis is the cross product of the last two directions, which nearly vanishes
        // when they are parallel, so such strands are not turned. The angle is the total bend per
        // segment: 4 points bending 0.3 at both inner joints give T = 0.6 and 0.6 / 3 = 0.2 for
        // each new segment.
        if (std::fabs(y_dot(dir, prev)) < 0.99999f) newDir = turn(dir, y_cross(prev, dir), T / double(n - 1));
        added += step;
        newDir = unit(newDir);
        const float total = added + L;
        // The last segment is cut to end on the target. With L = 3, step = 1 and target = 4.5, the
        // first pass adds 1 (total 4) and the second has total 5, so it adds 4.5 - (5 - 1) = 0.5.
        const float thisStep = total > target ? target - (total - step) : step;
        // Also ends the loop for a strand of zero length, whose step is 0 and would never reach
        // the target.
        if (std::fabs(thisStep) <= 1e-6f) break;
        end = end + newDir * thisStep;
        through.push_back(end);
        // Shifting both directions makes the next axis come from the newest bend, so the extension
        // keeps curling the same way.
        prev = dir;
        dir = newDir;
        if (!(total < target)) break;
    }
    // P still holds the original strand here, so it supplies the point count and the root while
    // `through` supplies the longer path.
    resample(through, target, P);
}

// Gives the extension the same signature as fix and shrink, so that all three fit the table of
// reference functions in the first test.
void extend(Points& P, float target) { extend(P, target, hostTurn); }

// Samples the strand's curve densely, keeps the part up to the target length and resamples that
// part to the original count. The negated comparison also turns away a NaN target.
void shrink(Points& P, float target) {
    const std::size_t n = P.size();
    const float L = length(P);
    if (n < 2 || !(target >= 0.001f) || (target > L && n <= 2)) return;
    const Ynunbsc curve = curveThrough(P);
    if (!curve.valid()) return;
    // Samples lie about half a target segment apart: 12 points of length 11 cut to 5.5 have target
    // segments of 0.5, so m = 22 / 0.5 = 44. The cap is applied in double, before the conversion
    // to int could overflow.
    const int m = int(std::min(std::floor(double((L + L) / (target / float(n - 1)))), double(1 << 20)));
    // Reached when the target is far above the length: 3 points of length 1 with target 3 give
    // floor(2 / 1.5) = 1, and the strand stays as it is.
    if (m < 2) return;
    Ynunbsc D;
    // D receives the samples as its control points, which the loop below reads as a polyline.
    curve.calcpointsuniform(D, m);
    Points kept;
    double acc = 0;
    for (int j = 0; j + 1 < m; ++j) {
        const double seg = (D.CV(j + 1) - D.CV(j)).length();
        acc += seg;
        kept.push_back(Yvec3<float>(D.CV(j)));
        if (acc > target) {
            const float before = float(acc - seg);
            // Adds the exact cut point inside the segment that crosses the target, unless the last
            // kept sample is already there. With samples 0.25 apart and target 0.6, acc reaches
            // 0.75, before is 0.5, and the cut lies 0.1 beyond the third sample.
            if (std::fabs(before - target) > 1e-6f)
                kept.push_back(Yvec3<float>(D.CV(j) + (D.CV(j + 1) - D.CV(j)) / (seg + Ymath<double>::Min) *
                                                          double(target - before)));
            break;
        }
    }
    resample(kept, target, P);
}

// Differences under 1e-6 leave the strand untouched, without even resampling it. A NaN length
// fails both comparisons and goes to extend, where the finite check in resample still guards the
// shape.
void fix(Points& P, float target) {
    const float L = length(P);
    if (std::fabs(L - target) < 1e-6f) return;
    if (L > target) shrink(P, target);
    else extend(P, target);
}

}  // namespace plain

// Comparing bytes is stricter than ==, since 0 and -0 differ, yet it lets an untouched NaN point
// equal itself, which the non-finite shapes need.
bool sameBits(const Points& a, const Points& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Yvec3<float>)) == 0;
}

// Shapes of many kinds: near-straight strands as a groom grows them and as clumping bends them, random
// walks, arcs and helices, strands that fold back, coincident and repeated points, short and long ones.
std::vector<Points> shapes() {
    // The fixed seed makes repeated calls return the same shapes, so the tests that call this
    // share one set of 97.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<Points> out;
    for (std::size_t n : {2u, 3u, 4u, 5u, 8u, 12u, 12u, 12u, 30u, 200u})
        for (int variant = 0; variant < 8; ++variant) {
            Points p;
            Yvec3<float> at(u(rng), u(rng), u(rng)), dir(0, 1, 0);
            // Variant 0 has no bend and grows straight up; the factor rises with the square,
            // reaching 0.98 for variant 7.
            const float bend = 0.02f * float(variant * variant);
            for (std::size_t i = 0; i < n; ++i) {
                p.push_back(at);
                dir = plain::unit(dir + Yvec3<float>(u(rng), u(rng), u(rng)) * bend);
                at = at + dir * (0.3f * (1 + 0.2f * u(rng)));
            }
            out.push_back(p);
        }
    for (std::size_t n : {3u, 12u, 40u}) {
        Points arc, helix, fold, repeated;
        for (std::size_t i = 0; i < n; ++i) {
            const float a = 2.5f * float(i) / float(n - 1);
            arc.emplace_back(2 * std::cos(a), 2 * std::sin(a), 0.0f);
            helix.emplace_back(std::cos(3 * a), std::sin(3 * a), 0.4f * a);
            // With 12 points the strand climbs to 6 and comes back over itself, which exercises
            // the full reversal in the bend sum.
            fold.emplace_back(0.0f, i <= n / 2 ? float(i) : float(n - i), 0.0f);
            // Integer division repeats each height, 0, 0, 1, 1, 2, 2, so every second segment has
            // zero length.
            repeated.emplace_back(0.0f, float(i / 2), 0.0f);
        }
        out.insert(out.end(), {arc, helix, fold, repeated});
    }
    // The hand-made cases: zero length, a zero first segment, a whole strand shorter than the 1e-6
    // tolerances, and a NaN and an infinite coordinate.
    out.push_back(Points(6, Yvec3<float>(1, 2, 3)));
    out.push_back({Yvec3<float>(0, 0, 0), Yvec3<float>(0, 0, 0), Yvec3<float>(0, 1, 0)});
    out.push_back({Yvec3<float>(0, 0, 0), Yvec3<float>(0, 1e-7f, 0), Yvec3<float>(0, 2e-7f, 0)});
    out.push_back({Yvec3<float>(0, 0, 0), Yvec3<float>(0, 1, 0), Yvec3<float>(0, NAN, 0)});
    out.push_back({Yvec3<float>(0, 0, 0), Yvec3<float>(0, 1, 0), Yvec3<float>(INFINITY, 2, 0)});
    return out;
}

// Ratios of the target to the current length: below the shortest target, short, just below, equal,
// just above, long and very long.
const float kRatios[] = {1e-5f, 0.05f, 0.3f, 0.7f, 0.9999f, 0.9999999f, 1.0f, 1.0000001f, 1.0001f, 1.3f, 2.5f, 12.0f};

TEST(ClumpLengthFixing, GivesThePlainStepsShapesBitForBit) {
    int cases = 0;
    for (const Points& shape : shapes())
        for (float ratio : kRatios) {
            const float L = plain::length(shape);
            // A zero or NaN length would make the target useless, so the ratio is then taken of 1.
            const float target = ratio * (L > 0 ? L : 1.0f);
            SCOPED_TRACE(testing::Message() << shape.size() << " points, length " << L << ", target " << target);
            // Extension and shrinking are also called directly, so they meet targets on the wrong
            // side of the current length, which plain::fix never passes them.
            struct Step {
                const char* what;
                void (*mine)(YMavoClumpedStrand&, float);
                void (*reference)(Points&, float);
            } steps[] = {
                // The recorded length is the target, so that the ratio 1 gives it exactly.
                {"fixLength", [](YMavoClumpedStrand& s, float) { s.fixLength(1.0f); }, plain::fix},
                {"fixLength, length measured", [](YMavoClumpedStrand& s, float) { s.fixLength(1.0f, s.length()); },
                 plain::fix},
                {"extendStrand", [](YMavoClumpedStrand& s, float t) { s.extendStrand(t); }, plain::extend},
                {"shrinkStrand", [](YMavoClumpedStrand& s, float t) { s.shrinkStrand(t); }, plain::shrink},
            };
            for (const Step& step : steps) {
                SCOPED_TRACE(step.what);
                // Every step changes the shape in place and therefore starts from a new record.
                YMavoClumpedStrand record(0);
                record.currentShape = Points(shape);
                record.originalLength = target;
                step.mine(record, target);
                Points expected = shape;
                step.reference(expected, target);
                EXPECT_TRUE(sameBits(record.currentShape, expected));
                ++cases;
            }
        }
    EXPECT_GT(cases, 1000);
}

TEST(ClumpLengthFixing, ResamplingToOtherCountsGivesThePlainStepsShapesBitForBit) {
    for (const Points& shape : shapes())
        for (std::size_t count : {2u, 5u, 12u, 13u, 50u}) {
            if (shape.size() < 2 || count == shape.size()) continue;
            SCOPED_TRACE(testing::Message() << shape.size() << " points to " << count);
            YMavoClumpedStrand record(0);
            record.originalShape = Points(shape);
            record.originalLength = plain::length(shape);
            record.currentShape = Points(shape);
            // Moving the tip gives the current shape a length of its own, so mixing up the two
            // shapes or their lengths would show.
            record.currentShape.back() = record.currentShape.back() * 1.5f;
            const Points current = record.currentShape;
            record.numCVsChanged(count);
            for (auto [mine, old, target] : {std::tuple{&record.originalShape, shape, plain::length(shape)},
                                             std::tuple{&record.currentShape, current, plain::length(current)}}) {
                Points expected = old;
                // Only the size and the first point matter to a successful resample; the other
                // entries are overwritten.
                expected.resize(count, Yvec3<float>(0, 0, 0));
                // resample reports nothing, so an unchanged copy is the sign that it gave up. The
                // expected shape is then the old one truncated, or padded with its last point: 5
                // points going to 12 end in seven more copies of the tip.
                const Points before = expected;
                plain::resample(old, target, expected);
                if (sameBits(expected, before)) {  // not resampled: the old points, the last repeated
                    expected = old;
                    expected.resize(count, old.back());
                }
                EXPECT_TRUE(sameBits(*mine, expected));
            }
        }
}

// The strands clump application hands to length fixing: 40 clumps of 150 strands on bent curves,
// pulled, twisted, deformed by noise and volume, then fixed to their recorded lengths.
TEST(ClumpLengthFixing, ClumpedStrandsGetThePlainStepsShapesBitForBit) {
    namespace A = YMavoClumpApply;
    constexpr std::size_t kVertices = 12;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-0.5, 0.5);
    YMavoClumpStrandMap strands;
    // The jobs keep pointers to these curves, so the vector has its full size from the start and
    // must not grow. The clumps are held by unique_ptr, so their addresses survive push_back.
    std::vector<YMavoClumpCurveSamples> curves(40);
    std::vector<std::unique_ptr<YMavoSingleClump>> clumps;
    std::vector<A::Job> jobs;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        YMavoClumpCurveSamples& curve = curves[c];
        curve.valid = true;
        curve.startPoint = Yvec3<double>(2.0 * double(c % 8), 0, 2.0 * double(c / 8));
        for (std::size_t i = 0; i < kVertices; ++i) {
            // The curves bend more from clump to clump, from 0.2 radians at the first to 2.15 at
            // the last.
            const double a = (0.2 + 0.05 * double(c)) * double(i) / double(kVertices - 1);
            curve.points.push_back(curve.startPoint + Yvec3<double>(std::sin(a), 3.0 * double(i) / 11.0, 0));
            curve.tangents.emplace_back(std::cos(a), 3, 0);
        }
        clumps.push_back(std::make_unique<YMavoSingleClump>(nullptr));
        clumps.back()->clumpId = c;
        clumps.back()->rootPoint = MPoint(curve.startPoint.x, curve.startPoint.y, curve.startPoint.z);
        clumps.back()->packingLength = -1;
        for (int m = 0; m < 150; ++m) {
            // The map's size before insertion serves as the strand index, giving unique keys from
            // 0 to 5999.
            auto r = std::make_shared<YMavoClumpedStrand>(strands.size());
            const Yvec3<double> root = curve.startPoint + Yvec3<double>(d(rng), 0, d(rng));
            for (std::size_t i = 0; i < kVertices; ++i)
                r->originalShape.push_back(Yvec3<float>(root + Yvec3<double>(0.05 * d(rng), 0.3 * double(i), 0)));
            r->currentShape = r->originalShape;
            // Measured before clumping deforms the strand; this is the length that fixing must
            // restore.
            r->originalLength = r->length();
            // Members point at the map's own entries, so those must stay in place while later
            // strands are added.
            clumps.back()->members.push_back(&*strands.emplace(r->strandIndex, r).first);
        }
        jobs.push_back({clumps.back().get(), &curve, std::vector<bool>(150, true), {}});
    }
    YMavoClumpAttrData attr;
    attr.clumpWeights1 = {{0.0f, {1.0f, YsplineAttr::Linear}}, {1.0f, {0.1f, YsplineAttr::Linear}}};
    attr.twist = 60;
    attr.deformedStrandsRatio = 0.7f;
    attr.angularMagnitude = 0.3f;
    attr.radialMagnitude = 0.2f;
    attr.tangentialMagnitude = 0.2f;
    attr.volStretchMagnitude = 0.4f;
    attr.volTwistMagnitude = 0.5f;
    A::applyClumps(attr, A::makeTables(attr, kVertices), jobs, Yhmat3<double>(), false, A::StrandWriter(), 1);
    int shorter = 0, longer = 0, different = 0;
    for (auto& [index, record] : strands) {
        // The copy has to be taken before fixLength, which overwrites the record's shape.
        Points expected = record->currentShape;
        const float L = record->length();
        // Counts strands that must become shorter, then those that must become longer; an exact
        // match counts as neither.
        shorter += L > record->originalLength;
        longer += L < record->originalLength;
        plain::fix(expected, record->originalLength);
        record->fixLength(1.0f);
        different += !sameBits(record->currentShape, expected);
    }
    EXPECT_EQ(different, 0);
    // Both ways are taken many times.
    EXPECT_GT(shorter, 500);
    EXPECT_GT(longer, 500);
}

// The extension's turns are rotations by the mean bend about the last bend's axis: the same shapes, to
// rounding, as an extension whose turns are Eigen's angle-axis rotations.
TEST(ClumpLengthFixing, ExtensionTurnsAreEigensAngleAxisRotations) {
    const plain::Turn eigenTurn = [](Yvec3<float> dir, Yvec3<float> axis, double angle) {
        const Eigen::Vector3d a(axis.x, axis.y, axis.z);
        if (a.norm() == 0) return dir;  // no axis, no turn
        // AngleAxisd needs a unit axis, while the cross product passed in has the sine of the bend
        // as its length.
        const Eigen::Vector3d r = Eigen::AngleAxisd(angle, a.normalized()) * Eigen::Vector3d(dir.x, dir.y, dir.z);
        return Yvec3<float>(float(r.x()), float(r.y()), float(r.z()));
    };
    int bent = 0;
    for (const Points& shape : shapes()) {
        bool finite = true;
        for (const Yvec3<float>& p : shape) finite = finite && std::isfinite(p.x + p.y + p.z);
        // Non-finite points would make the distances meaningless, and strands of two points have
        // no bend to turn by.
        if (!finite || shape.size() < 3) continue;
        for (float ratio : {1.0001f, 1.3f, 2.5f, 12.0f}) {
            const float target = ratio * plain::length(shape);
            SCOPED_TRACE(testing::Message() << shape.size() << " points, target " << target);
            YMavoClumpedStrand record(0);
            record.currentShape = Points(shape);
            record.extendStrand(target);
            Points expected = shape;
            plain::extend(expected, target, eigenTurn);
            // Stops the test on a mismatch, because the loop below indexes both shapes with one
            // count.
            ASSERT_EQ(record.currentShape.size(), expected.size());
            double worst = 0;
            for (std::size_t i = 0; i < expected.size(); ++i)
                worst = std::max(worst, double((record.currentShape[i] - expected[i]).length()));
            EXPECT_LE(worst, 1e-6 * std::max(1.0f, target));
            Points straight = shape;
            // A third extension that never turns. Where it differs from the Eigen one, the turns
            // really shaped the strand, so the final count shows that the comparison was not made
            // on straight strands alone.
            plain::extend(straight, target, [](Yvec3<float> dir, Yvec3<float>, double) { return dir; });
            bent += !sameBits(straight, expected);
        }
    }
    EXPECT_GT(bent, 100);  // most extensions turn
}

TEST(ClumpLengthFixing, PolylineLengthIsThePlainSumBitForBit) {
    std::vector<Points> all = shapes();
    // Every count from 0 to 70 points, across the blocks the sum is made in.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-3, 3);
    for (std::size_t n = 0; n <= 70; ++n) {
        Points p;
        for (std::size_t i = 0; i < n; ++i) p.emplace_back(u(rng), u(rng), u(rng));
        all.push_back(p);
    }
    for (const Points& p : all) {
        SCOPED_TRACE(p.size());
        const float mine = yClumpPolylineLength(p), plainSum = plain::length(p);
        // Bytes are compared because the shapes include non-finite ones, and a NaN sum would never
        // equal itself as a float.
        EXPECT_EQ(std::memcmp(&mine, &plainSum, sizeof(float)), 0) << mine << " against " << plainSum;
    }
}

// Independent of both: the polyline of a fixed strand has the target length, and a strand cut short along
// a circular arc keeps to the circle.
TEST(ClumpLengthFixing, ShortenedArcsStayOnTheirCircleAtTheTargetLength) {
    for (float ratio : {0.2f, 0.5f, 0.8f, 0.97f}) {
        SCOPED_TRACE(ratio);
        Points arc;
        for (int i = 0; i < 12; ++i) {
            // Twelve points over 2 radians at radius 3 make eleven chords of about 0.545, 5.99 in
            // total, slightly under the arc's 6.
            const double a = 2.0 * i / 11.0;
            arc.emplace_back(float(3 * std::cos(a)), float(3 * std::sin(a)), 1.0f);
        }
        YMavoClumpedStrand record(0);
        record.currentShape = Points(arc);
        record.originalLength = plain::length(arc);
        record.fixLength(ratio);
        EXPECT_EQ(record.currentShape[0], arc[0]);
        EXPECT_NEAR(record.length(), ratio * record.originalLength, 2e-5 * record.originalLength);
        for (const Yvec3<float>& p : record.currentShape) {
            EXPECT_NEAR(std::hypot(p.x, p.y), 3.0, 5e-3);
            // The arc lies in one plane, and fixing must not move it out of that plane even by
            // rounding.
            EXPECT_EQ(p.z, 1.0f);
        }
        // The shortened strand ends where the arc of the target length does (its chords a little shorter).
        const double end = ratio * record.originalLength / 3.0;
        EXPECT_NEAR(std::atan2(record.currentShape.back().y, record.currentShape.back().x), end, 5e-3);
    }
}

TEST(ClumpLengthFixing, AllocatesNothingOnceItsThreadHasFixedStrandsOfThoseSizes) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-0.05f, 0.05f);
    std::vector<Points> strands;
    for (int s = 0; s < 200; ++s) {
        Points p;
        for (int i = 0; i < 12; ++i) p.emplace_back(u(rng) * float(i), 0.3f * float(i), u(rng));
        strands.push_back(p);
    }
    YMavoClumpedStrand record(0);
    record.originalLength = plain::length(strands[0]);
    record.currentShape = Points(strands[0]);
    // Each pass shortens and lengthens every strand; the first grows the thread's working storage.
    auto pass = [&] {
        int changed = 0;
        for (const Points& p : strands)
            for (float ratio : {0.6f, 0.95f, 1.05f, 1.8f}) {
                // Copies into the existing twelve points, so the record's vector keeps its storage
                // and the reset itself allocates nothing.
                std::copy(p.begin(), p.end(), record.currentShape.begin());
                record.fixLength(ratio);
                // Shows that the fixing did real work: 200 strands at 4 ratios make the 800
                // changes expected below.
                changed += record.currentShape != p;
            }
        return changed;
    };
    EXPECT_EQ(pass(), 800);
    std::size_t allocations = 0;
    int changed = 0;
    {
        mavotest::AllocationCount count;
        changed = pass();
        // Read while the counter is alive and before the checks, whose own allocations must not be
        // counted.
        allocations = count.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(changed, 800);
}

}  // namespace
