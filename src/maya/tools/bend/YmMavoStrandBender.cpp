#include "YmMavoStrandBender.h"

#include <immintrin.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <orvo/Yquat.h>
#include <ygmath/Ymath.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"

namespace {

const char* const kThisFile = "src/maya/tools/bend/YmMavoStrandBender";

constexpr double kDegrees = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;

void normalise(MVector& v) {
    const double l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (l2 > 1e-20) v /= std::sqrt(l2);
}

// Lanes: lane 0 from a, lane 1 from b.
__m128d lanes(double a, double b) { return _mm_set_pd(b, a); }
double lane0(__m128d v) { return _mm_cvtsd_f64(v); }
double lane1(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
// Where mask is set, x; elsewhere y.
__m128d select(__m128d mask, __m128d x, __m128d y) { return _mm_or_pd(_mm_and_pd(mask, x), _mm_andnot_pd(mask, y)); }

// normalise(a) and normalise(b) with one square root and three divisions for both, lane by lane the same
// operations in the same order, so the same bits.
void normalise(MVector& a, MVector& b) {
    const __m128d x = lanes(a.x, b.x), y = lanes(a.y, b.y), z = lanes(a.z, b.z);
    const __m128d l2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z));
    const __m128d length = _mm_sqrt_pd(l2);
    const __m128d take = _mm_cmpgt_pd(l2, _mm_set1_pd(1e-20));
    const __m128d nx = select(take, _mm_div_pd(x, length), x), ny = select(take, _mm_div_pd(y, length), y),
                  nz = select(take, _mm_div_pd(z, length), z);
    a = MVector(lane0(nx), lane0(ny), lane0(nz));
    b = MVector(lane1(nx), lane1(ny), lane1(nz));
}

MVector widened(const Yvec3<float>& v) { return MVector(v.x, v.y, v.z); }

Yvec3<float> narrowed(const MVector& v) { return Yvec3<float>(float(v.x), float(v.y), float(v.z)); }

// v / (its single-precision length + the smallest normal float), as the strand's turning is measured.
MVector safeDirection(const Yvec3<float>& v) { return widened(v / (v.length() + Ymath<float>::Min)); }

// Sine and cosine of half a turn's angle, taken once for every turn by the same angle.
struct HalfAngle {
    double s, c;
    // No turn (the tangent turn of a first touch): sin(+-0) is +-0 and cos(0) is 1 exactly.
    explicit HalfAngle(double angle)
        : s(angle == 0.0 ? angle / 2 : std::sin(angle / 2)), c(angle == 0.0 ? 1.0 : std::cos(angle / 2)) {}
};

// Lanes of doubles as the compiler's vector types, so that one rotation builder serves two lanes (SSE2) and
// four (AVX2, inlined into code built for it). The square roots are the caller's, in its instruction set.
typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
#define MAVO_BEND_LANE_STEP inline __attribute__((always_inline))

// RowRotation(axis, half angle (s, c)) in every lane of a non-zero axis, in three steps around the caller's
// two square roots, each the scalar code's operations in its order: the axis's squared length; the axis
// divided by its length when that is above 0 and the quaternion (n s, c) with its squared length; the
// quaternion divided by its length when that is above 0 and its row-vector rotation matrix.
// (Vectors are passed and answered by reference: a four-lane one by value would change the calling
// convention of code built without AVX.)
template <class V>
MAVO_BEND_LANE_STEP void squaredLength(const V& x, const V& y, const V& z, V& l2) {
    l2 = (x * x + y * y) + z * z;
}

template <class V>
MAVO_BEND_LANE_STEP void quaternionOf(const V& ax, const V& ay, const V& az, const V& length, const V& s,
                                      const V& c, V q[4], V& q2) {
    const V zero = V{};
    const auto positive = length > zero;
    q[0] = (positive ? ax / length : ax) * s;
    q[1] = (positive ? ay / length : ay) * s;
    q[2] = (positive ? az / length : az) * s;
    q[3] = c;
    q2 = ((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3];
}

template <class V>
MAVO_BEND_LANE_STEP void rotationMatrix(const V q[4], const V& length, V m[3][3]) {
    const V zero = V{};
    const auto unit = length > zero;
    const V qx = unit ? q[0] / length : q[0], qy = unit ? q[1] / length : q[1], qz = unit ? q[2] / length : q[2],
            qw = unit ? q[3] / length : q[3];
    const V xx = qx * qx, yy = qy * qy, zz = qz * qz;
    const V xy = qx * qy, xz = qx * qz, yz = qy * qz, wx = qw * qx, wy = qw * qy, wz = qw * qz;
    m[0][0] = 1.0 - 2.0 * (yy + zz), m[0][1] = 2.0 * (xy + wz), m[0][2] = 2.0 * (xz - wy);
    m[1][0] = 2.0 * (xy - wz), m[1][1] = 1.0 - 2.0 * (xx + zz), m[1][2] = 2.0 * (yz + wx);
    m[2][0] = 2.0 * (xz + wy), m[2][1] = 2.0 * (yz - wx), m[2][2] = 1.0 - 2.0 * (xx + yy);
}

// A turn about an axis for row vectors: the rotation matrix of the unit quaternion (n sin(a/2), cos(a/2)),
// n the axis's direction, normalised once more against rounding (the clump rotations' arithmetic too). A
// zero axis turns nothing.
struct RowRotation {
    double m[3][3];
    RowRotation() : m{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}} {}
    RowRotation(const MVector& axis, const HalfAngle& h) : RowRotation() {
        if (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0) return;
        const MVector n = axis.normal();
        const Ymat3<double> r =
            YMavoMath::quaternionToRotationMatrix(Yquat<double>(n.x * h.s, n.y * h.s, n.z * h.s, h.c));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = r(i, j);
    }
    RowRotation(const MVector& axis, double angle) : RowRotation(axis, HalfAngle(angle)) {}
    /// RowRotation(axisA, hA) and RowRotation(axisB, hB) made side by side, one lane each.
    static void pair(const MVector& axisA, const HalfAngle& hA, const MVector& axisB, const HalfAngle& hB,
                     RowRotation& a, RowRotation& b) {
        const bool zeroA = axisA.x == 0.0 && axisA.y == 0.0 && axisA.z == 0.0;
        const bool zeroB = axisB.x == 0.0 && axisB.y == 0.0 && axisB.z == 0.0;
        if (zeroA || zeroB) {
            a = RowRotation(axisA, hA);
            b = RowRotation(axisB, hB);
            return;
        }
        const Lanes2 ax = {axisA.x, axisB.x}, ay = {axisA.y, axisB.y}, az = {axisA.z, axisB.z};
        const Lanes2 s = {hA.s, hB.s}, c = {hA.c, hB.c};
        Lanes2 l2, q[4], q2, m[3][3];
        squaredLength(ax, ay, az, l2);
        quaternionOf(ax, ay, az, Lanes2(_mm_sqrt_pd(l2)), s, c, q, q2);
        rotationMatrix(q, Lanes2(_mm_sqrt_pd(q2)), m);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) a.m[r][c] = m[r][c][0], b.m[r][c] = m[r][c][1];
    }
    MVector apply(const MVector& v) const {
        return MVector(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                       v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
    }
};

// p' = c + (p - c) R for vertices first .. n-1, in double precision, stored back in single. The x and y
// components go through one pair of lanes and z through a single one, each summed in the order of
// RowRotation::apply, so the bits are those of the plain expression; the compiler's own vectorisation of
// that expression over four vertices at a time was slower than this for the short runs a strand has.
void turnAbout(Yvec3<float>* p, std::size_t first, std::size_t n, const MVector& c, const RowRotation& r) {
    const __m128d m0 = _mm_set_pd(r.m[0][1], r.m[0][0]), m1 = _mm_set_pd(r.m[1][1], r.m[1][0]),
                  m2 = _mm_set_pd(r.m[2][1], r.m[2][0]);
    const double m02 = r.m[0][2], m12 = r.m[1][2], m22 = r.m[2][2];
    const __m128d cxy = _mm_set_pd(c.y, c.x);
    const double cz = c.z;
    for (std::size_t j = first; j < n; ++j) {
        float* q = &p[j].x;
        const __m128 pxy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
        const __m128d dxy = _mm_sub_pd(_mm_cvtps_pd(pxy), cxy);
        const double dz = double(q[2]) - cz;
        const __m128d dx = _mm_unpacklo_pd(dxy, dxy), dy = _mm_unpackhi_pd(dxy, dxy);
        const __m128d xy =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, m0), _mm_mul_pd(dy, m1)), _mm_mul_pd(_mm_set1_pd(dz), m2));
        const double z = (_mm_cvtsd_f64(dx) * m02 + _mm_cvtsd_f64(dy) * m12) + dz * m22;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm_castps_si128(_mm_cvtpd_ps(_mm_add_pd(cxy, xy))));
        q[2] = float(cz + z);
    }
}

