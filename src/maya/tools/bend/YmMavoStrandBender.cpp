#include "YmMavoStrandBender.h"

#include <maya/MFnNurbsCurve.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>

#include <orvo/Yquat.h>
#include <ygmath/Ymath.h>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"

#include <cmath>

#include <emmintrin.h>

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

// A turn about an axis for row vectors: the rotation matrix of the unit quaternion (n sin(a/2), cos(a/2)),
// n the axis's direction, normalised once more against rounding. A zero axis turns nothing.
struct RowRotation {
    double m[3][3];
    RowRotation() : m{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}} {}
    RowRotation(const MVector& axis, const HalfAngle& h) : RowRotation() {
        if (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0) return;
        const MVector n = axis.normal();
        Yquat<double> q(n.x * h.s, n.y * h.s, n.z * h.s, h.c);
        const double length = std::sqrt(q.length2());
        if (length > 0) q.x /= length, q.y /= length, q.z /= length, q.w /= length;
        const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y,
                     wz = q.w * q.z;
        m[0][0] = 1 - 2 * (yy + zz), m[0][1] = 2 * (xy + wz), m[0][2] = 2 * (xz - wy);
        m[1][0] = 2 * (xy - wz), m[1][1] = 1 - 2 * (xx + zz), m[1][2] = 2 * (yz + wx);
        m[2][0] = 2 * (xz + wy), m[2][1] = 2 * (yz - wx), m[2][2] = 1 - 2 * (xx + yy);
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
        // n = axis.normal(): the length in double, each component divided by it when it is above 0.
        const __m128d ax = lanes(axisA.x, axisB.x), ay = lanes(axisA.y, axisB.y), az = lanes(axisA.z, axisB.z);
        const __m128d length =
            _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(ax, ax), _mm_mul_pd(ay, ay)), _mm_mul_pd(az, az)));
        const __m128d zero = _mm_setzero_pd();
        const __m128d positive = _mm_cmpgt_pd(length, zero);
        const __m128d nx = select(positive, _mm_div_pd(ax, length), ax),
                      ny = select(positive, _mm_div_pd(ay, length), ay),
                      nz = select(positive, _mm_div_pd(az, length), az);
        const __m128d sine = lanes(hA.s, hB.s);
        __m128d qx = _mm_mul_pd(nx, sine), qy = _mm_mul_pd(ny, sine), qz = _mm_mul_pd(nz, sine), qw = lanes(hA.c, hB.c);
        const __m128d q2 =
            _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(qx, qx), _mm_mul_pd(qy, qy)), _mm_mul_pd(qz, qz)),
                       _mm_mul_pd(qw, qw));
        const __m128d qLength = _mm_sqrt_pd(q2);
        const __m128d unit = _mm_cmpgt_pd(qLength, zero);
        qx = select(unit, _mm_div_pd(qx, qLength), qx);
        qy = select(unit, _mm_div_pd(qy, qLength), qy);
        qz = select(unit, _mm_div_pd(qz, qLength), qz);
        qw = select(unit, _mm_div_pd(qw, qLength), qw);
        const __m128d one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
        const __m128d xx = _mm_mul_pd(qx, qx), yy = _mm_mul_pd(qy, qy), zz = _mm_mul_pd(qz, qz);
        const __m128d xy = _mm_mul_pd(qx, qy), xz = _mm_mul_pd(qx, qz), yz = _mm_mul_pd(qy, qz),
                      wx = _mm_mul_pd(qw, qx), wy = _mm_mul_pd(qw, qy), wz = _mm_mul_pd(qw, qz);
        const __m128d m[3][3] = {
            {_mm_sub_pd(one, _mm_mul_pd(two, _mm_add_pd(yy, zz))), _mm_mul_pd(two, _mm_add_pd(xy, wz)),
             _mm_mul_pd(two, _mm_sub_pd(xz, wy))},
            {_mm_mul_pd(two, _mm_sub_pd(xy, wz)), _mm_sub_pd(one, _mm_mul_pd(two, _mm_add_pd(xx, zz))),
             _mm_mul_pd(two, _mm_add_pd(yz, wx))},
            {_mm_mul_pd(two, _mm_add_pd(xz, wy)), _mm_mul_pd(two, _mm_sub_pd(yz, wx)),
             _mm_sub_pd(one, _mm_mul_pd(two, _mm_add_pd(xx, yy)))}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) a.m[r][c] = lane0(m[r][c]), b.m[r][c] = lane1(m[r][c]);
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

// A cached angle: drawn on first use, kept for the rest of the stroke.
bool unset(double angle) { return angle == YmMavoBendStrandData::kUnset; }

}  // namespace

YmMavoBendStrandData YmMavoBendStrandData::fromStrand(const Yvec3<float>* positions, std::size_t count,
                                                      double weight) {
    YmMavoBendStrandData data;
    data.weight = weight;
    data.affected = true;
    data.originalPositions.assign(positions, positions + count);
    data.segmentLengths.reserve(count > 0 ? count - 1 : 0);
    for (std::size_t i = 1; i < count; ++i) data.segmentLengths.push_back((positions[i] - positions[i - 1]).length());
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
    const std::vector<Yvec3<float>>& orig;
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
    const std::vector<Yvec3<float>>& orig = m_data->originalPositions;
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
    finishBend(a, planA, b, planB);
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