#if defined(__x86_64__)
// Four-lane kernels for two strands at once, built for AVX2 and chosen at run time. Each lane does the
// scalar code's operations in its order (no fused multiply-add: the tool libraries are built with
// contraction off, and the instruction set named here has none), so the bits are those of the two-lane and
// the scalar forms.
#define MAVO_BEND_WIDE 1
#define MAVO_BEND_AVX2 __attribute__((target("avx2")))
#define MAVO_BEND_AVX2_STEP MAVO_BEND_AVX2 inline __attribute__((always_inline))

// turnAbout of vertices first .. last-1 of two strands, one turn each: the x and y components of both
// strands in the four lanes of one register, their z components in the two of another.
MAVO_BEND_AVX2_STEP void turnTwoStep(Yvec3<float>* pa, Yvec3<float>* pb, std::size_t first, std::size_t last,
                                     const MVector& ca, const RowRotation& ra, const MVector& cb,
                                     const RowRotation& rb) {
    const __m256d m0 = _mm256_set_pd(rb.m[0][1], rb.m[0][0], ra.m[0][1], ra.m[0][0]),
                  m1 = _mm256_set_pd(rb.m[1][1], rb.m[1][0], ra.m[1][1], ra.m[1][0]),
                  m2 = _mm256_set_pd(rb.m[2][1], rb.m[2][0], ra.m[2][1], ra.m[2][0]);
    const __m128d m02 = _mm_set_pd(rb.m[0][2], ra.m[0][2]), m12 = _mm_set_pd(rb.m[1][2], ra.m[1][2]),
                  m22 = _mm_set_pd(rb.m[2][2], ra.m[2][2]);
    const __m256d cxy = _mm256_set_pd(cb.y, cb.x, ca.y, ca.x);
    const __m128d cz = _mm_set_pd(cb.z, ca.z);
    for (std::size_t j = first; j < last; ++j) {
        float* qa = &pa[j].x;
        float* qb = &pb[j].x;
        const __m128 xy =
            _mm_castsi128_ps(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(qa)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(qb))));
        const __m256d d = _mm256_sub_pd(_mm256_cvtps_pd(xy), cxy);
        const __m128d dz = _mm_sub_pd(_mm_set_pd(double(qb[2]), double(qa[2])), cz);
        const __m256d dx = _mm256_unpacklo_pd(d, d), dy = _mm256_unpackhi_pd(d, d);
        const __m256d dzz = _mm256_set_m128d(_mm_unpackhi_pd(dz, dz), _mm_unpacklo_pd(dz, dz));
        const __m256d r = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, m0), _mm256_mul_pd(dy, m1)),
                                        _mm256_mul_pd(dzz, m2));
        // (dx of a, dx of b) and (dy of a, dy of b) for the z sums.
        const __m256d xs = _mm256_permute4x64_pd(d, 0x88);  // d0, d2, d0, d2
        const __m256d ys = _mm256_permute4x64_pd(d, 0xDD);  // d1, d3, d1, d3
        const __m128d z = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm256_castpd256_pd128(xs), m02),
                                                _mm_mul_pd(_mm256_castpd256_pd128(ys), m12)),
                                     _mm_mul_pd(dz, m22));
        const __m128 out = _mm256_cvtpd_ps(_mm256_add_pd(cxy, r));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(qa), _mm_castps_si128(out));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(qb), _mm_castps_si128(_mm_movehl_ps(out, out)));
        const __m128 outZ = _mm_cvtpd_ps(_mm_add_pd(cz, z));
        qa[2] = _mm_cvtss_f32(outZ);
        qb[2] = _mm_cvtss_f32(_mm_shuffle_ps(outZ, outZ, 1));
    }
}

MAVO_BEND_AVX2 void turnTwo(Yvec3<float>* pa, Yvec3<float>* pb, std::size_t first, std::size_t last,
                            const MVector& ca, const RowRotation& ra, const MVector& cb,
                            const RowRotation& rb) {
    turnTwoStep(pa, pb, first, last, ca, ra, cb, rb);
}

// Vertices first .. last-1 of whichever of the two strands turn, side by side when both do.
MAVO_BEND_AVX2_STEP void turnEither(Yvec3<float>* pa, bool turnA, const MVector& ca, const RowRotation& ra,
                                    Yvec3<float>* pb, bool turnB, const MVector& cb, const RowRotation& rb,
                                    std::size_t first, std::size_t last) {
    if (turnA && turnB)
        turnTwoStep(pa, pb, first, last, ca, ra, cb, rb);
    else if (turnA)
        turnAbout(pa, first, last, ca, ra);
    else if (turnB)
        turnAbout(pb, first, last, cb, rb);
}

// normalise of four vectors, one lane each: the same operations as normalise(MVector&).
MAVO_BEND_AVX2_STEP void normaliseFour(double x[4], double y[4], double z[4]) {
    const __m256d vx = _mm256_loadu_pd(x), vy = _mm256_loadu_pd(y), vz = _mm256_loadu_pd(z);
    const __m256d l2 =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(vx, vx), _mm256_mul_pd(vy, vy)), _mm256_mul_pd(vz, vz));
    const __m256d length = _mm256_sqrt_pd(l2);
    const __m256d take = _mm256_cmp_pd(l2, _mm256_set1_pd(1e-20), _CMP_GT_OQ);
    _mm256_storeu_pd(x, _mm256_blendv_pd(vx, _mm256_div_pd(vx, length), take));
    _mm256_storeu_pd(y, _mm256_blendv_pd(vy, _mm256_div_pd(vy, length), take));
    _mm256_storeu_pd(z, _mm256_blendv_pd(vz, _mm256_div_pd(vz, length), take));
}

// The bending axes of two strands of n >= 3 vertices at vertex i, as segmentBendingAxis finds them (S the
// shape it measures, N the root normal), their four segment directions normalised side by side.
MAVO_BEND_AVX2_STEP void twoBendingAxes(const Yvec3<float>* sa, const MVector& na, const Yvec3<float>* sb,
                                        const MVector& nb, std::size_t n, std::size_t i, MVector& axisA,
                                        MVector& axisB) {
    // u = S[k] - S[k-1], v = S[k+1] - S[k]; the last vertex takes the segments before it.
    const std::size_t k = i < n - 1 ? i : n - 2;
    const Yvec3<float> ua = sa[k] - sa[k - 1], va = sa[k + 1] - sa[k], ub = sb[k] - sb[k - 1],
                       vb = sb[k + 1] - sb[k];
    double x[4] = {ua.x, va.x, ub.x, vb.x}, y[4] = {ua.y, va.y, ub.y, vb.y}, z[4] = {ua.z, va.z, ub.z, vb.z};
    normaliseFour(x, y, z);
    const MVector u0(x[0], y[0], z[0]), v0(x[1], y[1], z[1]), u1(x[2], y[2], z[2]), v1(x[3], y[3], z[3]);
    axisA = std::fabs(u0 * v0) < 0.99999 ? (u0 ^ v0) : (na ^ v0);
    axisB = std::fabs(u1 * v1) < 0.99999 ? (u1 ^ v1) : (nb ^ v1);
}

// Up to four strands of the same vertex count side by side, lane k strand k: each vertex component is kept
// as the double of its single-precision value (a turn rounds to single and back, which is what storing and
// reading the strand does), and the strand's single-precision differences are taken in double and rounded
// (exact: a double holds more than twice a single's digits, so the one rounding gives the single result).
constexpr std::size_t kLanes = 4, kMostLaneVertices = 64;

struct alignas(32) StrandLanes {
    double x[kMostLaneVertices][kLanes], y[kMostLaneVertices][kLanes], z[kMostLaneVertices][kLanes];
};

struct LaneVector {
    __m256d x, y, z;
};

struct LaneRotation {
    __m256d m[3][3];
};

MAVO_BEND_AVX2_STEP __m256d single(__m256d v) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(v));
}

MAVO_BEND_AVX2_STEP LaneVector laneAt(const StrandLanes& s, std::size_t i) {
    return {_mm256_load_pd(s.x[i]), _mm256_load_pd(s.y[i]), _mm256_load_pd(s.z[i])};
}

// a - b of single-precision points, as a single-precision vector widened.
MAVO_BEND_AVX2_STEP LaneVector singleDifference(const LaneVector& a, const LaneVector& b) {
    return {single(_mm256_sub_pd(a.x, b.x)), single(_mm256_sub_pd(a.y, b.y)),
            single(_mm256_sub_pd(a.z, b.z))};
}

// normalise(MVector&) in each lane.
MAVO_BEND_AVX2_STEP LaneVector normalised(const LaneVector& v) {
    const __m256d l2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(v.x, v.x), _mm256_mul_pd(v.y, v.y)),
                                     _mm256_mul_pd(v.z, v.z));
    const __m256d length = _mm256_sqrt_pd(l2);
    const __m256d take = _mm256_cmp_pd(l2, _mm256_set1_pd(1e-20), _CMP_GT_OQ);
    return {_mm256_blendv_pd(v.x, _mm256_div_pd(v.x, length), take),
            _mm256_blendv_pd(v.y, _mm256_div_pd(v.y, length), take),
            _mm256_blendv_pd(v.z, _mm256_div_pd(v.z, length), take)};
}

MAVO_BEND_AVX2_STEP __m256d dot(const LaneVector& a, const LaneVector& b) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a.x, b.x), _mm256_mul_pd(a.y, b.y)),
                         _mm256_mul_pd(a.z, b.z));
}

// a ^ b as the host's vectors take it.
MAVO_BEND_AVX2_STEP LaneVector cross(const LaneVector& a, const LaneVector& b) {
    return {_mm256_sub_pd(_mm256_mul_pd(a.y, b.z), _mm256_mul_pd(a.z, b.y)),
            _mm256_sub_pd(_mm256_mul_pd(a.z, b.x), _mm256_mul_pd(a.x, b.z)),
            _mm256_sub_pd(_mm256_mul_pd(a.x, b.y), _mm256_mul_pd(a.y, b.x))};
}

MAVO_BEND_AVX2_STEP LaneVector blend(const LaneVector& a, const LaneVector& b, __m256d mask) {
    return {_mm256_blendv_pd(a.x, b.x, mask), _mm256_blendv_pd(a.y, b.y, mask),
            _mm256_blendv_pd(a.z, b.z, mask)};
}

// |a| < limit in each lane (false for NaN).
MAVO_BEND_AVX2_STEP __m256d below(__m256d a, double limit) {
    return _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a), _mm256_set1_pd(limit), _CMP_LT_OQ);
}

// RowRotation(axis, half angle (s, c)) in each lane; a zero axis turns nothing.
MAVO_BEND_AVX2_STEP LaneRotation laneRotation(const LaneVector& axis, __m256d s, __m256d c) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d none = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(axis.x, zero, _CMP_EQ_OQ), _mm256_cmp_pd(axis.y, zero, _CMP_EQ_OQ)),
        _mm256_cmp_pd(axis.z, zero, _CMP_EQ_OQ));
    const Lanes4 ax = axis.x, ay = axis.y, az = axis.z, sine = s, cosine = c;
    Lanes4 l2, q[4], q2, m[3][3];
    squaredLength(ax, ay, az, l2);
    quaternionOf(ax, ay, az, Lanes4(_mm256_sqrt_pd(l2)), sine, cosine, q, q2);
    rotationMatrix(q, Lanes4(_mm256_sqrt_pd(q2)), m);
    const __m256d one = _mm256_set1_pd(1.0);
    LaneRotation r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = _mm256_blendv_pd(__m256d(m[i][j]), i == j ? one : zero, none);
    return r;
}

// turnAbout of vertices first .. last-1 in the lanes of `turning`: p' = c + (p - c) R, rounded to single.
MAVO_BEND_AVX2_STEP void turnLanes(StrandLanes& s, std::size_t first, std::size_t last, const LaneVector& c,
                                   const LaneRotation& r, __m256d turning) {
    for (std::size_t j = first; j < last; ++j) {
        const LaneVector p = laneAt(s, j);
        const __m256d dx = _mm256_sub_pd(p.x, c.x), dy = _mm256_sub_pd(p.y, c.y),
                      dz = _mm256_sub_pd(p.z, c.z);
        const __m256d x = single(_mm256_add_pd(
            c.x, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, r.m[0][0]), _mm256_mul_pd(dy, r.m[1][0])),
                               _mm256_mul_pd(dz, r.m[2][0]))));
        const __m256d y = single(_mm256_add_pd(
            c.y, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, r.m[0][1]), _mm256_mul_pd(dy, r.m[1][1])),
                               _mm256_mul_pd(dz, r.m[2][1]))));
        const __m256d z = single(_mm256_add_pd(
            c.z, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, r.m[0][2]), _mm256_mul_pd(dy, r.m[1][2])),
                               _mm256_mul_pd(dz, r.m[2][2]))));
        _mm256_store_pd(s.x[j], _mm256_blendv_pd(p.x, x, turning));
        _mm256_store_pd(s.y[j], _mm256_blendv_pd(p.y, y, turning));
        _mm256_store_pd(s.z[j], _mm256_blendv_pd(p.z, z, turning));
    }
}

// The bending axis of segmentBendingAxis at vertex i of n >= 3 in each lane (S the measured shape, N the
// root normals).
MAVO_BEND_AVX2_STEP LaneVector laneBendingAxis(const StrandLanes& S, const LaneVector& N, std::size_t n,
                                               std::size_t i) {
    const std::size_t k = i < n - 1 ? i : n - 2;
    const LaneVector before = laneAt(S, k - 1), at = laneAt(S, k), after = laneAt(S, k + 1);
    const LaneVector u = normalised(singleDifference(at, before)),
                     v = normalised(singleDifference(after, at));
    return blend(cross(N, v), cross(u, v), below(dot(u, v), 0.99999));
}

// The average-direction walk of averageDirection in each lane, over the shape in s.
MAVO_BEND_AVX2_STEP LaneVector laneAverageDirection(const StrandLanes& s, const LaneVector& N,
                                                    std::size_t n) {
    const __m256d zero = _mm256_setzero_pd();
    LaneVector v = {zero, zero, zero};
    const LaneVector root = laneAt(s, 0);
    for (std::size_t i = 1; i < n; ++i) {
        const LaneVector r = normalised(singleDifference(laneAt(s, i), root));
        const __m256d off = below(dot(N, r), 0.99999);
        const LaneVector t = normalised(cross(N, cross(r, N)));
        const LaneVector sum = {_mm256_add_pd(v.x, t.x), _mm256_add_pd(v.y, t.y), _mm256_add_pd(v.z, t.z)};
        v = blend(v, normalised(sum), off);
    }
    return v;
}

// The strand's direction in the root's tangent plane as averageDirection walks it, for two strands of n
// vertices (roots pa[0], pb[0], normals na, nb): the directions of two vertices of both strands made in four
// lanes, the two running sums in two. A vertex along the normal leaves its strand's sum as it was.
MAVO_BEND_AVX2 void averageDirectionsWide(const Yvec3<float>* pa, const MVector& na, const Yvec3<float>* pb,
                                          const MVector& nb, std::size_t n, MVector& va, MVector& vb) {
    const LaneVector N = {_mm256_set_pd(nb.x, nb.x, na.x, na.x), _mm256_set_pd(nb.y, nb.y, na.y, na.y),
                          _mm256_set_pd(nb.z, nb.z, na.z, na.z)};
    const __m128d tiny = _mm_set1_pd(1e-20);
    __m128d vx = _mm_setzero_pd(), vy = _mm_setzero_pd(), vz = _mm_setzero_pd();
    const Yvec3<float> ra0 = pa[0], rb0 = pb[0];
    for (std::size_t i = 1; i < n; i += 2) {
        // The second vertex of the last pair repeats the first when n - 1 is odd; its lanes are not used.
        const std::size_t k = i + 1 < n ? i + 1 : i;
        const Yvec3<float> a0 = pa[i] - ra0, a1 = pa[k] - ra0, b0 = pb[i] - rb0, b1 = pb[k] - rb0;
        const LaneVector r = normalised({_mm256_set_pd(b1.x, b0.x, a1.x, a0.x), _mm256_set_pd(b1.y, b0.y, a1.y, a0.y),
                                         _mm256_set_pd(b1.z, b0.z, a1.z, a0.z)});
        const __m256d off = below(dot(N, r), 0.99999);
        const LaneVector t = normalised(cross(N, cross(r, N)));
        // Lanes (a, b) of vertex i, then of vertex k.
        const __m256d ox = _mm256_permute4x64_pd(t.x, 0xD8), oy = _mm256_permute4x64_pd(t.y, 0xD8),
                      oz = _mm256_permute4x64_pd(t.z, 0xD8), oo = _mm256_permute4x64_pd(off, 0xD8);
        for (std::size_t h = 0; h < 2 && i + h < n; ++h) {
            const __m128d sx = h ? _mm256_extractf128_pd(ox, 1) : _mm256_castpd256_pd128(ox),
                          sy = h ? _mm256_extractf128_pd(oy, 1) : _mm256_castpd256_pd128(oy),
                          sz = h ? _mm256_extractf128_pd(oz, 1) : _mm256_castpd256_pd128(oz),
                          use = h ? _mm256_extractf128_pd(oo, 1) : _mm256_castpd256_pd128(oo);
            const __m128d ux = _mm_add_pd(vx, sx), uy = _mm_add_pd(vy, sy), uz = _mm_add_pd(vz, sz);
            const __m128d l2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ux, ux), _mm_mul_pd(uy, uy)), _mm_mul_pd(uz, uz));
            const __m128d length = _mm_sqrt_pd(l2);
            const __m128d take = _mm_cmpgt_pd(l2, tiny);
            vx = _mm_blendv_pd(vx, _mm_blendv_pd(ux, _mm_div_pd(ux, length), take), use);
            vy = _mm_blendv_pd(vy, _mm_blendv_pd(uy, _mm_div_pd(uy, length), take), use);
            vz = _mm_blendv_pd(vz, _mm_blendv_pd(uz, _mm_div_pd(uz, length), take), use);
        }
    }
    va = MVector(lane0(vx), lane0(vy), lane0(vz));
    vb = MVector(lane1(vx), lane1(vy), lane1(vz));
}

bool haveWideLanes() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#else
bool haveWideLanes() {
    return false;
}
#endif

bool& wideLanesAllowed() {
    static bool allowed = true;
    return allowed;
}

bool useWideLanes() {
    return wideLanesAllowed() && haveWideLanes();
}

// A cached angle: drawn on first use, kept for the rest of the stroke.
bool unset(double angle) { return angle == YmMavoBendStrandData::kUnset; }

}  // namespace

YmMavoBendStrandData YmMavoBendStrandData::fromStrand(const Yvec3<float>* positions, std::size_t count,
                                                      double weight) {
    std::unique_ptr<unsigned char[]> shape(new unsigned char[shapeBytes(count)]);
    YmMavoBendStrandData data = fromStrand(positions, count, weight, shape.get());
    data.m_ownShape = std::move(shape);
    return data;
}

YmMavoBendStrandData YmMavoBendStrandData::fromStrand(const Yvec3<float>* positions, std::size_t count,
                                                      double weight, unsigned char* storage) {
    YmMavoBendStrandData data;
    data.weight = weight;
    data.affected = true;
    Yvec3<float>* original = reinterpret_cast<Yvec3<float>*>(storage);
    float* lengths = reinterpret_cast<float*>(storage + count * sizeof(Yvec3<float>));
    std::copy_n(positions, count, original);
    for (std::size_t i = 1; i < count; ++i) lengths[i - 1] = (positions[i] - positions[i - 1]).length();
    data.originalPositions = {original, count};
    data.segmentLengths = {lengths, count > 0 ? count - 1 : 0};
    return data;
}

YmMavoStrandBender::YmMavoStrandBender(YMavoFur* fur, std::uint64_t strandIndex, YmMavoBendStrandData* data,
                                       const MVector& direction, const YmMavoBendStroke* stroke)
    : m_fur(fur), m_strandIndex(strandIndex), m_data(data), m_direction(direction), m_stroke(stroke) {
    if (!m_fur || m_strandIndex == kNoStrand) return;
    const YMavoFur::StrandList& list = m_fur->strands();
    if (m_strandIndex < list.size()) m_strand = list[std::size_t(m_strandIndex)];
}

YmMavoStrandBender::~YmMavoStrandBender() = default;

void YmMavoStrandBender::allowWideLanes(bool allow) {
    wideLanesAllowed() = allow;
}

bool YmMavoStrandBender::wideLanes() {
    return useWideLanes();
}

MVector YmMavoStrandBender::rootNormal(const YMavoStrand& s) const { return widened(s.rootSubdMatrix().yAxis); }

void YmMavoStrandBender::rotateAboutRoot(YMavoStrand& s, const MVector& axis, double angle) const {
    Yvec3<float>* p = s.vertices();
    turnAbout(p, 1, s.numVertices(), widened(p[0]), RowRotation(axis, angle));
}

void YmMavoStrandBender::rotateAboutRoots(YmMavoStrandBender& a, const MVector& axisA, double angleA,
                                          YmMavoStrandBender& b, const MVector& axisB, double angleB) {
    RowRotation ra, rb;
    RowRotation::pair(axisA, HalfAngle(angleA), axisB, HalfAngle(angleB), ra, rb);
    Yvec3<float>* pa = a.strand()->vertices();
    Yvec3<float>* pb = b.strand()->vertices();
#if defined(MAVO_BEND_WIDE)
    const std::size_t n = a.strand()->numVertices();
    if (useWideLanes() && b.strand()->numVertices() == n) {
        turnTwo(pa, pb, 1, n, widened(pa[0]), ra, widened(pb[0]), rb);
        return;
    }
#endif
    turnAbout(pa, 1, a.strand()->numVertices(), widened(pa[0]), ra);
    turnAbout(pb, 1, b.strand()->numVertices(), widened(pb[0]), rb);
}

void YmMavoStrandBender::getBendAngleAndAxis(MVector& axis) {
    YMavoStrand* s = strand();
    if (!s || !m_data || !m_stroke) return;
    axis = rootNormal(*s) ^ m_direction;
    drawBendAngle(*s);
}

void YmMavoStrandBender::drawBendAngle(const YMavoStrand& strand) {
    const YMavoStrand* s = &strand;
    if (!unset(m_data->bendAngle)) return;
    const double u = m_stroke->noise(YmMavoBendStroke::kMainBend, YmMavoBendStroke::kUnsigned, &s->vertices()[0]);
    const double a = m_stroke->bendAngleMax == 0.0 ? m_stroke->bendAngleMin
                                                    : u * m_stroke->bendAngleMax + (1.0 - u) * m_stroke->bendAngleMin;
    double radians = a * kDegrees;
    if (m_stroke->globalAngle) {
        // Spread over the in-range vertices; a divisor of 0 or below would make the bend infinite or
        // turn it round, so such a range keeps the angle as it is.
        const double divisor = double(s->numVertices() - 1) * (m_stroke->bendEnd - m_stroke->bendStart) - 1.0;
        if (divisor > 0.0) radians /= divisor;
    }
    m_data->bendAngle = radians;
}

// One strand's progressive bend, vertex by vertex: at(i) says whether vertex i is in range and takes its
// turn (the strand's own bending plane's, per vertex, unless the whole range shares one), turn(i) turns the
// rest of the strand about the vertex before.
struct YmMavoStrandBender::RangeBend {
    const YmMavoStrandBender& bender;
    const YMavoStrand& s;
    const std::size_t n;
    const double lo, hi;
    const YmMavoBendArray<Yvec3<float>>& orig;
    Yvec3<float>* const p;
    const bool perVertex, absoluteArc;
    const HalfAngle half;
    RowRotation q;
    float arc = 0.0f;

    RangeBend(const YmMavoStrandBender& b, YMavoStrand& strand, const MVector& axis, double angle, bool tangent)
        : bender(b), s(strand), n(strand.numVertices()),
          lo(tangent ? b.m_stroke->tangentBendStart : b.m_stroke->bendStart),
          hi(tangent ? b.m_stroke->tangentBendEnd : b.m_stroke->bendEnd), orig(b.m_data->originalPositions),
          p(strand.vertices()), perVertex(!b.m_stroke->alongBrush && !tangent), absoluteArc(b.m_stroke->absoluteArc),
          half(angle), q(perVertex ? RowRotation() : RowRotation(axis, half)) {}

    bool inRange(std::size_t i) {
        if (absoluteArc && i < orig.size()) arc += (orig[i] - orig[i - 1]).length();
        const double t = absoluteArc ? double(arc) : double(i) / double(n - 1);
        return !(t < lo || t > hi);
    }
    MVector axis(std::size_t i) const { return bender.segmentBendingAxis(s, n, i); }
    bool at(std::size_t i) {
        if (!inRange(i)) return false;
        if (perVertex) q = RowRotation(axis(i), half);
        return true;
    }
    void turn(std::size_t i) { turnAbout(p, i, n, widened(p[i - 1]), q); }
};

void YmMavoStrandBender::bendRange(const MVector& axis, double angle, bool tangent) {
    RangeBend r(*this, *strand(), axis, angle, tangent);
    for (std::size_t i = 1; i < r.n; ++i)
        if (r.at(i)) r.turn(i);
}

void YmMavoStrandBender::bendStrand(const MVector& axis, double angle, bool tangent) {
    YMavoStrand* s = strand();
    if (!s || !m_data || !m_stroke) return;
    bendRange(axis, angle, tangent);
    if (!tangent) {
        m_data->tangentRotationDone = false;
        m_data->tangentBendDone = false;
    }
}

MQuaternion YmMavoStrandBender::updateSegmentBendingRotation(std::size_t i, double angle) const {
    const YMavoStrand* s = strand();
    if (!s || !m_stroke || !m_data) return MQuaternion();
    return MQuaternion(angle, segmentBendingAxis(*s, s->numVertices(), i));
}

MVector YmMavoStrandBender::segmentBendingAxis(const YMavoStrand& strand, std::size_t n, std::size_t i) const {
    const YMavoStrand* s = &strand;
    const Yvec3<float>* S = m_stroke->deform && m_data->originalPositions.size() >= n
                                ? m_data->originalPositions.data() : s->vertices();
    if (n < 3 || i < 1 || i >= n) return MVector(0.0, 0.0, 0.0);
    MVector u, v;
    if (i < n - 1) {
        u = widened(S[i] - S[i - 1]);
        v = widened(S[i + 1] - S[i]);
    } else {
        u = widened(S[n - 2] - S[n - 3]);
        v = widened(S[n - 1] - S[n - 2]);
    }
    normalise(u, v);
    return std::fabs(u * v) < 0.99999 ? (u ^ v) : (rootNormal(*s) ^ v);
}

void YmMavoStrandBender::follicleRotation() {
    if (!strand() || !m_data || !m_stroke) return;
    drawFollicleAngle();
    tilt();
}

void YmMavoStrandBender::drawFollicleAngle() {
    const YMavoStrand* s = strand();
    if (unset(m_data->follicleAngle)) {
        const double u =
            m_stroke->noise(YmMavoBendStroke::kFollicleTilt, YmMavoBendStroke::kUnsigned, &s->vertices()[0]);
        m_data->follicleAngle =
            u * (kPi * m_stroke->follicleAngleMax / 180.0) + (kPi * m_stroke->follicleAngleMin / 180.0) * (1.0 - u);
    }
}

void YmMavoStrandBender::tilt(YmMavoStrandBender& a, MVector& bendAxisA, YmMavoStrandBender& b, MVector& bendAxisB) {
    bendAxisA = a.rootNormal(*a.strand()) ^ a.m_direction;
    bendAxisB = b.rootNormal(*b.strand()) ^ b.m_direction;
    MVector axisA = bendAxisA, axisB = bendAxisB;
    normalise(axisA, axisB);
    rotateAboutRoots(a, axisA, a.m_data->follicleAngle, b, axisB, b.m_data->follicleAngle);
}

MVector YmMavoStrandBender::tilt() {
    YMavoStrand* s = strand();
    const MVector bendAxis = rootNormal(*s) ^ m_direction;
    MVector axis = bendAxis;
    normalise(axis);
    rotateAboutRoot(*s, axis, m_data->follicleAngle);
    return bendAxis;
}

void YmMavoStrandBender::polarRotation() {
    YMavoStrand* s = strand();
    if (!s || !m_data || !m_stroke) return;
    drawPolarAngle();
    rotateAboutRoot(*s, rootNormal(*s), m_data->polarAngle);
}

void YmMavoStrandBender::drawPolarAngle() {
    const YMavoStrand* s = strand();
    if (unset(m_data->polarAngle)) {
        const double u =
            m_stroke->noise(YmMavoBendStroke::kPolarRotation, YmMavoBendStroke::kUnsigned, &s->vertices()[0]);
        m_data->polarAngle =
            u * (kPi * m_stroke->polarAngleMax / 180.0) + (kPi * m_stroke->polarAngleMin / 180.0) * (1.0 - u);
    }
}

void YmMavoStrandBender::bendInTangentSpace() {
    if (!strand() || !m_data || !m_stroke) return;
    Plan plan;
    planTangentSpace(plan);
    applyTangentSpace(plan);
}

void YmMavoStrandBender::planTangentSpace(Plan& plan) {
    const YMavoStrand* s = strand();
    double rotation = 0.0;
    if (unset(m_data->tangentRotationAngle)) {
        // Drawn now, first applied at the strand's next reshape.
        const double u =
            m_stroke->noise(YmMavoBendStroke::kTangentRotation, YmMavoBendStroke::kSigned, &s->vertices()[0]);
        m_data->tangentRotationAngle = u * (kPi * m_stroke->tangentAngle / 180.0);
    } else {
        rotation = m_data->tangentRotationAngle;
    }
    plan.tangentTurn = !m_data->tangentRotationDone || m_data->weight >= 1.0;
    plan.tangentTurnAngle = rotation;
    plan.tangentBend = false;
    m_data->tangentRotationDone = true;
    if (m_data->tangentBendDone) return;
    const double u = m_stroke->noise(YmMavoBendStroke::kTangentBend, YmMavoBendStroke::kUnsigned, &s->vertices()[0]);
    double a = m_stroke->tangentBendAngleMax == 0.0
                   ? m_stroke->tangentBendAngleMin
                   : (1.0 - u) * m_stroke->tangentBendAngleMin + u * m_stroke->tangentBendAngleMax;
    a *= kDegrees;
    if (a == 0.0) return;
    if (unset(m_data->tangentBendAngle)) m_data->tangentBendAngle = a;
    plan.tangentBend = true;
    m_data->tangentBendDone = true;
}

void YmMavoStrandBender::applyTangentSpace(const Plan& plan) {
    YMavoStrand* s = strand();
    const MVector normal = rootNormal(*s);
    if (plan.tangentTurn) rotateAboutRoot(*s, normal, plan.tangentTurnAngle);
    if (plan.tangentBend) bendRange(normal, m_data->tangentBendAngle, true);
}

void YmMavoStrandBender::averageDirection(MVector& v) const {
    v = MVector(0.0, 0.0, 0.0);
    const YMavoStrand* s = strand();
    if (!s) return;
    const Yvec3<float>* p = s->vertices();
    const MVector normal = rootNormal(*s);
    const std::size_t n = s->numVertices();
    // Two vertices at a time: their directions are independent of each other and of the running sum.
    std::size_t i = 1;
    for (; i + 1 < n; i += 2) {
        MVector r0 = widened(p[i] - p[0]), r1 = widened(p[i + 1] - p[0]);
        normalise(r0, r1);
        const bool in0 = std::fabs(normal * r0) < 0.99999, in1 = std::fabs(normal * r1) < 0.99999;
        MVector t0 = normal ^ (r0 ^ normal), t1 = normal ^ (r1 ^ normal);
        normalise(t0, t1);
        if (in0) {
            v += t0;
            normalise(v);
        }
        if (in1) {
            v += t1;
            normalise(v);
        }
    }
    for (; i < n; ++i) {
        MVector r = widened(p[i] - p[0]);
        normalise(r);
        if (std::fabs(normal * r) >= 0.99999) continue;
        MVector t = normal ^ (r ^ normal);
        normalise(t);
        v += t;
        normalise(v);
    }
}

void YmMavoStrandBender::averageDirection(const YmMavoStrandBender& a, MVector& va, const YmMavoStrandBender& b,
                                          MVector& vb) {
    const YMavoStrand* sa = a.strand();
    const YMavoStrand* sb = b.strand();
    if (!sa || !sb || sa->numVertices() != sb->numVertices()) {
        a.averageDirection(va);
        b.averageDirection(vb);
        return;
    }
    va = MVector(0.0, 0.0, 0.0);
    vb = MVector(0.0, 0.0, 0.0);
    const Yvec3<float>* pa = sa->vertices();
    const Yvec3<float>* pb = sb->vertices();
    const MVector na = a.rootNormal(*sa), nb = b.rootNormal(*sb);
    const std::size_t n = sa->numVertices();
#if defined(MAVO_BEND_WIDE)
    if (useWideLanes()) {
        averageDirectionsWide(pa, na, pb, nb, n, va, vb);
        return;
    }
#endif
    for (std::size_t i = 1; i < n; ++i) {
        MVector ra = widened(pa[i] - pa[0]), rb = widened(pb[i] - pb[0]);
        normalise(ra, rb);
        const bool inA = std::fabs(na * ra) < 0.99999, inB = std::fabs(nb * rb) < 0.99999;
        MVector ta = na ^ (ra ^ na), tb = nb ^ (rb ^ nb);
        normalise(ta, tb);
        if (inA) va += ta;
        if (inB) vb += tb;
        if (inA && inB)
            normalise(va, vb);
        else if (inA)
            normalise(va);
        else if (inB)
            normalise(vb);
    }
}

void YmMavoStrandBender::originalAverageDirection(MVector& v) const {
    v = MVector(0.0, 0.0, 0.0);
    const YMavoStrand* s = strand();
    if (!s || !m_data) return;
    const Yvec3<float> root = s->vertices()[0];
    const MVector normal = rootNormal(*s);
    const YmMavoBendArray<Yvec3<float>>& orig = m_data->originalPositions;
    for (std::size_t i = 1; i < orig.size(); ++i) {
        MVector r = widened(orig[i] - root);
        normalise(r);
        if (std::fabs(normal * r) >= 0.999999) continue;
        MVector t = normal ^ (r ^ normal);
        normalise(t);
        v += t;
        normalise(v);
    }
}

void YmMavoStrandBender::transformToTangentSpace(const MVector& a, const MVector& b, MMatrix& m) {
    const MVector ua = a.normal(), ub = b.normal();
    const MVector c = ua ^ ub;
    const MVector X(1.0, 0.0, 0.0), Y(0.0, 1.0, 0.0), Z(0.0, 0.0, 1.0);
    if (ua.x > ub.y && ua.x > c.z) {
        m = ua.rotateTo(X).asMatrix();
        const MVector b2 = (ub * m).normal();
        m = m * b2.rotateTo(Y).asMatrix();
    } else if (ub.y > c.z) {
        m = ub.rotateTo(Y).asMatrix();
        const MVector a2 = (ua * m).normal();
        m = m * a2.rotateTo(X).asMatrix();
    } else {
        m = c.rotateTo(Z).asMatrix();
        const MVector a2 = (ua * m).normal();
        m = m * a2.rotateTo(X).asMatrix();
    }
}

void YmMavoStrandBender::rotateFromAverageToTarget(const MVector& normal, const MVector& average,
                                                   const MVector& target) {
    YMavoStrand* s = strand();
    if (!s) return;
    MMatrix m;
    transformToTangentSpace(target, normal, m);
    MVector t = average * m;
    t.y = 0.0;
    if (t.x * t.x + t.z * t.z <= 0.0001) return;
    const MMatrix whole = m * t.rotateTo(MVector(1.0, 0.0, 0.0)).asMatrix() * m.inverse();
    Yvec3<float>* p = s->vertices();
    const MVector root = widened(p[0]);
    const std::size_t n = s->numVertices();
    for (std::size_t i = 1; i < n; ++i) {
        const MPoint q = MPoint(widened(p[i]) - root) * whole;
        p[i] = narrowed(root + MVector(q.x / q.w, q.y / q.w, q.z / q.w));
    }
}

void YmMavoStrandBender::rotateToBendDirection(const MVector& target) {
    const YMavoStrand* s = strand();
    if (!s || !m_stroke || !m_stroke->alongBrush || target.length() < 1e-5) return;
    MVector average;
    averageDirection(average);
    rotateFromAverageToTarget(rootNormal(*s), average, target);
}

void YmMavoStrandBender::rotateToDirectionWithCurve(const MVector& target) {
    const YMavoStrand* s = strand();
    if (!s || !m_stroke || !m_data) return;
    const MVector normal = rootNormal(*s);
    MVector average, original;
    averageDirection(average);
    originalAverageDirection(original);
    MVector goal = target;
    if (original.length() < 1e-5 || std::fabs(normal * original) >= 0.99999) {
        if (!m_stroke->alongBrush) return;
    } else if (!m_stroke->alongBrush) {
        goal = normal ^ (original ^ normal);
    }
    if (unset(m_data->bendAngle)) m_data->bendAngle = 0.0;
    rotateFromAverageToTarget(normal, average, goal);
}

void YmMavoStrandBender::getStrandCVIndexWithLength(double length, std::size_t& index,
                                                    std::vector<float>& lengths) const {
    const YMavoStrand* s = strand();
    if (!s) return;
    const std::size_t n = s->numVertices();
    const Yvec3<float>* p = s->vertices();
    index = n;
    float arc = 0.0f;
    for (std::size_t k = 1; k < n; ++k) {
        arc += (p[k] - p[k - 1]).length();
        lengths.push_back(arc);
        if (index == n && double(arc) > length) index = k;
    }
}

void YmMavoStrandBender::getStrandOrigDeviation(std::vector<MVector>& axes, std::vector<double>& angles) const {
    const YMavoStrand* s = strand();
    if (!s || s->numVertices() < 3) return;
    const Yvec3<float>* p = s->vertices();
    const MVector normal = rootNormal(*s);
    for (std::size_t i = 2; i < s->numVertices(); ++i) {
        const MVector a = safeDirection(p[i - 1] - p[i - 2]), b = safeDirection(p[i] - p[i - 1]);
        const double d = a * b;
        if (d >= 0.99999) {
            angles.push_back(0.0);
            axes.push_back(normal ^ b);
        } else {
            angles.push_back(std::acos(d));
            axes.push_back(a ^ b);
        }
        if (std::isnan(angles.back())) yMavoMsg << yMavoWarn << "Bend Tool : strand has NaN deviation!" << std::endl;
    }
}

void YmMavoStrandBender::shapeStrandWithCurve() {
    YMavoStrand* s = strand();
    if (!s || !m_stroke) return;
    const std::size_t n = s->numVertices();
    if (n < 2) return;
    MStatus status;
    MFnNurbsCurve curve(m_stroke->bendCurve, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    double start = 0.0, end = 0.0;
    status = curve.getKnotDomain(start, end);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    MVector tangent = curve.tangent(end, MSpace::kWorld, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    const double curveLength = curve.length(0.0001, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    MPoint start0;
    status = curve.getPointAtParam(0.0, start0, MSpace::kWorld);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    start0.cartesianize();

    std::size_t m = n;
    std::vector<float> arcs;
    getStrandCVIndexWithLength(curveLength, m, arcs);
    std::vector<MVector> axes;
    std::vector<double> angles;
    getStrandOrigDeviation(axes, angles);
    if (arcs.size() + 1 < n) return;

    // The curve was drawn for the reference strand's normal; each strand gets it turned onto its own.
    const MVector normal = rootNormal(*s), reference = m_stroke->curveNormal;
    const double x = normal * reference;
    const bool turn = std::fabs(x) <= 0.999;
    const MQuaternion toStrand(turn ? std::acos(x) : 0.0, reference ^ normal);
    Yvec3<float>* p = s->vertices();
    const MVector root = widened(p[0]);
    for (std::size_t i = 1; i < m; ++i) {
        const double param = curve.findParamFromLength(arcs[i - 1], &status);
        if (!status) status.pAPIerror(kThisFile, __LINE__);
        MPoint at;
        status = curve.getPointAtParam(param, at, MSpace::kWorld);
        if (!status) status.pAPIerror(kThisFile, __LINE__);
        at.cartesianize();
        MVector offset = at - start0;
        if (turn) offset = offset.rotateBy(toStrand);
        p[i] = narrowed(root + offset);
    }
    if (m >= n) return;

    std::vector<Yvec3<float>> xVectors, tangents;
    s->calculateFrameVectors(xVectors, tangents, nullptr);
    const MVector x0 = xVectors.empty() ? MVector(1.0, 0.0, 0.0) : widened(xVectors[0]);
    // Before vertex 1 there is no segment: the root normal stands in for it.
    const auto before = [&](std::size_t k) { return k >= 1 ? safeDirection(p[k] - p[k - 1]) : normal.normal(); };
    for (std::size_t h = m; h < n; ++h) {
        const double seg = double(arcs[h - 1]) - (h >= 2 ? double(arcs[h - 2]) : 0.0);
        MVector dir;
        if (h == m) {
            MVector t = before(m - 1);
            normalise(t);
            MVector end = tangent;
            normalise(end);
            if (turn) end = end.rotateBy(toStrand);
            dir = end + t;
        } else {
            const MVector a = h >= 3 ? safeDirection(p[h - 2] - p[h - 3]) : before(0);
            MVector b = safeDirection(p[h - 1] - p[h - 2]);
            MVector axis = std::fabs(a * b) >= 0.99999 ? x0 : (a ^ b);
            normalise(axis);
            normalise(b);
            const double angle = h - 2 < angles.size() ? angles[h - 2] : 0.0;
            dir = b.rotateBy(MQuaternion(angle, axis));
        }
        normalise(dir);
        p[h] = narrowed(widened(p[h - 1]) + dir * seg);
    }
}

void YmMavoStrandBender::curveBend(bool reshape) {
    if (!hasWork() || m_stroke->bendCurve.node().isNull()) return;
    if (reshape || unset(m_data->bendAngle)) shapeStrandWithCurve();
    rotateToDirectionWithCurve(m_direction);
    bendInTangentSpace();
}

void YmMavoStrandBender::finishBend(const Plan& plan) {
    const YMavoStrand* s = strand();
    if (m_stroke->alongBrush && m_direction.length() >= 1e-5) {
        MVector average;
        averageDirection(average);
        rotateFromAverageToTarget(rootNormal(*s), average, m_direction);
    }
    applyTangentSpace(plan);
    rotateAboutRoot(*strand(), rootNormal(*s), m_data->polarAngle);
}

void YmMavoStrandBender::finishBend(YmMavoStrandBender& a, const Plan& planA, YmMavoStrandBender& b,
                                    const Plan& planB) {
    if (a.m_stroke->alongBrush || b.m_stroke->alongBrush) {
        a.finishBend(planA);
        b.finishBend(planB);
        return;
    }
    const MVector normalA = a.rootNormal(*a.strand()), normalB = b.rootNormal(*b.strand());
    if (planA.tangentTurn && planB.tangentTurn) {
        rotateAboutRoots(a, normalA, planA.tangentTurnAngle, b, normalB, planB.tangentTurnAngle);
    } else {
        if (planA.tangentTurn) a.rotateAboutRoot(*a.strand(), normalA, planA.tangentTurnAngle);
        if (planB.tangentTurn) b.rotateAboutRoot(*b.strand(), normalB, planB.tangentTurnAngle);
    }
    if (planA.tangentBend) a.bendRange(normalA, a.m_data->tangentBendAngle, true);
    if (planB.tangentBend) b.bendRange(normalB, b.m_data->tangentBendAngle, true);
    rotateAboutRoots(a, normalA, a.m_data->polarAngle, b, normalB, b.m_data->polarAngle);
}

bool YmMavoStrandBender::planBend(bool reshape, Plan& plan) {
    YMavoStrand* s = strand();
    if (!hasWork() || !s) return false;
    plan.reshape = reshape;
    if (reshape) {
        drawFollicleAngle();
        drawBendAngle(*s);
        // The main bend clears both flags before the tangent space is looked at.
        m_data->tangentRotationDone = false;
        m_data->tangentBendDone = false;
    }
    planTangentSpace(plan);
    drawPolarAngle();
    return true;
}

void YmMavoStrandBender::bendAsPlanned(const Plan& plan) {
    if (plan.reshape) {
        if (averagesDirection()) averageDirection(m_direction);
        reshapeStrand();
        bendRange(tilt(), m_data->bendAngle, false);
    }
    finishBend(plan);
}

void YmMavoStrandBender::bendAsPlanned(YmMavoStrandBender& a, const Plan& planA, YmMavoStrandBender& b,
                                       const Plan& planB) {
    if (planA.reshape != planB.reshape || a.strand()->numVertices() != b.strand()->numVertices()) {
        a.bendAsPlanned(planA);
        b.bendAsPlanned(planB);
        return;
    }
    if (planA.reshape) {
        const bool averageA = a.averagesDirection(), averageB = b.averagesDirection();
        if (averageA && averageB) {
            averageDirection(a, a.m_direction, b, b.m_direction);
        } else {
            if (averageA) a.averageDirection(a.m_direction);
            if (averageB) b.averageDirection(b.m_direction);
        }
        a.reshapeStrand();
        b.reshapeStrand();
        MVector axisA, axisB;
        tilt(a, axisA, b, axisB);
        RangeBend ra(a, *a.strand(), axisA, a.m_data->bendAngle, false);
        RangeBend rb(b, *b.strand(), axisB, b.m_data->bendAngle, false);
        if (!bendRangesWide(ra, rb)) bendRangesNarrow(ra, rb);
    }
    finishBend(a, planA, b, planB);
}

void YmMavoStrandBender::bendRangesNarrow(RangeBend& ra, RangeBend& rb) {
    {
        // Both turns are found before either strand is turned, so that the two chains overlap.
        for (std::size_t i = 1; i < ra.n; ++i) {
            const bool inA = ra.inRange(i), inB = rb.inRange(i);
            if (ra.perVertex && rb.perVertex && inA && inB) {
                RowRotation::pair(ra.axis(i), ra.half, rb.axis(i), rb.half, ra.q, rb.q);
            } else {
                if (inA && ra.perVertex) ra.q = RowRotation(ra.axis(i), ra.half);
                if (inB && rb.perVertex) rb.q = RowRotation(rb.axis(i), rb.half);
            }
            if (inA) ra.turn(i);
            if (inB) rb.turn(i);
        }
    }
}

#if defined(MAVO_BEND_WIDE)
// Vertex i's turn moves vertices i to n-1, and the next vertex's bending axis reads only i to i+2 of
// them: those are turned first, the next turns are found, and then the rest of the strand is turned
// while they are being found. Every vertex still takes the turns in vertex order, each as turnAbout makes
// it.
MAVO_BEND_AVX2 bool YmMavoStrandBender::bendRangesWide(RangeBend& ra, RangeBend& rb) {
    constexpr std::size_t kMost = 64;
    const std::size_t n = ra.n;
    if (!useWideLanes() || n < 3 || n > kMost || rb.n != n) return false;
    bool inA[kMost], inB[kMost];
    // The arc-length sums run over the first-touch shape, which no turn moves.
    for (std::size_t i = 1; i < n; ++i) inA[i] = ra.inRange(i), inB[i] = rb.inRange(i);
    // The shapes segmentBendingAxis measures.
    const YmMavoBendArray<Yvec3<float>>&origA = ra.bender.m_data->originalPositions,
          &origB = rb.bender.m_data->originalPositions;
    const Yvec3<float>* sa = ra.bender.m_stroke->deform && origA.size() >= n ? origA.data() : ra.p;
    const Yvec3<float>* sb = rb.bender.m_stroke->deform && origB.size() >= n ? origB.data() : rb.p;
    const MVector na = ra.bender.rootNormal(ra.s), nb = rb.bender.rootNormal(rb.s);
    RowRotation now[2] = {ra.q, rb.q}, next[2] = {ra.q, rb.q};
    // Step 0 only finds vertex 1's turns. (No lambdas here: they would not be built for these lanes.)
    for (std::size_t i = 0; i < n; ++i) {
        const bool turnA = i >= 1 && inA[i], turnB = i >= 1 && inB[i];
        const std::size_t head = i + 3 < n ? i + 3 : n;
        MVector ca, cb;
        if (turnA) ca = widened(ra.p[i - 1]);
        if (turnB) cb = widened(rb.p[i - 1]);
        turnEither(ra.p, turnA, ca, now[0], rb.p, turnB, cb, now[1], i, head);
        if (i + 1 < n) {
            const std::size_t j = i + 1;
            const bool findA = inA[j] && ra.perVertex, findB = inB[j] && rb.perVertex;
            if (findA && findB) {
                MVector axisA, axisB;
                twoBendingAxes(sa, na, sb, nb, n, j, axisA, axisB);
                RowRotation::pair(axisA, ra.half, axisB, rb.half, next[0], next[1]);
            } else {
                if (findA) next[0] = RowRotation(ra.axis(j), ra.half);
                if (findB) next[1] = RowRotation(rb.axis(j), rb.half);
            }
        }
        turnEither(ra.p, turnA, ca, now[0], rb.p, turnB, cb, now[1], head, n);
        now[0] = next[0];
        now[1] = next[1];
    }
    return true;
}

namespace {

MAVO_BEND_AVX2_STEP __m256d laneMask(const bool* b) {
    return _mm256_castsi256_pd(_mm256_set_epi64x(b[3] ? -1 : 0, b[2] ? -1 : 0, b[1] ? -1 : 0, b[0] ? -1 : 0));
}

MAVO_BEND_AVX2_STEP __m256d laneValues(const double* v) {
    return _mm256_set_pd(v[3], v[2], v[1], v[0]);
}

MAVO_BEND_AVX2_STEP LaneVector laneVectors(const MVector* v) {
    return {_mm256_set_pd(v[3].x, v[2].x, v[1].x, v[0].x), _mm256_set_pd(v[3].y, v[2].y, v[1].y, v[0].y),
            _mm256_set_pd(v[3].z, v[2].z, v[1].z, v[0].z)};
}

// The strands' vertices into the lanes (a lane past count repeats the first strand).
MAVO_BEND_AVX2_STEP void toLanes(const Yvec3<float>* const* p, std::size_t count, std::size_t n,
                                 StrandLanes& s) {
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < kLanes; ++k) {
            const Yvec3<float>& v = p[k < count ? k : 0][i];
            s.x[i][k] = v.x, s.y[i][k] = v.y, s.z[i][k] = v.z;
        }
}

MAVO_BEND_AVX2_STEP void fromLanes(const StrandLanes& s, std::size_t count, std::size_t n,
                                   Yvec3<float>* const* p) {
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t k = 0; k < count; ++k)
            p[k][i] = Yvec3<float>(float(s.x[i][k]), float(s.y[i][k]), float(s.z[i][k]));
}

}  // namespace

MAVO_BEND_AVX2 bool YmMavoStrandBender::bendLanes(YmMavoStrandBender* const* b, const Plan* plans,
                                                  std::size_t count) {
    if (!useWideLanes() || count < 1 || count > kLanes) return false;
    const std::size_t n = b[0]->strand()->numVertices();
    if (n < 3 || n > kMostLaneVertices) return false;
    for (std::size_t k = 0; k < count; ++k)
        if (b[k]->strand()->numVertices() != n || plans[k].reshape != plans[0].reshape ||
            b[k]->m_stroke->alongBrush)
            return false;
    Yvec3<float>* p[kLanes];
    MVector normals[kLanes];
    for (std::size_t k = 0; k < kLanes; ++k) {
        const std::size_t from = k < count ? k : 0;
        p[k] = b[from]->strand()->vertices();
        normals[k] = b[from]->rootNormal(*b[from]->strand());
    }
    const LaneVector N = laneVectors(normals);
    alignas(32) StrandLanes s;
    if (plans[0].reshape) {
        bool averages[kLanes] = {false, false, false, false};
        bool any = false;
        for (std::size_t k = 0; k < count; ++k) any |= averages[k] = b[k]->averagesDirection();
        if (any) {
            toLanes(p, count, n, s);
            const LaneVector v = laneAverageDirection(s, N, n);
            alignas(32) double x[kLanes], y[kLanes], z[kLanes];
            _mm256_store_pd(x, v.x);
            _mm256_store_pd(y, v.y);
            _mm256_store_pd(z, v.z);
            for (std::size_t k = 0; k < count; ++k)
                if (averages[k]) b[k]->m_direction = MVector(x[k], y[k], z[k]);
        }
        for (std::size_t k = 0; k < count; ++k) b[k]->reshapeStrand();
    }
    toLanes(p, count, n, s);
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    // Half angles and the turns about the root, each as a lane of RowRotation.
    double hs[kLanes], hc[kLanes];
    const auto halves = [&](double (*angle)(const YmMavoStrandBender&, const Plan&)) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            const std::size_t from = k < count ? k : 0;
            const HalfAngle h(angle(*b[from], plans[from]));
            hs[k] = h.s, hc[k] = h.c;
        }
    };
    const LaneVector root = laneAt(s, 0);
    if (plans[0].reshape) {
        // The follicle tilt about N x D, normalised.
        MVector tiltAxes[kLanes], bendAxes[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k) {
            const std::size_t from = k < count ? k : 0;
            bendAxes[k] = normals[k] ^ b[from]->m_direction;
            tiltAxes[k] = bendAxes[k];
            normalise(tiltAxes[k]);
        }
        halves([](const YmMavoStrandBender& x, const Plan&) { return x.m_data->follicleAngle; });
        turnLanes(s, 1, n, root, laneRotation(laneVectors(tiltAxes), laneValues(hs), laneValues(hc)), all);
        // The progressive bend; each lane's range and turn as RangeBend finds them.
        bool in[kMostLaneVertices][kLanes];
        bool perVertex = true;
        std::optional<RangeBend> ranges[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k) {
            const std::size_t from = k < count ? k : 0;
            RangeBend& r = ranges[k].emplace(*b[from], *b[from]->strand(), bendAxes[k],
                                             b[from]->m_data->bendAngle, false);
            perVertex = perVertex && r.perVertex;
            for (std::size_t i = 1; i < n; ++i) in[i][k] = r.inRange(i);
            hs[k] = r.half.s, hc[k] = r.half.c;
        }
        if (!perVertex) {
            // Not reached by a flood (only a stroke along the brush shares one turn over the range).
            fromLanes(s, count, n, p);
            for (std::size_t k = 0; k < count; ++k)
                b[k]->bendRange(bendAxes[k], b[k]->m_data->bendAngle, false);
            toLanes(p, count, n, s);
        } else {
            alignas(32) StrandLanes original;
            bool measuresOriginal[kLanes];
            bool anyOriginal = false;
            for (std::size_t k = 0; k < kLanes; ++k) {
                const std::size_t from = k < count ? k : 0;
                const YmMavoBendArray<Yvec3<float>>& orig = b[from]->m_data->originalPositions;
                measuresOriginal[k] = b[from]->m_stroke->deform && orig.size() >= n;
                anyOriginal |= measuresOriginal[k];
            }
            if (anyOriginal) {
                const Yvec3<float>* o[kLanes];
                for (std::size_t k = 0; k < kLanes; ++k) {
                    const std::size_t from = k < count ? k : 0;
                    o[k] = measuresOriginal[k] ? b[from]->m_data->originalPositions.data() : p[k];
                }
                toLanes(const_cast<Yvec3<float>* const*>(o), kLanes, n, original);
            }
            const __m256d fromOriginal = laneMask(measuresOriginal);
            const __m256d sine = laneValues(hs), cosine = laneValues(hc);
            LaneRotation now{}, next{};
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t head = i + 3 < n ? i + 3 : n;
                __m256d turning = _mm256_setzero_pd();
                LaneVector c{};
                if (i >= 1) {
                    turning = laneMask(in[i]);
                    c = laneAt(s, i - 1);
                    turnLanes(s, i, head, c, now, turning);
                }
                if (i + 1 < n) {
                    LaneVector axis = laneBendingAxis(s, N, n, i + 1);
                    if (anyOriginal) axis = blend(axis, laneBendingAxis(original, N, n, i + 1), fromOriginal);
                    next = laneRotation(axis, sine, cosine);
                }
                if (i >= 1) turnLanes(s, head, n, c, now, turning);
                now = next;
            }
        }
    }
    // The tangent turn about N, then (when no lane bends in the tangent range) the polar spin.
    bool turnsTangent[kLanes] = {false, false, false, false}, tangentBend = false;
    for (std::size_t k = 0; k < count; ++k) {
        turnsTangent[k] = plans[k].tangentTurn;
        tangentBend |= plans[k].tangentBend;
    }
    halves([](const YmMavoStrandBender&, const Plan& plan) { return plan.tangentTurnAngle; });
    turnLanes(s, 1, n, root, laneRotation(N, laneValues(hs), laneValues(hc)), laneMask(turnsTangent));
    if (!tangentBend) {
        halves([](const YmMavoStrandBender& x, const Plan&) { return x.m_data->polarAngle; });
        turnLanes(s, 1, n, root, laneRotation(N, laneValues(hs), laneValues(hc)), all);
        fromLanes(s, count, n, p);
        return true;
    }
    fromLanes(s, count, n, p);
    for (std::size_t k = 0; k < count; ++k) {
        if (plans[k].tangentBend) b[k]->bendRange(normals[k], b[k]->m_data->tangentBendAngle, true);
        b[k]->rotateAboutRoot(*b[k]->strand(), normals[k], b[k]->m_data->polarAngle);
    }
    return true;
}
#else
bool YmMavoStrandBender::bendRangesWide(RangeBend&, RangeBend&) {
    return false;
}
bool YmMavoStrandBender::bendLanes(YmMavoStrandBender* const*, const Plan*, std::size_t) {
    return false;
}
#endif

void YmMavoStrandBender::bendAsPlanned(YmMavoStrandBender* const* benders, const Plan* plans,
                                       std::size_t count) {
    if (bendLanes(benders, plans, count)) return;
    std::size_t k = 0;
    for (; k + 1 < count; k += 2) bendAsPlanned(*benders[k], plans[k], *benders[k + 1], plans[k + 1]);
    if (k < count) benders[k]->bendAsPlanned(plans[k]);
}

void YmMavoDeformStrandBender::returnToOriginalShape() {
    YMavoStrand* s = strand();
    if (!s || !m_data || s->numVertices() < 2) return;
    Yvec3<float>* p = s->vertices();
    const Yvec3<float> normal = s->rootSubdMatrix().yAxis;
    float along = 0.0f;
    const std::size_t n = s->numVertices();
    for (std::size_t k = 1; k < n; ++k) {
        if (k - 1 < m_data->segmentLengths.size()) along += m_data->segmentLengths[k - 1];
        p[k] = p[0] + normal * along;
    }
}

void YmMavoDeformStrandBender::reshapeStrand() { returnToOriginalShape(); }

void YmMavoDeformStrandBender::bend(bool reshape) {
    Plan plan;
    if (planBend(reshape, plan)) bendAsPlanned(plan);
}

void YmMavoAccumulateStrandBender::returnToOriginalShape() {
    YMavoStrand* s = strand();
    if (!s || !m_data || s->numVertices() < 2) return;
    Yvec3<float>* p = s->vertices();
    const std::size_t n = s->numVertices();
    for (std::size_t k = 1; k < n && k < m_data->originalPositions.size(); ++k)
        p[k] = m_data->originalPositions[k];
}

bool YmMavoAccumulateStrandBender::isStrandBent() const {
    const YMavoStrand* s = strand();
    if (!s || !m_data || s->numVertices() < 2) return false;
    const Yvec3<float>* p = s->vertices();
    const std::size_t n = s->numVertices();
    for (std::size_t i = 1; i < n; ++i) {
        if (i >= m_data->originalPositions.size()) return true;
        const Yvec3<float>& o = m_data->originalPositions[i];
        if (!(p[i].x == o.x && p[i].y == o.y && p[i].z == o.z)) return true;
    }
    return false;
}

void YmMavoAccumulateStrandBender::reshapeStrand() {
    const YMavoStrand* s = strand();
    if (m_data->weight < 1.0 && s->numVertices() >= 2 && isStrandBent()) {
        returnToOriginalShape();
        rotateToBendDirection(m_direction);
    }
}

void YmMavoAccumulateStrandBender::bend(bool reshape) {
    Plan plan;
    if (planBend(reshape, plan)) bendAsPlanned(plan);
}
